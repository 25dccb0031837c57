# The help delegates of the 15000 build, against a host table of the tests' own.
spherecam_bridge_test(render_tests_15000
  ${CMAKE_CURRENT_LIST_DIR}/helpdelegates_test.cpp
  ${HALDEN_ROOT}/frameworks/halden.framework/tests/pluginentries.cpp)
