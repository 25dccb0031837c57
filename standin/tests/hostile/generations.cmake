# Libraries whose chain export names a generation the host must find, or a word it must not bind: the host binds a
# generation's export by its first word, refuses any other word (or two exports at once) in one line, and loads a
# library without a chain export unbound. Each is generations/chainexport.cpp built with the export it names.
#
#   add_chain_export_library(NAME [CHAIN_EXPORT=name FIRST_WORD=word [SECOND_EXPORT=name]])
function(add_chain_export_library NAME)
  add_library(${NAME} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/generations/chainexport.cpp)
  target_compile_definitions(${NAME} PRIVATE ${ARGN})
  set_target_properties(${NAME} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generations
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${NAME} PRIVATE "LINKER:--no-undefined")
endfunction()

set(unknown_word "which no host generation writes there \\(g_ostrid: 23004 or 21014; g_privateBinary: 1\\)")

add_chain_export_library(hld_chain_foreign_word CHAIN_EXPORT=g_ostrid FIRST_WORD=23003)
add_hostile_case(chain_foreign_word EXIT 1 TIMEOUT 20
  MESSAGE "^hldhost: [^\n]*hld_chain_foreign_word[.]so: cannot bind: g_ostrid begins with 23003, ${unknown_word}\n"
  ARGS info $<TARGET_FILE:hld_chain_foreign_word>)

add_chain_export_library(hld_chain_other_exports_word CHAIN_EXPORT=g_privateBinary FIRST_WORD=21014)
add_hostile_case(chain_other_exports_word EXIT 1 TIMEOUT 20
  MESSAGE "^hldhost: [^\n]*: cannot bind: g_privateBinary begins with 21014, ${unknown_word}\n"
  ARGS info $<TARGET_FILE:hld_chain_other_exports_word>)

add_chain_export_library(hld_chain_two_exports CHAIN_EXPORT=g_ostrid FIRST_WORD=23004 SECOND_EXPORT=g_privateBinary)
add_hostile_case(chain_two_exports EXIT 1 TIMEOUT 20
  MESSAGE "^hldhost: [^\n]*: cannot bind: it exports both g_ostrid and g_privateBinary\n"
  ARGS info $<TARGET_FILE:hld_chain_two_exports>)

# Loaded as the host loads them: bound with an empty chain under 20004's export, and unbound without one; each
# starts, ends and gives everything back.
add_chain_export_library(hld_chain_private_binary CHAIN_EXPORT=g_privateBinary FIRST_WORD=1)
add_chain_export_library(hld_chain_none)
foreach(case private_binary none)
  add_test(NAME hldhost.hostile.chain_${case}
    COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost>
            -DARGUMENTS=info$<SEMICOLON>$<TARGET_FILE:hld_chain_${case}> -DEXPECT_EXIT=0
            -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
endforeach()
set_tests_properties(hldhost.hostile.chain_private_binary PROPERTIES PASS_REGULAR_EXPRESSION
  "  chain: g_privateBinary 1\n  module chain:\n.*2 HLDMAIN_START -> 1.*after unload: 0 live blocks")
set_tests_properties(hldhost.hostile.chain_none PROPERTIES PASS_REGULAR_EXPRESSION
  "  no module chain\n.*2 HLDMAIN_START -> 1.*after unload: 0 live blocks")
