# The render functions and the help delegates of the 15000 build, against a host table of the tests' own.
add_halden_bridge_test(render_tests_15000 15000
  ${CMAKE_CURRENT_LIST_DIR}/render_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/helpdelegates_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/hld_render.cpp)
