# The video-post bridge's records and defaults, against a host table of the test's own.
add_halden_bridge_test(videopost_tests_15000 15000
  ${CMAKE_CURRENT_LIST_DIR}/videopost_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/hld_videopost.cpp)
