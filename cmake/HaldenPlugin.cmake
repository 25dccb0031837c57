# Building plug-in libraries.
#
# The framework sources are compiled once per host generation (HLD_API_VERSION) as object libraries, and those
# objects are linked into every plug-in of that generation, so each library carries its own copy with its own
# records. Never through an archive: the linker would drop the objects whose only content is records built by
# static initialisers.

set(HALDEN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

# Sources of the core framework and the host bridge, set by frameworks/CMakeLists.txt. The bridge-only generations
# carry no core and a host bridge of their own.
set_property(GLOBAL PROPERTY HALDEN_CORE_SOURCES "")
set_property(GLOBAL PROPERTY HALDEN_BRIDGE_SOURCES "")
set_property(GLOBAL PROPERTY HALDEN_BRIDGE_ONLY_SOURCES "")
# Further bridge sources of one bridge-only generation N, as HALDEN_BRIDGE_ONLY_SOURCES_<N>.

# What a library of each generation carries and exports is written once, in the generations header: a small program
# compiled from it states them here, as HALDEN_GENERATIONS (the floors), HALDEN_RUNTIME_<floor> (FRAMEWORK or
# BRIDGE_ONLY) and HALDEN_EXPORTS_<floor>, and each generation's version script is written from them.
try_run(facts_run facts_compiled ${CMAKE_BINARY_DIR}/generation_facts ${CMAKE_CURRENT_LIST_DIR}/generation_facts.cpp
  CMAKE_FLAGS
    "-DINCLUDE_DIRECTORIES=${HALDEN_ROOT}/frameworks/core.framework/source;${HALDEN_ROOT}/frameworks/halden.framework/source"
  CXX_STANDARD 20
  COMPILE_OUTPUT_VARIABLE facts_compile_output
  RUN_OUTPUT_VARIABLE facts_output)
if(NOT facts_compiled OR NOT facts_run EQUAL 0)
  message(FATAL_ERROR "the generation facts could not be read from hld_generations.h:\n${facts_compile_output}")
endif()
set(HALDEN_GENERATIONS "")
string(REGEX MATCHALL "[^\n]+" facts_lines "${facts_output}")
foreach(line IN LISTS facts_lines)
  string(REPLACE " " ";" fields "${line}")
  list(POP_FRONT fields floor runtime)
  list(APPEND HALDEN_GENERATIONS ${floor})
  set(HALDEN_RUNTIME_${floor} ${runtime})
  set(HALDEN_EXPORTS_${floor} ${fields})
  list(JOIN fields ";\n    " globals)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/exports/api${floor}.map
    CONTENT "{\n  global:\n    ${globals};\n  local:\n    *;\n};\n")
endforeach()
# A change of the header states them again at the next build.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${HALDEN_ROOT}/frameworks/halden.framework/source/hld_generations.h ${CMAKE_CURRENT_LIST_DIR}/generation_facts.cpp)
# The version script of the 23000 generation, for libraries built by hand.
set(HALDEN_EXPORTS_SCRIPT ${CMAKE_BINARY_DIR}/exports/api23000.map)

function(halden_framework_objects API_VERSION)
  if(TARGET halden_bridge_${API_VERSION})
    return()
  endif()
  if(NOT API_VERSION IN_LIST HALDEN_GENERATIONS)
    message(FATAL_ERROR "${API_VERSION} is not the floor of a host generation (${HALDEN_GENERATIONS})")
  endif()
  if(HALDEN_RUNTIME_${API_VERSION} STREQUAL "FRAMEWORK")
    get_property(core_sources GLOBAL PROPERTY HALDEN_CORE_SOURCES)
    get_property(bridge_sources GLOBAL PROPERTY HALDEN_BRIDGE_SOURCES)
    set(parts core bridge)
  else()
    get_property(bridge_sources GLOBAL PROPERTY HALDEN_BRIDGE_ONLY_SOURCES)
    get_property(generation_sources GLOBAL PROPERTY HALDEN_BRIDGE_ONLY_SOURCES_${API_VERSION})
    list(APPEND bridge_sources ${generation_sources})
    set(parts bridge)
  endif()
  foreach(part IN LISTS parts)
    if(part STREQUAL "core")
      set(target ostrid_core_${API_VERSION})
      set(sources ${core_sources})
    else()
      set(target halden_bridge_${API_VERSION})
      set(sources ${bridge_sources})
    endif()
    add_library(${target} OBJECT ${sources})
    target_compile_definitions(${target} PUBLIC HLD_API_VERSION=${API_VERSION})
    target_include_directories(${target} PUBLIC
      ${HALDEN_ROOT}/frameworks/core.framework/source
      ${HALDEN_ROOT}/frameworks/halden.framework/source)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endforeach()
endfunction()

