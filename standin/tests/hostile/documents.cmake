# Document files that cannot be loaded or saved: each refused with the reason, exit 1, libraries unloaded and nothing
# leaked; the scene before the step is kept (the document tests check that it is unchanged). The files are made by
# hldhost itself in a fixture, beside copies of the scenes that load them, and the cases run in that folder, where a
# step's document paths are.
set(DOCUMENT_FILES ${CMAKE_CURRENT_BINARY_DIR}/documents)
add_test(NAME hldhost.hostile.documents.make
  COMMAND ${CMAKE_COMMAND} -DHLDHOST=$<TARGET_FILE:hldhost> -DPLUGINS=${HOSTILE_PLUGINS}
          -DSCENES=${CMAKE_CURRENT_SOURCE_DIR}/documents -DWORK=${DOCUMENT_FILES}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/documents/make_documents.cmake)
set_tests_properties(hldhost.hostile.documents.make PROPERTIES FIXTURES_SETUP document_files)

function(add_document_case NAME MESSAGE)
  add_hostile_case(${NAME} EXIT 1 MESSAGE "${MESSAGE}" ARGS eval ${DOCUMENT_FILES}/${NAME}.json --plugins ${HOSTILE_PLUGINS})
  set_tests_properties(hldhost.hostile.${NAME} PROPERTIES FIXTURES_REQUIRED document_files
                       WORKING_DIRECTORY ${DOCUMENT_FILES})
endfunction()

# Cut short inside its objects, or with a byte of no record kind: refused after the first evaluation.
add_document_case(load_truncated "^hldhost: step 2: [^\n]*/truncated.doc: the file is corrupt or cut short[^\n]*\n$")
add_document_case(load_corrupt "^hldhost: step 2: [^\n]*/corrupt.doc: the file is corrupt or cut short\n$")
# Bytes after the last object, though they make a record: refused.
add_document_case(load_trailing "^hldhost: step 2: [^\n]*/trailing.doc: 9 bytes after the last object\n$")
# A file of another kind, one that is not there, one whose plug-in type no library registered, one whose plug-in's
# Read refuses its data.
add_document_case(load_not_document "^hldhost: step 1: [^\n]*/load_not_document.json: not a document file\n$")
add_document_case(load_absent "^hldhost: step 2: cannot read [^\n]*/absent.doc: No such file or directory\n$")
add_document_case(load_unregistered
  "^hldhost: step 1: [^\n]*/good.doc: object \"kept\": no object plug-in is registered with id 1000203\n$")
add_document_case(load_refusing
  "^hldhost: step 2: [^\n]*/refusing.doc: object \"kept\": its plug-in \\(type 1000203\\) could not read its data of disk level 1\n$")
# A directory that is not there: nothing is written.
add_document_case(save_unwritable "^hldhost: step 1: cannot write [^\n]*/no such directory/saved.doc: No such file or directory\n$")
