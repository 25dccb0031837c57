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

# The version script of a generation and platform.
function(halden_exports_script VARIABLE API_VERSION PLATFORM)
  if(PLATFORM STREQUAL "linux")
    set(${VARIABLE} ${CMAKE_BINARY_DIR}/exports/api${API_VERSION}.map PARENT_SCOPE)
  else()
    set(${VARIABLE} ${CMAKE_BINARY_DIR}/exports/${PLATFORM}/api${API_VERSION}.map PARENT_SCOPE)
  endif()
endfunction()

# What a library of each generation carries and exports is written once, in the generations and platforms headers: a
# small program compiled from them states it here, one line per generation and platform, as HALDEN_GENERATIONS (the
# floors), HALDEN_RUNTIME_<floor> (FRAMEWORK or BRIDGE_ONLY), HALDEN_PLATFORMS_<floor> and
# HALDEN_EXPORTS_<floor>_<platform>, and the version script of each is written from them: exports/api<floor>.map for
# Linux, exports/<platform>/api<floor>.map for another platform.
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
  list(POP_FRONT fields floor runtime platform)
  if(NOT floor IN_LIST HALDEN_GENERATIONS)
    list(APPEND HALDEN_GENERATIONS ${floor})
    set(HALDEN_PLATFORMS_${floor} "")
  endif()
  set(HALDEN_RUNTIME_${floor} ${runtime})
  list(APPEND HALDEN_PLATFORMS_${floor} ${platform})
  set(HALDEN_EXPORTS_${floor}_${platform} ${fields})
  list(JOIN fields ";\n    " globals)
  halden_exports_script(script ${floor} ${platform})
  file(CONFIGURE OUTPUT ${script} CONTENT "{\n  global:\n    ${globals};\n  local:\n    *;\n};\n")
endforeach()
# A change of the header states them again at the next build.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${HALDEN_ROOT}/frameworks/halden.framework/source/hld_generations.h
  ${HALDEN_ROOT}/frameworks/halden.framework/source/hld_platforms.h ${CMAKE_CURRENT_LIST_DIR}/generation_facts.cpp)
# The version script of the 23000 generation, for libraries built by hand.
set(HALDEN_EXPORTS_SCRIPT ${CMAKE_BINARY_DIR}/exports/api23000.map)

# What a library of each generation and platform must export, written out here rather than read from the headers
# that write the version scripts, so that the tests against it check those headers: every library exports hld_main;
# the 20004 generation its module chain as g_privateBinary, the 21000 to 23000 generations as g_ostrid; the macOS
# layer's libraries of 20004 and 23000 also the spin-lock delegate g_CpuYieldDelegate. One line per generation and
# platform a library can be built for: the floor, the platform, the exports.
set(HALDEN_EXPECTED_EXPORTS
  "14000 linux hld_main"
  "15000 linux hld_main"
  "15000 darwin hld_main"
  "17000 linux hld_main"
  "17000 darwin hld_main"
  "19000 linux hld_main"
  "20004 linux hld_main g_privateBinary"
  "20004 darwin hld_main g_privateBinary g_CpuYieldDelegate"
  "21000 linux hld_main g_ostrid"
  "21000 darwin hld_main g_ostrid"
  "22000 linux hld_main g_ostrid"
  "22000 darwin hld_main g_ostrid"
  "23000 linux hld_main g_ostrid"
  "23000 darwin hld_main g_ostrid g_CpuYieldDelegate")