# add_halden_plugin(NAME API_VERSIONS <n...> SOURCES <files...> [FRAMEWORK_SOURCES <files...>] [RESOURCES <dir>])
# Builds one library per host generation listed. The 23000 library is the target NAME, laid out as
# plugins/<name>/<name>.so; the one of an older generation N is the target NAME_apiN in plugins/apiN/<name>/<name>.so;
# each with res/ beside it in the build tree. Only the generation's exports are visible. FRAMEWORK_SOURCES are further
# framework modules the library carries: linked after the host bridge and before the core, so their records sit
# between the two in the module chain. With the tests, it adds two for each library: <target>.exports and
# <target>.info.
function(add_halden_plugin NAME)
  cmake_parse_arguments(PLUGIN "" "RESOURCES" "API_VERSIONS;SOURCES;FRAMEWORK_SOURCES" ${ARGN})
  if(NOT PLUGIN_API_VERSIONS)
    message(FATAL_ERROR "add_halden_plugin(${NAME}): API_VERSIONS is required")
  endif()
  foreach(version IN LISTS PLUGIN_API_VERSIONS)
    if(version EQUAL 23000)
      set(target ${NAME})
      set(directory ${CMAKE_BINARY_DIR}/plugins/${NAME})
    else()
      set(target ${NAME}_api${version})
      set(directory ${CMAKE_BINARY_DIR}/plugins/api${version}/${NAME})
    endif()
    halden_plugin_library(${NAME} ${target} ${version} ${directory})
  endforeach()
endfunction()

# One library of add_halden_plugin, for one generation; reads the caller's PLUGIN_ arguments.
function(halden_plugin_library NAME TARGET API_VERSION DIRECTORY)
  halden_framework_objects(${API_VERSION})
  set(exports_script ${CMAKE_BINARY_DIR}/exports/api${API_VERSION}.map)
  # Link order is initialisation order: the plug-in's sources, then the host bridge, then the core, so that the
  # module chain reads core, host bridge, plug-in. The plug-in's own sources are an object library too: CMake
  # would otherwise put a target's own objects after the ones it is given.
  add_library(${TARGET}_objects OBJECT ${PLUGIN_SOURCES})
  target_compile_definitions(${TARGET}_objects PRIVATE HLD_API_VERSION=${API_VERSION})
  target_include_directories(${TARGET}_objects PRIVATE
    ${HALDEN_ROOT}/frameworks/core.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/source)
  set_target_properties(${TARGET}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(framework_objects)
  if(PLUGIN_FRAMEWORK_SOURCES)
    add_library(${TARGET}_framework_objects OBJECT ${PLUGIN_FRAMEWORK_SOURCES})
    target_link_libraries(${TARGET}_framework_objects PRIVATE halden_bridge_${API_VERSION})
    set_target_properties(${TARGET}_framework_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    set(framework_objects $<TARGET_OBJECTS:${TARGET}_framework_objects>)
  endif()
  set(core_objects)
  if(TARGET ostrid_core_${API_VERSION})
    set(core_objects $<TARGET_OBJECTS:ostrid_core_${API_VERSION}>)
  endif()
  add_library(${TARGET} MODULE
    $<TARGET_OBJECTS:${TARGET}_objects>
    $<TARGET_OBJECTS:halden_bridge_${API_VERSION}>
    ${framework_objects}
    ${core_objects})
  set_target_properties(${TARGET} PROPERTIES LINKER_LANGUAGE CXX)
  set_target_properties(${TARGET} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${NAME}
    LIBRARY_OUTPUT_DIRECTORY ${DIRECTORY}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports_script})
  target_link_options(${TARGET} PRIVATE "LINKER:--version-script=${exports_script}" "LINKER:--no-undefined")
  if(PLUGIN_RESOURCES)
    add_custom_command(TARGET ${TARGET} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${PLUGIN_RESOURCES} ${DIRECTORY}/res
      VERBATIM)
  endif()
  if(HALDEN_BUILD_TESTS)
    # Exactly the generation's exports.
    string(REPLACE ";" "$<SEMICOLON>" expected "${HALDEN_EXPORTS_${API_VERSION}}")
    add_test(NAME ${TARGET}.exports
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${TARGET}> -DEXPECTED=${expected}
              -P ${HALDEN_ROOT}/cmake/expect_exports.cmake)
    # The host loads, starts and ends the library: every module starts up, the plug-in calls no entry the host
    # lacks, and after unloading every block it took is back (hldhost info exits non-zero otherwise).
    add_test(NAME ${TARGET}.info
      COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost>
              -DARGUMENTS=info$<SEMICOLON>--api$<SEMICOLON>${API_VERSION}$<SEMICOLON>$<TARGET_FILE:${TARGET}>
              -DEXPECT_EXIT=0 -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
    set_tests_properties(${TARGET}.info PROPERTIES PASS_REGULAR_EXPRESSION
      "    2 HLDMAIN_START -> 1\n.*    3 HLDMAIN_END -> 1\n.*  after unload: 0 live blocks \\(0 bytes\\)")
  endif()
endfunction()

# add_halden_bridge_test(NAME API_VERSION SOURCES...)
# A test program of one bridge-only generation's bridges: its sources with that generation's bridge objects, against
# a host table of the tests' own (frameworks/halden.framework/tests), and the plug-in entry points of a library without
# classes; the calling plug-in's source/ is on the include path. Its tests are named apiN.<suite>.<test>.
function(add_halden_bridge_test NAME API_VERSION)
  halden_framework_objects(${API_VERSION})
  add_executable(${NAME} ${ARGN} ${HALDEN_ROOT}/frameworks/halden.framework/tests/pluginentries.cpp
    $<TARGET_OBJECTS:halden_bridge_${API_VERSION}>)
  target_compile_definitions(${NAME} PRIVATE HLD_API_VERSION=${API_VERSION})
  target_include_directories(${NAME} PRIVATE
    ${HALDEN_ROOT}/frameworks/core.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/source)
  target_link_libraries(${NAME} PRIVATE GTest::gtest_main)
  gtest_discover_tests(${NAME} TEST_PREFIX "api${API_VERSION}." DISCOVERY_TIMEOUT 60)
endfunction()
