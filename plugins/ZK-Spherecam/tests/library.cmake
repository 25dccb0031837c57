# The built library through the stand-in host, as the 15000 host drives it; the lens's own source is the reference
# its rays are compared with.
add_executable(spherecam_library_tests
  ${CMAKE_CURRENT_LIST_DIR}/library_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/spherecam_lens.cpp)
target_include_directories(spherecam_library_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../source)
target_compile_definitions(spherecam_library_tests PRIVATE
  SPHERECAM_LIBRARY="$<TARGET_FILE:hld_spherecam_api15000>")
target_link_libraries(spherecam_library_tests PRIVATE standin GTest::gtest_main)
add_dependencies(spherecam_library_tests hld_spherecam_api15000)
gtest_discover_tests(spherecam_library_tests DISCOVERY_TIMEOUT 60)
