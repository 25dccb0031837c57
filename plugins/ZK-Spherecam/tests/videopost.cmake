# The video-post bridge's records and defaults, against a host table of the test's own.
halden_framework_objects(15000)
add_executable(videopost_tests_15000
  ${CMAKE_CURRENT_LIST_DIR}/videopost_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/hld_videopost.cpp
  $<TARGET_OBJECTS:halden_bridge_15000>)
target_compile_definitions(videopost_tests_15000 PRIVATE HLD_API_VERSION=15000)
target_include_directories(videopost_tests_15000 PRIVATE
  ${HALDEN_ROOT}/frameworks/core.framework/source
  ${HALDEN_ROOT}/frameworks/halden.framework/source
  ${HALDEN_ROOT}/frameworks/halden.framework/tests
  ${CMAKE_CURRENT_LIST_DIR}/../source)
target_link_libraries(videopost_tests_15000 PRIVATE GTest::gtest_main)
gtest_discover_tests(videopost_tests_15000 TEST_PREFIX "api15000." DISCOVERY_TIMEOUT 60)
