# The generation matrix: every plug-in library of the family that add_halden_plugin built (HALDEN_PLUGIN_LIBRARIES),
# of every generation and platform, at every host API version it accepts and one below its floor, with its scenes
# (cmake/generation_matrix.cmake says what a cell checks).

# halden_generation_matrix()
# Registers a test per library, generation_matrix.<target>, once every plug-in is added. A plug-in's scenes are those of
# examples/<name without hld_>/ and of tests/scenes/ beside its CMakeLists.txt; the stand-in's test plug-ins
# (standin/tests) are not part of the family and are left out. Each test's cost is its number of cells, so that ctest starts
# them early, those of most cells first.
function(halden_generation_matrix)
  get_property(libraries GLOBAL PROPERTY HALDEN_PLUGIN_LIBRARIES)
  string(REPLACE ";" "$<SEMICOLON>" generations "${HALDEN_GENERATIONS}")
  cmake_path(SET family NORMALIZE ${HALDEN_ROOT}/plugins)
  cmake_path(SET examples NORMALIZE ${HALDEN_ROOT}/examples)
  set(members)
  foreach(library IN LISTS libraries)
    string(REPLACE "|" ";" fields "${library}")
    list(GET fields 3 directory)
    cmake_path(IS_PREFIX family "${directory}" NORMALIZE in_family)
    if(in_family)
      list(APPEND members "${library}")
    endif()
  endforeach()
  # The size each test names: the family's libraries by the generations' floors and the version below each floor.
  list(LENGTH members rows)
  list(LENGTH HALDEN_GENERATIONS columns)
  set(size "${rows} libraries x ${columns} host generations and one version below each floor")
  foreach(library IN LISTS members)
    string(REPLACE "|" ";" library "${library}")
    list(GET library 0 target)
    list(GET library 1 floor)
    list(GET library 2 platform)
    list(GET library 3 directory)
    get_target_property(name ${target} OUTPUT_NAME)
    string(REGEX REPLACE "^hld_" "" short ${name})
    halden_plugins_directory(plugins ${platform})
    # The versions whose host serves the library: a bridge-only generation's library runs under its own generation's
    # table alone (later tables keep the classic entries elsewhere, so a later host refuses it at its start); a
    # library of the framework generations under its own and every later one.
    set(cells 1)
    set(served)
    foreach(generation IN LISTS HALDEN_GENERATIONS)
      if(generation GREATER_EQUAL floor)
        math(EXPR cells "${cells} + 1")
        if(generation EQUAL floor OR HALDEN_RUNTIME_${floor} STREQUAL "FRAMEWORK")
          list(APPEND served ${generation})
        endif()
      endif()
    endforeach()
    string(REPLACE ";" "$<SEMICOLON>" served "${served}")
    set(test generation_matrix.${target})
    add_test(NAME ${test}
      COMMAND ${CMAKE_COMMAND} -DHLDHOST=$<TARGET_FILE:hldhost> -DLIBRARY=$<TARGET_FILE:${target}> -DFLOOR=${floor} -DSERVED=${served}
              "-DSIZE=${size}"
              -DPLATFORM=${platform} -DGENERATIONS=${generations} -DPLUGINS=${plugins}
              -DSCENES=${examples}/${short}$<SEMICOLON>${directory}/tests/scenes
              -DWORK=${CMAKE_BINARY_DIR}/generation_matrix/${target}
              -P ${HALDEN_ROOT}/cmake/generation_matrix.cmake)
    math(EXPR cost "${cells} * 10")
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endforeach()
endfunction()
