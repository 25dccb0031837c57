# Libraries whose exported records are corrupt, one per case of libraries/brokenchain.h, built from
# libraries/brokenlibrary.cpp with nothing of the framework: the host refuses each by the record it cannot bind,
# without hanging, and unloads it with nothing leaked. hld_broken_intact has no corruption, so that a refusal of the
# others can only come from theirs.
function(add_broken_library NAME)
  add_library(${NAME} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/libraries/brokenlibrary.cpp)
  target_compile_definitions(${NAME} PRIVATE ${ARGN})
  target_include_directories(${NAME} PRIVATE ${HALDEN_ROOT}/frameworks/core.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/source)
  set_target_properties(${NAME} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/libraries
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${HALDEN_EXPORTS_SCRIPT})
  target_link_options(${NAME} PRIVATE "LINKER:--version-script=${HALDEN_EXPORTS_SCRIPT}" "LINKER:--no-undefined")
endfunction()

# add_broken_case(CASE REFUSAL): hldhost info refuses hld_broken_CASE with "cannot bind: REFUSAL" (a regex).
function(add_broken_case CASE REFUSAL)
  add_broken_library(hld_broken_${CASE} BROKEN_CASE="${CASE}")
  add_hostile_case(${CASE} EXIT 1 TIMEOUT 20 MESSAGE "cannot bind: ${REFUSAL}" ARGS info $<TARGET_FILE:hld_broken_${CASE}>)
endfunction()

add_broken_library(hld_broken_intact)
add_test(NAME hldhost.hostile.broken_intact
  COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost> -DARGUMENTS=info$<SEMICOLON>$<TARGET_FILE:hld_broken_intact>
          -DEXPECT_EXIT=0 -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
set_tests_properties(hldhost.hostile.broken_intact PROPERTIES PASS_REGULAR_EXPRESSION
  "net.ostridexample.broken.plugin.*net.ostridexample.broken.framework.*units: register.cpp system.cpp.*2 HLDMAIN_START -> 1.*after unload: 0 live blocks")

add_broken_case(module_loop "the module chain comes back to module net.ostridexample.broken.plugin")
add_broken_case(unit_loop "module net.ostridexample.broken.framework: the unit list comes back to unit register.cpp")
add_broken_case(reference_loop
  "module net.ostridexample.broken.framework: the reference list comes back to declaration net.ostridexample.broken.declared")
add_broken_case(module_id_without_text "module 2 of the chain has an id of 34 characters without its text")
add_broken_case(dependencies_without_table
  "module net.ostridexample.broken.plugin: a dependency count of 1 without a table")
add_broken_case(interface_without_method_table
  "module net.ostridexample.broken.framework: interface net.ostrid.interface.system: a method count of 1 without a method table")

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

# Refinewarp beside a description resource with a mistake: it declares no kinds, so the rounds given as 2 are the
# Float 2 and the scene still runs, and hldhost passes the reader's message on as a warning.
set(broken_description ${CMAKE_CURRENT_BINARY_DIR}/broken_description/api14000/hld_refinewarp)
add_custom_command(OUTPUT ${broken_description}/res/description/Orefinewarp.res
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_BINARY_DIR}/plugins/api14000/hld_refinewarp ${broken_description}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/libraries/broken_description/Orefinewarp.res
          ${broken_description}/res/description/Orefinewarp.res
  DEPENDS hld_refinewarp_api14000 ${CMAKE_CURRENT_SOURCE_DIR}/libraries/broken_description/Orefinewarp.res)
add_custom_target(hostile_broken_description ALL DEPENDS ${broken_description}/res/description/Orefinewarp.res)
string(REPLACE "@VALUE@" "2" text "${refine_scene}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scenes/broken_description.json "${text}\n")
add_hostile_case(unreadable_description EXIT 0
  MESSAGE "hldhost: warning: [^ ]*/hld_refinewarp/res/description/Orefinewarp.res:5: BOOL is not followed by its id"
  ARGS eval ${CMAKE_CURRENT_BINARY_DIR}/scenes/broken_description.json
       --plugins ${CMAKE_CURRENT_BINARY_DIR}/broken_description)
