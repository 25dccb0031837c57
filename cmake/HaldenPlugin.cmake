# Building plug-in libraries.
#
# The framework sources are compiled once per host generation (HLD_API_VERSION) as object libraries, and those
# objects are linked into every plug-in of that generation, so each library carries its own copy with its own
# records. Never through an archive: the linker would drop the objects whose only content is records built by
# static initialisers.

set(HALDEN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(HALDEN_EXPORTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/plugin-exports.map)

# Sources of the core framework and the host bridge, set by frameworks/CMakeLists.txt.
set_property(GLOBAL PROPERTY HALDEN_CORE_SOURCES "")
set_property(GLOBAL PROPERTY HALDEN_BRIDGE_SOURCES "")

function(halden_framework_objects API_VERSION)
  if(TARGET ostrid_core_${API_VERSION})
    return()
  endif()
  get_property(core_sources GLOBAL PROPERTY HALDEN_CORE_SOURCES)
  get_property(bridge_sources GLOBAL PROPERTY HALDEN_BRIDGE_SOURCES)
  foreach(part core bridge)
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

# add_halden_plugin(NAME API_VERSION <n> SOURCES <files...> [FRAMEWORK_SOURCES <files...>] [RESOURCES <dir>])
# Lays the library out as plugins/<name>/<name>.so with res/ beside it in the build tree; only hld_main and
# g_ostrid are exported. FRAMEWORK_SOURCES are further framework modules the library carries: linked after the host
# bridge and before the core, so their records sit between the two in the module chain. With the tests, it adds two
# for the library: NAME.exports and NAME.info.
function(add_halden_plugin NAME)
  cmake_parse_arguments(PLUGIN "" "API_VERSION;RESOURCES" "SOURCES;FRAMEWORK_SOURCES" ${ARGN})
  if(NOT PLUGIN_API_VERSION)
    message(FATAL_ERROR "add_halden_plugin(${NAME}): API_VERSION is required")
  endif()
  halden_framework_objects(${PLUGIN_API_VERSION})
  # Link order is initialisation order: the plug-in's sources, then the host bridge, then the core, so that the
  # module chain reads core, host bridge, plug-in. The plug-in's own sources are an object library too: CMake
  # would otherwise put a target's own objects after the ones it is given.
  add_library(${NAME}_objects OBJECT ${PLUGIN_SOURCES})
  target_compile_definitions(${NAME}_objects PRIVATE HLD_API_VERSION=${PLUGIN_API_VERSION})
  target_include_directories(${NAME}_objects PRIVATE
    ${HALDEN_ROOT}/frameworks/core.framework/source
    ${HALDEN_ROOT}/frameworks/halden.framework/source)
  set_target_properties(${NAME}_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  set(framework_objects)
  if(PLUGIN_FRAMEWORK_SOURCES)
    add_library(${NAME}_framework_objects OBJECT ${PLUGIN_FRAMEWORK_SOURCES})
    target_link_libraries(${NAME}_framework_objects PRIVATE halden_bridge_${PLUGIN_API_VERSION})
    set_target_properties(${NAME}_framework_objects PROPERTIES CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    set(framework_objects $<TARGET_OBJECTS:${NAME}_framework_objects>)
  endif()
  add_library(${NAME} MODULE
    $<TARGET_OBJECTS:${NAME}_objects>
    $<TARGET_OBJECTS:halden_bridge_${PLUGIN_API_VERSION}>
    ${framework_objects}
    $<TARGET_OBJECTS:ostrid_core_${PLUGIN_API_VERSION}>)
  set_target_properties(${NAME} PROPERTIES LINKER_LANGUAGE CXX)
  set_target_properties(${NAME} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${NAME}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/plugins/${NAME}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${HALDEN_EXPORTS_SCRIPT})
  target_link_options(${NAME} PRIVATE "LINKER:--version-script=${HALDEN_EXPORTS_SCRIPT}" "LINKER:--no-undefined")
  if(PLUGIN_RESOURCES)
    add_custom_command(TARGET ${NAME} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${PLUGIN_RESOURCES} ${CMAKE_BINARY_DIR}/plugins/${NAME}/res
      VERBATIM)
  endif()
  if(HALDEN_BUILD_TESTS)
    # Exactly hld_main and g_ostrid are exported.
    add_test(NAME ${NAME}.exports
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${NAME}> -P ${HALDEN_ROOT}/cmake/expect_exports.cmake)
    # The host loads, starts and ends the library: every module starts up, the plug-in calls no entry the host
    # lacks, and after unloading every block it took is back (hldhost info exits non-zero otherwise).
    add_test(NAME ${NAME}.info
      COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost> -DARGUMENTS=info$<SEMICOLON>$<TARGET_FILE:${NAME}>
              -DEXPECT_EXIT=0 -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
    set_tests_properties(${NAME}.info PROPERTIES PASS_REGULAR_EXPRESSION
      "    2 HLDMAIN_START -> 1\n.*    3 HLDMAIN_END -> 1\n.*  after unload: 0 live blocks \\(0 bytes\\)")
  endif()
endfunction()
