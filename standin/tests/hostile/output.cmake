# hldhost's output under hostile input: object names that would break OBJ lines, points that are not finite, output
# that cannot be written, and files that a failed run must leave as they were.
set(OUTPUT_CASES ${CMAKE_CURRENT_SOURCE_DIR}/output)
set(OUTPUT_FILES ${CMAKE_CURRENT_BINARY_DIR}/output)

# A case run through the shell, for what hldhost's own arguments cannot set up (where standard output goes, a limit on
# the size of a file): SHELL is a command line in which "$@" is hldhost with ARGS. KEEP names a file the run must
# leave as it was (see output/expect_kept.cmake).
function(add_output_case NAME)
  cmake_parse_arguments(PARSE_ARGV 1 case "" "EXIT;MESSAGE;SHELL;KEEP" "ARGS")
  string(REPLACE ";" "$<SEMICOLON>" arguments "-c;${case_SHELL};sh;$<TARGET_FILE:hldhost>;${case_ARGS}")
  add_test(NAME hldhost.hostile.${NAME}
    COMMAND ${CMAKE_COMMAND} -DCOMMAND=sh -DARGUMENTS=${arguments} -DEXPECT_EXIT=${case_EXIT}
            -DEXPECT_MESSAGE=${case_MESSAGE} -DTIMEOUT=60 -DKEEP=${case_KEEP} -DHALDEN_ROOT=${HALDEN_ROOT}
            -P ${OUTPUT_CASES}/expect_kept.cmake)
  set_tests_properties(hldhost.hostile.${NAME} PROPERTIES TIMEOUT 60)
endfunction()

set(output_polygon_scene ${HALDEN_ROOT}/examples/polygon.json --plugins ${HOSTILE_PLUGINS})

# Standard output that takes nothing: the JSON is not there, so the run has failed.
add_output_case(output_stdout_full EXIT 1 MESSAGE "hldhost: cannot write standard output: No space left on device"
  SHELL "exec \"$@\" >/dev/full" ARGS eval ${output_polygon_scene})

# A reader of standard output that goes away before the JSON comes: the run fails as any other does, and its OBJ is
# not put in place. The reader (true) is long gone when hldhost starts.
add_output_case(output_stdout_reader_gone EXIT 0 MESSAGE "hldhost: cannot write standard output: Broken pipe\nexit 1\n"
  SHELL "(sleep 1 && \"$@\" && echo 'exit 0' >&2 || echo \"exit $?\" >&2) | true"
  KEEP ${OUTPUT_FILES}/reader_gone/kept.obj ARGS eval ${output_polygon_scene} --out ${OUTPUT_FILES}/reader_gone/kept.obj)

foreach(format obj json)
  # A file the disk has no room for (here a limit on file size, which fails the same writes): the run fails, and
  # what the path held before is still there.
  add_output_case(output_${format}_file_too_large EXIT 1
    MESSAGE "hldhost: cannot write [^\n]*kept.${format}: File too large"
    SHELL "trap '' XFSZ && ulimit -f 0 && exec \"$@\"" KEEP ${OUTPUT_FILES}/${format}_too_large/kept.${format}
    ARGS eval ${output_polygon_scene} --out ${OUTPUT_FILES}/${format}_too_large/kept.${format})
  # A scene that fails after its evaluation writes nothing over what the path held.
  add_output_case(output_${format}_failed_scene EXIT 1 MESSAGE "hldhost: step 2: set: no object named \"nothing\""
    SHELL "exec \"$@\"" KEEP ${OUTPUT_FILES}/${format}_failed_scene/kept.${format}
    ARGS eval ${OUTPUT_CASES}/fails_after_evaluation.json
         --out ${OUTPUT_FILES}/${format}_failed_scene/kept.${format})
endforeach()

# A directory that is not there: refused before any library is loaded.
add_hostile_case(output_missing_directory EXIT 1
  MESSAGE "^hldhost: cannot write /nonexistent/scene.obj: No such file or directory\n$"
  ARGS eval ${output_polygon_scene} --out /nonexistent/scene.obj)

# A line break in a name would make lines of its own in the OBJ, and a backslash at its end would join the next line
# to the name's; each comes out as '_'.
string(CONCAT output_expression "--- [^\n]*\n# [^\n]*\n"
  "o roof_v 9 9 9_f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
  "o eave_\nv 0 0 0\nv 0 0 1\nl 4 5\n")
add_obj_test(output_names ${OUTPUT_CASES}/names.json "${output_expression}")

# Points that overflow: in the deformed copy (null in the JSON) and only once placed in world space (the OBJ alone).
# Each object is named once on standard error, the run succeeds, and the OBJ has 0 where a number could not be.
string(CONCAT output_expression
  "\"points\":\\[\\[null,0.0,0.0\\],\\[1e\\+308,1.0,0.0\\].*\n"
  "hldhost: step 1: object \"roof\" has non-finite points\n"
  "hldhost: step 1: object \"far\" has non-finite points\n+"
  "--- [^\n]*\n# [^\n]*\no roof.deformed\nv 0 0 0\nv 1e\\+308 1 0\n.*"
  "o far\nv 0 0 0\nv 0 1 0\nv 0 0 1\nf 4 5 6\no near\n")
add_obj_test(output_non_finite ${OUTPUT_CASES}/non_finite.json "${output_expression}")

# --no-geometry: counts in place of the arrays, and the check still sees the geometry.
string(REPLACE ";" "$<SEMICOLON>" output_arguments
  "eval;${HALDEN_ROOT}/examples/patchloft/saddle.json;--plugins;${HOSTILE_PLUGINS};--no-geometry")
add_test(NAME hldhost.output.no_geometry
  COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost> -DARGUMENTS=${output_arguments} -DEXPECT_EXIT=0
          -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
set_tests_properties(hldhost.output.no_geometry PROPERTIES
  PASS_REGULAR_EXPRESSION "\"geometry\":{\"type\":\"polygon\",\"pointCount\":25,\"polygonCount\":16,\"uvwCount\":16}}"
  FAIL_REGULAR_EXPRESSION "\"points\":\\[")
add_test(NAME hldhost.output.no_geometry.check
  COMMAND hldhost eval ${HALDEN_ROOT}/examples/patchloft/saddle.json --plugins ${HOSTILE_PLUGINS} --no-geometry --check)

# An output file takes one scene: with several, the command line is a usage error and nothing runs.
add_hostile_case(eval.out_several_scenes EXIT 2 MESSAGE "usage: hldhost info .*several scenes run one after the other, each as if alone. --out takes one scene"
  ARGS eval ${HALDEN_ROOT}/examples/polygon.json ${HALDEN_ROOT}/examples/spline.json --plugins ${HOSTILE_PLUGINS}
  --out ${OUTPUT_FILES}/several.obj)