# halden_expected_exports(VARIABLE API_VERSION PLATFORM)
# The exports of HALDEN_EXPECTED_EXPORTS for a library of the generation and platform, in order of their names (as
# hldhost info names them); a build the list does not hold stops the configuration.
function(halden_expected_exports VARIABLE API_VERSION PLATFORM)
  foreach(line IN LISTS HALDEN_EXPECTED_EXPORTS)
    string(REPLACE " " ";" fields "${line}")
    list(POP_FRONT fields floor platform)
    if(floor EQUAL API_VERSION AND platform STREQUAL PLATFORM)
      list(SORT fields)
      set(${VARIABLE} ${fields} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no expected exports for a ${PLATFORM} library of the ${API_VERSION} generation")
endfunction()

# The framework objects of one generation and platform (linux when none is given). What does not depend on the
# platform is compiled once per generation and shared by its platforms: the host bridge as halden_bridge_<N> (for a
# bridge-only generation with its further sources HALDEN_BRIDGE_ONLY_SOURCES_<N> as halden_bridge_<N>_generation), and
# the core as ostrid_core_<N>. What a platform adds is ostrid_platform_<N>_<platform>: its debugger probe
# (HALDEN_PROBE_SOURCES_<platform>) and, for a generation with the core, its layer (HALDEN_CORE_SOURCES_<platform>).
# halden_framework_object_files() gives the objects of a library's parts in link order.
function(halden_framework_objects API_VERSION)
  set(platform linux)
  if(ARGC GREATER 1)
    set(platform ${ARGV1})
  endif()
  if(NOT API_VERSION IN_LIST HALDEN_GENERATIONS)
    message(FATAL_ERROR "${API_VERSION} is not the floor of a host generation (${HALDEN_GENERATIONS})")
  endif()
  if(NOT platform IN_LIST HALDEN_PLATFORMS_${API_VERSION})
    message(FATAL_ERROR "no ${platform} build of the ${API_VERSION} generation (${HALDEN_PLATFORMS_${API_VERSION}})")
  endif()
  get_property(probe_sources GLOBAL PROPERTY HALDEN_PROBE_SOURCES_${platform})
  if(HALDEN_RUNTIME_${API_VERSION} STREQUAL "FRAMEWORK")
    get_property(bridge_sources GLOBAL PROPERTY HALDEN_BRIDGE_SOURCES)
    get_property(core_sources GLOBAL PROPERTY HALDEN_CORE_SOURCES)
    get_property(generation_sources GLOBAL PROPERTY HALDEN_CORE_SOURCES_${platform})
    set(platform_sources ${probe_sources} ${generation_sources})
    set(generation_sources)
  else()
    get_property(bridge_sources GLOBAL PROPERTY HALDEN_BRIDGE_ONLY_SOURCES)
    set(core_sources)
    get_property(generation_sources GLOBAL PROPERTY HALDEN_BRIDGE_ONLY_SOURCES_${API_VERSION})
    set(platform_sources ${probe_sources})
  endif()
  halden_framework_object_library(halden_bridge_${API_VERSION} ${API_VERSION} ${bridge_sources})
  halden_framework_object_library(halden_bridge_${API_VERSION}_generation ${API_VERSION} ${generation_sources})
  halden_framework_object_library(ostrid_core_${API_VERSION} ${API_VERSION} ${core_sources})
  halden_framework_object_library(ostrid_platform_${API_VERSION}_${platform} ${API_VERSION} ${platform_sources})
endfunction()

# One object library of the framework for a generation, unless it is made already or has no sources.
function(halden_framework_object_library TARGET API_VERSION)
  if(TARGET ${TARGET} OR ARGC LESS 3)
    return()
  endif()
  add_library(${TARGET} OBJECT ${ARGN})
  target_compile_definitions(${TARGET} PUBLIC HLD_API_VERSION=${API_VERSION})
  target_include_directories(${TARGET} PUBLIC
    ${HALDEN_ROOT}/frameworks/core.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/source)
  set_target_properties(${TARGET} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# halden_framework_object_files(VARIABLE API_VERSION PLATFORM PART...)
# The object files of the framework PARTs of a generation and platform, in the order given and each in link order:
# bridge is the host bridge (a bridge-only generation's with the platform's probe), core the core framework with the
# platform's probe and layer (nothing for a bridge-only generation), and entries the plug-in entry points of a library
# without classes, for test programs of the bridge.
function(halden_framework_object_files VARIABLE API_VERSION PLATFORM)
  halden_framework_objects(${API_VERSION} ${PLATFORM})
  set(files)
  foreach(part IN LISTS ARGN)
    if(part STREQUAL "bridge")
      set(targets halden_bridge_${API_VERSION})
      if(HALDEN_RUNTIME_${API_VERSION} STREQUAL "BRIDGE_ONLY")
        list(APPEND targets ostrid_platform_${API_VERSION}_${PLATFORM} halden_bridge_${API_VERSION}_generation)
      endif()
    elseif(part STREQUAL "core")
      set(targets)
      if(HALDEN_RUNTIME_${API_VERSION} STREQUAL "FRAMEWORK")
        set(targets ostrid_core_${API_VERSION} ostrid_platform_${API_VERSION}_${PLATFORM})
      endif()
    elseif(part STREQUAL "entries")
      set(targets halden_plugin_entries_${API_VERSION})
      halden_framework_object_library(${targets} ${API_VERSION}
        ${HALDEN_ROOT}/frameworks/halden.framework/tests/pluginentries.cpp)
    else()
      message(FATAL_ERROR "halden_framework_object_files: no framework part ${part}")
    endif()
    foreach(target IN LISTS targets)
      if(TARGET ${target})
        list(APPEND files $<TARGET_OBJECTS:${target}>)
      endif()
    endforeach()
  endforeach()
  set(${VARIABLE} ${files} PARENT_SCOPE)
endfunction()

# The target whose usage requirements (HLD_API_VERSION, the framework's include directories) a generation's further
# framework modules take.
function(halden_bridge_target VARIABLE API_VERSION)
  set(${VARIABLE} halden_bridge_${API_VERSION} PARENT_SCOPE)
endfunction()

# add_halden_plugin(NAME API_VERSIONS <n...> [PLATFORMS <platform...>] SOURCES <files...> [FRAMEWORK_SOURCES <files...>]
#                   [RESOURCES <dir>])
# Builds one library per host generation and platform listed (PLATFORMS defaults to linux; darwin is the macOS layer,
# for the generations that carry the core framework and for 17000 and 15000). The Linux library of 23000 is the target NAME, laid out as
# plugins/<name>/<name>.so; the one of an older generation N is the target NAME_apiN in plugins/apiN/<name>/<name>.so.
# Another platform's libraries are NAME_<platform> and NAME_<platform>_apiN, in plugins/<platform>/<name>/ and
# plugins/<platform>/apiN/<name>/. Each has res/ beside it in the build tree, and only its generation's and platform's
# exports are visible. The plug-in's own objects are compiled once per generation and linked into every platform's
# library of it. FRAMEWORK_SOURCES are further framework modules the library carries: linked after the host bridge and
# before the core, so their records sit between the two in the module chain. With the tests, it adds two for each
# library: <target>.exports and <target>.info.
function(add_halden_plugin NAME)
  cmake_parse_arguments(PLUGIN "" "RESOURCES" "API_VERSIONS;PLATFORMS;SOURCES;FRAMEWORK_SOURCES" ${ARGN})
  if(NOT PLUGIN_API_VERSIONS)
    message(FATAL_ERROR "add_halden_plugin(${NAME}): API_VERSIONS is required")
  endif()
  if(NOT PLUGIN_PLATFORMS)
    set(PLUGIN_PLATFORMS linux)
  endif()
  foreach(version IN LISTS PLUGIN_API_VERSIONS)
    if(version EQUAL 23000)
      set(objects ${NAME})
    else()
      set(objects ${NAME}_api${version})
    endif()
    foreach(platform IN LISTS PLUGIN_PLATFORMS)
      if(platform STREQUAL "linux")
        set(target ${NAME})
        set(directory ${CMAKE_BINARY_DIR}/plugins)
      else()
        set(target ${NAME}_${platform})
        set(directory ${CMAKE_BINARY_DIR}/plugins/${platform})
      endif()
      if(NOT version EQUAL 23000)
        string(APPEND target _api${version})
        string(APPEND directory /api${version})
      endif()
      halden_plugin_library(${NAME} ${target} ${version} ${platform} ${directory}/${NAME} ${objects})
      # Every library built is recorded for the generation matrix (cmake/HaldenMatrix.cmake).
      set_property(GLOBAL APPEND PROPERTY HALDEN_PLUGIN_LIBRARIES
        "${target}|${version}|${platform}|${CMAKE_CURRENT_SOURCE_DIR}")
    endforeach()
  endforeach()
endfunction()

# One library of add_halden_plugin, for one generation and platform; its plug-in objects are OBJECTS_objects (and
# OBJECTS_framework_objects), made by the first platform of the generation; reads the caller's PLUGIN_ arguments.
function(halden_plugin_library NAME TARGET API_VERSION PLATFORM DIRECTORY OBJECTS)
  halden_framework_object_files(bridge_objects ${API_VERSION} ${PLATFORM} bridge)
  halden_framework_object_files(core_objects ${API_VERSION} ${PLATFORM} core)
  halden_bridge_target(bridge_target ${API_VERSION})
  halden_exports_script(exports_script ${API_VERSION} ${PLATFORM})
  # Link order is initialisation order: the plug-in's sources, then the host bridge, then the core, so that the
  # module chain reads core, host bridge, plug-in. The plug-in's own sources are an object library too: CMake
  # would otherwise put a target's own objects after the ones it is given.
  if(NOT TARGET ${OBJECTS}_objects)
    add_library(${OBJECTS}_objects OBJECT ${PLUGIN_SOURCES})
    target_compile_definitions(${OBJECTS}_objects PRIVATE HLD_API_VERSION=${API_VERSION})
    target_include_directories(${OBJECTS}_objects PRIVATE
      ${HALDEN_ROOT}/frameworks/core.framework/source
      ${HALDEN_ROOT}/frameworks/halden.framework/source)
    set_target_properties(${OBJECTS}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    if(PLUGIN_FRAMEWORK_SOURCES)
      add_library(${OBJECTS}_framework_objects OBJECT ${PLUGIN_FRAMEWORK_SOURCES})
      target_link_libraries(${OBJECTS}_framework_objects PRIVATE ${bridge_target})
      set_target_properties(${OBJECTS}_framework_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    endif()
  endif()
  set(framework_objects)
  if(PLUGIN_FRAMEWORK_SOURCES)
    set(framework_objects $<TARGET_OBJECTS:${OBJECTS}_framework_objects>)
  endif()
  add_library(${TARGET} MODULE
    $<TARGET_OBJECTS:${OBJECTS}_objects>
    ${bridge_objects}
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
    # res/ follows its sources whenever one changes, is added or goes, not only when the library is linked again.
    file(GLOB_RECURSE resource_files CONFIGURE_DEPENDS ${PLUGIN_RESOURCES}/*)
    set(resources_stamp ${CMAKE_CURRENT_BINARY_DIR}/${TARGET}.resources)
    add_custom_command(OUTPUT ${resources_stamp}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${DIRECTORY}/res
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${PLUGIN_RESOURCES} ${DIRECTORY}/res
      COMMAND ${CMAKE_COMMAND} -E touch ${resources_stamp}
      DEPENDS ${resource_files}
      VERBATIM)
    add_custom_target(${TARGET}_resources DEPENDS ${resources_stamp})
    add_dependencies(${TARGET} ${TARGET}_resources)
  endif()
  if(HALDEN_BUILD_TESTS)
    # Exactly the generation's and platform's exports.
    halden_expected_exports(expected ${API_VERSION} ${PLATFORM})
    string(REPLACE ";" "$<SEMICOLON>" expected "${expected}")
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
  halden_framework_object_files(objects ${API_VERSION} linux bridge entries)
  add_executable(${NAME} ${ARGN} ${objects})
  target_compile_definitions(${NAME} PRIVATE HLD_API_VERSION=${API_VERSION})
  target_include_directories(${NAME} PRIVATE
    ${HALDEN_ROOT}/frameworks/core.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/source)
  target_link_libraries(${NAME} PRIVATE GTest::gtest_main)
  gtest_discover_tests(${NAME} TEST_PREFIX "api${API_VERSION}." DISCOVERY_TIMEOUT 60)
endfunction()
