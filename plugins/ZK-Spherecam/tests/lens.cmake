# The lens mathematics, tested without a host.
# Built for the host generation the plug-in targets, with float-to-int conversions checked as well: a position off
# the cube strip must never reach one.
add_executable(spherecam_lens_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/lens_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/source/spherecam_lens.cpp)
target_compile_definitions(spherecam_lens_tests PRIVATE HLD_API_VERSION=15000)
target_include_directories(spherecam_lens_tests PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/source
  ${HALDEN_ROOT}/frameworks/core.framework/source
  ${HALDEN_ROOT}/frameworks/halden.framework/source)
target_compile_options(spherecam_lens_tests PRIVATE
  -fsanitize=float-cast-overflow -fno-sanitize-recover=float-cast-overflow)
target_link_options(spherecam_lens_tests PRIVATE -fsanitize=float-cast-overflow)
target_link_libraries(spherecam_lens_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(spherecam_lens_tests DISCOVERY_TIMEOUT 60)
