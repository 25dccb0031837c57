# Libraries whose exported records are corrupt (built in libraries/, one per case of libraries/brokenchain.h): the host
# refuses each by the record it cannot bind, without hanging, and unloads it with nothing leaked.
set(BROKEN_CASES module_loop unit_loop reference_loop module_id_without_text dependencies_without_table
  interface_without_method_table)
add_subdirectory(libraries)
set(BROKEN ${CMAKE_CURRENT_BINARY_DIR}/libraries)

# The chain without a corruption binds, starts and unloads clean.
add_test(NAME hldhost.hostile.broken_intact
  COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost> -DARGUMENTS=info$<SEMICOLON>$<TARGET_FILE:hld_broken_intact>
          -DEXPECT_EXIT=0 -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
set_tests_properties(hldhost.hostile.broken_intact PROPERTIES PASS_REGULAR_EXPRESSION
  "net.ostridexample.broken.plugin.*net.ostridexample.broken.framework.*units: register.cpp system.cpp.*2 HLDMAIN_START -> 1.*after unload: 0 live blocks")

add_hostile_case(module_loop EXIT 1 TIMEOUT 20
  MESSAGE "hld_broken_module_loop.so: cannot bind: the module chain comes back to module net.ostridexample.broken.plugin"
  ARGS info ${BROKEN}/hld_broken_module_loop.so)
add_hostile_case(unit_loop EXIT 1 TIMEOUT 20
  MESSAGE "cannot bind: module net.ostridexample.broken.framework: the unit list comes back to unit register.cpp"
  ARGS info ${BROKEN}/hld_broken_unit_loop.so)
add_hostile_case(reference_loop EXIT 1 TIMEOUT 20
  MESSAGE "cannot bind: module net.ostridexample.broken.framework: the reference list comes back to declaration net.ostridexample.broken.declared"
  ARGS info ${BROKEN}/hld_broken_reference_loop.so)
add_hostile_case(module_id_without_text EXIT 1 TIMEOUT 20
  MESSAGE "cannot bind: module 2 of the chain has an id of 34 characters without its text"
  ARGS info ${BROKEN}/hld_broken_module_id_without_text.so)
add_hostile_case(dependencies_without_table EXIT 1 TIMEOUT 20
  MESSAGE "cannot bind: module net.ostridexample.broken.plugin: a dependency count of 1 without a table"
  ARGS info ${BROKEN}/hld_broken_dependencies_without_table.so)
add_hostile_case(interface_without_method_table EXIT 1 TIMEOUT 20
  MESSAGE "cannot bind: module net.ostridexample.broken.framework: interface net.ostrid.interface.system: a method count of 1 without a method table"
  ARGS info ${BROKEN}/hld_broken_interface_without_method_table.so)

# A bare name is a file in the working directory, never a library found on the system's search path.
add_hostile_case(bare_library_name EXIT 1 MESSAGE "cannot load [.]/libm[.]so[.]6: " ARGS info libm.so.6)

# The test plug-in beside a string table with a mistake: the plug-in starts without its strings, and hldhost passes
# the reader's message on as a warning.
set(unreadable ${CMAKE_CURRENT_BINARY_DIR}/unreadable_res)
add_custom_command(OUTPUT ${unreadable}/hld_testplugin.so ${unreadable}/res/strings.txt
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:hld_testplugin> ${unreadable}/hld_testplugin.so
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/libraries/unreadable_res/strings.txt
          ${unreadable}/res/strings.txt
  DEPENDS hld_testplugin ${CMAKE_CURRENT_SOURCE_DIR}/libraries/unreadable_res/strings.txt)
add_custom_target(hostile_unreadable_res ALL DEPENDS ${unreadable}/hld_testplugin.so ${unreadable}/res/strings.txt)
add_hostile_case(unreadable_string_table EXIT 0
  MESSAGE "hldhost: warning: [^ ]*/unreadable_res/res/strings.txt:3: not <id> \"<text>\""
  ARGS info ${unreadable}/hld_testplugin.so)
