# Scenes that record over time written wrong: the document's frame range and rate, exact times of a time step, the
# clone generator's motion over time, its cache tags.
function(add_recording_case NAME MESSAGE)
  add_hostile_case(recording.${NAME} EXIT 1 MESSAGE "${MESSAGE}"
    ARGS eval ${CMAKE_CURRENT_SOURCE_DIR}/recording/${NAME}.json --plugins ${HOSTILE_PLUGINS})
endfunction()

add_recording_case(fps_zero "^hldhost: document: fps is not above 0")
add_recording_case(range_reversed "^hldhost: document: minFrame is after maxFrame")
add_recording_case(frame_fraction "^hldhost: document: frame is not a whole number from -2147483648 to 2147483647")
add_recording_case(document_unknown "^hldhost: \"document\" holds the document's \"parameters\", \"fps\"")
add_recording_case(time_zero_denominator "^hldhost: step 1: the time is a frame number .* the denominator above 0")
add_recording_case(time_three_numbers "^hldhost: step 1: the time is a frame number .* the denominator above 0")
add_recording_case(spin_not_number "^hldhost: c: clones: spin is not a number")
add_recording_case(tag_unknown_type "^hldhost: row: tags item 0 is not a cache tag: 1018625 or")
add_recording_case(tag_owned_not_bool "^hldhost: row: tags item 0 is not a cache tag")
add_recording_case(tags_not_list "^hldhost: row: tags is not a list of tags")

# A command step's file selections and scratch files written wrong (one step on the dialog probe each).
set(select "\"fileSelect\" is a list of the user's answers to the file selections: a path, or null to cancel")
add_dialog_case(select_text "{${command}, \"fileSelect\": \"anim.rvx\"}" "${select}")
add_dialog_case(select_number "{${command}, \"fileSelect\": [\"anim.rvx\", 3]}" "${select}")
set(named "is not a relative name without \".\" or \"..\" with a text")
add_dialog_case(files_list "{${command}, \"files\": [\"anim_00010.rvx\"]}"
  "\"files\" is an object of file names and the text each file holds")
add_dialog_case(files_escape "{${command}, \"files\": {\"../outside.rvx\": \"\"}}" "\"files\": \"../outside.rvx\" ${named}")
add_dialog_case(files_absolute "{${command}, \"files\": {\"/tmp/outside.rvx\": \"\"}}" "\"files\": \"/tmp/outside.rvx\" ${named}")
add_dialog_case(files_bytes "{${command}, \"files\": {\"a.rvx\": 12}}" "\"files\": \"a.rvx\" ${named}")
# A command step's values to show written wrong.
set(show "\"show\" is a list of the whole-number parameter ids whose values the step shows")
add_dialog_case(show_number "{${command}, \"show\": 1127}" "${show}")
add_dialog_case(show_text "{${command}, \"show\": [1126, \"1127\"]}" "${show}")
add_dialog_case(show_fraction "{${command}, \"show\": [1127.5]}" "${show}")
add_dialog_case(show_misplaced "{\"set\": {\"object\": \"probe\"}, \"show\": [1000]}"
  "\"answers\", \"esc\", \"dialog\", \"fileSelect\", \"files\" and \"show\" go with a {\"command\": ...} step")
