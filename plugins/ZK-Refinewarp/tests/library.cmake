# The built library through the stand-in host, as the 14000 host drives it.
add_executable(refinewarp_library_tests ${CMAKE_CURRENT_LIST_DIR}/library_test.cpp)
target_compile_definitions(refinewarp_library_tests PRIVATE
  REFINEWARP_LIBRARY="$<TARGET_FILE:hld_refinewarp_api14000>")
target_link_libraries(refinewarp_library_tests PRIVATE standin GTest::gtest_main)
add_dependencies(refinewarp_library_tests hld_refinewarp_api14000)
gtest_discover_tests(refinewarp_library_tests DISCOVERY_TIMEOUT 60)
