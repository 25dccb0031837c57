# The content browser library bridge of the 19000 build, against a host table and a library table of the test's own.
add_halden_bridge_test(contentbrowser_tests_19000 19000
  ${CMAKE_CURRENT_LIST_DIR}/contentbrowser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/hld_contentbrowser.cpp)
