# The built library through the stand-in host, as the 19000 host drives it, over the example content folder.
add_executable(sievebrowser_library_tests ${CMAKE_CURRENT_LIST_DIR}/library_test.cpp)
target_compile_definitions(sievebrowser_library_tests PRIVATE
  SIEVEBROWSER_LIBRARY="$<TARGET_FILE:hld_sievebrowser_api19000>"
  SIEVEBROWSER_CONTENT="${HALDEN_ROOT}/examples/sievebrowser/content")
target_link_libraries(sievebrowser_library_tests PRIVATE standin GTest::gtest_main)
add_dependencies(sievebrowser_library_tests hld_sievebrowser_api19000)
gtest_discover_tests(sievebrowser_library_tests DISCOVERY_TIMEOUT 60)
