# End-to-end scene tests.
#
# A scene carries its own expectations (examples/README.md); `hldhost eval SCENE --check` reports each of them and
# exits non-zero when one fails, when the run met an error the scene does not expect, or when it leaked.

# add_halden_scene_test(NAME SCENE [PLATFORM] [API <N>])
# Registers test NAME: the scene (relative to the calling directory) against the plug-ins of this build tree, those of
# PLATFORM's layer (plugins/<platform>/) when one other than linux is given, with the host table of API version N when
# one is given (the libraries of that generation, plugins[/<platform>]/api<floor>/).
function(add_halden_scene_test NAME SCENE)
  cmake_parse_arguments(SCENE_TEST "" "API" "" ${ARGN})
  get_filename_component(scene ${SCENE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  halden_plugins_directory(plugins "${SCENE_TEST_UNPARSED_ARGUMENTS}")
  set(api)
  if(SCENE_TEST_API)
    set(api --api ${SCENE_TEST_API})
  endif()
  add_test(NAME ${NAME} COMMAND hldhost eval ${scene} --plugins ${plugins} ${api} --check)
endfunction()

# add_halden_scene_program(NAME SOURCES...)
# A test program that loads plug-in libraries into the stand-in and lays out their scenes with hldhost's scene reader,
# with the fixtures of standin/tests/support and bench/ at hand.
function(add_halden_scene_program NAME)
  add_executable(${NAME} ${ARGN})
  target_include_directories(${NAME} PRIVATE ${HALDEN_ROOT}/standin/tests/support ${HALDEN_ROOT}/bench)
  target_link_libraries(${NAME} PRIVATE hldhost_scenes GTest::gtest_main)
endfunction()

# The folder of the build tree that holds the libraries of PLATFORM's layer (the Linux ones for linux or none).
function(halden_plugins_directory VARIABLE PLATFORM)
  set(plugins ${CMAKE_BINARY_DIR}/plugins)
  if(PLATFORM AND NOT PLATFORM STREQUAL "linux")
    set(plugins ${plugins}/${PLATFORM})
  endif()
  set(${VARIABLE} ${plugins} PARENT_SCOPE)
endfunction()

# add_halden_info_tests(PREFIX TARGET API_VERSION REGISTERED)
# Registers PREFIX.info.registers: `hldhost info --api API_VERSION` on the library of TARGET prints the registration
# line matching the regular expression REGISTERED; and PREFIX.info.refused_below: one version below the library's
# floor is refused at the first message, before anything is allocated. Both leave no block of the library behind.
function(add_halden_info_tests PREFIX TARGET API_VERSION REGISTERED)
  math(EXPR below "${API_VERSION} - 1")
  halden_info_test(${PREFIX}.info.registers ${TARGET} ${API_VERSION} 0 "${REGISTERED}")
  halden_info_test(${PREFIX}.info.refused_below ${TARGET} ${below} 1 "1 HLDMAIN_INITSYS -> -3\n")
endfunction()

# One of them: `hldhost info --api API` exits with EXIT and prints EXPECTED, then the clean unload.
function(halden_info_test NAME TARGET API EXIT EXPECTED)
  add_test(NAME ${NAME}
    COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost>
            -DARGUMENTS=info$<SEMICOLON>--api$<SEMICOLON>${API}$<SEMICOLON>$<TARGET_FILE:${TARGET}>
            -DEXPECT_EXIT=${EXIT} -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
  set_tests_properties(${NAME} PROPERTIES PASS_REGULAR_EXPRESSION
    "${EXPECTED}.*after unload: 0 live blocks \\(0 bytes\\)")
endfunction()
