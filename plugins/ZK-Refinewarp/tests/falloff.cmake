# The falloff and selection-conversion bridges and the falloff class registration, against a host table and library
# tables of the test's own.
add_halden_bridge_test(falloff_tests_14000 14000
  ${CMAKE_CURRENT_LIST_DIR}/falloff_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/hld_falloff.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../source/hld_selectionhelper.cpp)
