# hldhost's readers of outside files given what is not a file they can take: a FIFO with no writer, a link to one, a
# file one byte over the reader's limit (sparse, so it takes no disk). Each is refused at once (the FIFO must not be
# waited on: the case's timeout fails it), exit 1, the message naming the file and what is wrong with it. The nodes are
# made afresh in a folder of each case's own.
set(READER_NODES ${CMAKE_CURRENT_BINARY_DIR}/readers)

# MAKE is a shell command run in the case's empty folder before hldhost starts with ARGS ($D in ARGS is that folder).
function(add_reader_case NAME MAKE MESSAGE)
  set(folder ${READER_NODES}/${NAME})
  string(REPLACE "$D" "${folder}" arguments "${ARGN}")
  string(REPLACE "$D" "${folder}" MESSAGE "${MESSAGE}")
  add_output_case(reader.${NAME} EXIT 1 MESSAGE "${MESSAGE}"
    SHELL "rm -rf '${folder}' && mkdir -p '${folder}' && cd '${folder}' && ${MAKE} && exec \"$@\"" ARGS ${arguments})
endfunction()

set(fifo "it is a FIFO, not a regular file")
# A scene.
add_reader_case(scene_fifo "mkfifo scene.json" "^hldhost: cannot read $D/scene.json: ${fifo}\n$"
  eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
add_reader_case(scene_link_to_fifo "mkfifo fifo && ln -s fifo scene.json" "^hldhost: cannot read $D/scene.json: ${fifo}\n$"
  eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
add_reader_case(scene_over_limit "truncate -s 268435457 scene.json"
  "^hldhost: cannot read $D/scene.json: it is 268435457 bytes, more than the 256 MB a scene may be\n$"
  eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
add_reader_case(scene_empty ": > scene.json" "^hldhost: $D/scene.json: " eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
# A document a load step reads.
set(load_scene "echo '{\"steps\": [{\"load\": \"saved.doc\"}]}' > scene.json")
add_reader_case(load_fifo "${load_scene} && mkfifo saved.doc" "^hldhost: step 1: cannot read $D/saved.doc: ${fifo}\n$"
  eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
add_reader_case(load_over_limit "${load_scene} && truncate -s 1073741825 saved.doc"
  "^hldhost: step 1: cannot read $D/saved.doc: it is 1073741825 bytes, more than the 1 GB a document may be\n$"
  eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
add_reader_case(load_directory "${load_scene} && mkdir saved.doc"
  "^hldhost: step 1: cannot read $D/saved.doc: it is a directory, not a regular file\n$"
  eval $D/scene.json --plugins ${HOSTILE_PLUGINS})
# A record file hldhost dump lists.
add_reader_case(dump_fifo "mkfifo saved.hld" "^hldhost: $D/saved.hld: cannot read $D/saved.hld: ${fifo}\n$"
  dump $D/saved.hld)
add_reader_case(dump_over_limit "truncate -s 1073741825 saved.hld"
  "^hldhost: $D/saved.hld: cannot read $D/saved.hld: it is 1073741825 bytes, more than the 1 GB a record file may be\n$"
  dump $D/saved.hld)
add_reader_case(dump_directory "mkdir saved.hld"
  "^hldhost: $D/saved.hld: cannot read $D/saved.hld: it is a directory, not a regular file\n$" dump $D/saved.hld)
# A library hldhost info loads: its exports are not read and it is not loaded.
add_reader_case(info_fifo "mkfifo plugin.so" "cannot read $D/plugin.so: ${fifo}\n" info $D/plugin.so)
