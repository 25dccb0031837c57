# The command bridge's records and defaults against a host table of the test's own, once for each generation that
# carries the bridge.
foreach(version 15000 19000)
  add_halden_bridge_test(command_tests_${version} ${version} ${CMAKE_CURRENT_LIST_DIR}/command_test.cpp)
endforeach()
