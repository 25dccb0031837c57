# Command steps whose scripted user is written wrong: each is refused before the command is sent, with the step's
# number and what the field should hold. Each scene is one step on the dialog probe, written into the build tree.
function(add_dialog_case NAME STEP MESSAGE)
  set(scene ${CMAKE_CURRENT_BINARY_DIR}/dialogs/${NAME}.json)
  file(WRITE ${scene}
    "{\"plugins\": [\"hld_testdialogs\"], \"objects\": [{\"name\": \"probe\", \"type\": 1000206}],\n"
    " \"steps\": [${STEP}]}\n")
  add_hostile_case(dialog.${NAME} EXIT 1 MESSAGE "hldhost: step 1: ${MESSAGE}"
    ARGS eval ${scene} --plugins ${HOSTILE_PLUGINS})
endfunction()

set(command [=["command": {"object": "probe", "id": 1}]=])
set(answers "\"answers\" is a list of whole numbers, the buttons the user presses")
add_dialog_case(answers_number "{${command}, \"answers\": 6}" "${answers}")
add_dialog_case(answers_fraction "{${command}, \"answers\": [6.5]}" "${answers}")
add_dialog_case(answers_text "{${command}, \"answers\": [\"yes\"]}" "${answers}")
set(esc "\"esc\" is the keyboard query from which ESC is held, a whole number from 1")
add_dialog_case(esc_zero "{${command}, \"esc\": 0}" "${esc}")
add_dialog_case(esc_text "{${command}, \"esc\": \"3\"}" "${esc}")
add_dialog_case(esc_huge "{${command}, \"esc\": 4294967296}" "${esc}")
add_dialog_case(dialog_object "{${command}, \"dialog\": {\"press\": 1}}"
  "\"dialog\" is a list of what the user does in the dialogs")
string(CONCAT action "is {\"set\": ...}, {\"press\": ID}, {\"timers\": N}, {\"close\": true}, {\"click\": ...} "
  "or {\"wait\": true}")
add_dialog_case(action_two "{${command}, \"dialog\": [{\"press\": 1, \"close\": true}]}" "dialog action 1 ${action}")
add_dialog_case(action_unknown "{${command}, \"dialog\": [{\"press\": 1}, {\"type\": 5}]}"
  "dialog action 2 \"type\" is no action: an action ${action}")
add_dialog_case(action_empty "{${command}, \"dialog\": [{}]}" "dialog action 1 ${action}")
string(CONCAT set "dialog action 1 \"set\" is {\"id\": ID} with one of \"int\": a whole number, \"float\": a number, "
  "\"text\": a text")
add_dialog_case(set_no_value "{${command}, \"dialog\": [{\"set\": {\"id\": 1002}}]}" "${set}")
add_dialog_case(set_two_values "{${command}, \"dialog\": [{\"set\": {\"id\": 1002, \"int\": 5, \"text\": \"5\"}}]}"
  "${set}")
add_dialog_case(set_int_fraction "{${command}, \"dialog\": [{\"set\": {\"id\": 1002, \"int\": 5.5}}]}" "${set}")
add_dialog_case(set_no_id "{${command}, \"dialog\": [{\"set\": {\"int\": 5, \"text\": \"5\"}}]}" "${set}")
add_dialog_case(press_text "{${command}, \"dialog\": [{\"press\": \"OK\"}]}"
  "dialog action 1 \"press\" is the whole-number id of a button")
set(timers "dialog action 1 \"timers\" is a whole number from 1 to 10000")
# Two thousand million timer messages would hold the run for hours.
add_dialog_case(timers_huge "{${command}, \"dialog\": [{\"timers\": 2000000000}]}" "${timers}")
add_dialog_case(timers_zero "{${command}, \"dialog\": [{\"timers\": 0}]}" "${timers}")
add_dialog_case(close_false "{${command}, \"dialog\": [{\"close\": false}]}" "dialog action 1 \"close\" is true")
set(click "dialog action 1 \"click\" is {\"id\": ID, \"x\": X, \"y\": Y}, whole numbers: the element and the point in its area")
add_dialog_case(click_no_point "{${command}, \"dialog\": [{\"click\": {\"id\": 1005}}]}" "${click}")
add_dialog_case(click_fraction "{${command}, \"dialog\": [{\"click\": {\"id\": 1005, \"x\": 1.5, \"y\": 2}}]}" "${click}")
add_dialog_case(click_extra
  "{${command}, \"dialog\": [{\"click\": {\"id\": 1005, \"x\": 1, \"y\": 2, \"button\": 1}}]}"
  "dialog action 1 \"click\" has no \"button\"")
add_dialog_case(click_list "{${command}, \"dialog\": [{\"click\": [1005, 1, 2]}]}" "${click}")
# A wait is bounded by the host; a scene gives no time of its own.
set(wait "dialog action 1 \"wait\" is true")
add_dialog_case(wait_false "{${command}, \"dialog\": [{\"wait\": false}]}" "${wait}")
add_dialog_case(wait_seconds "{${command}, \"dialog\": [{\"wait\": 5}]}" "${wait}")
add_dialog_case(wait_object "{${command}, \"dialog\": [{\"wait\": {\"seconds\": 5}}]}" "${wait}")
add_dialog_case(misplaced "{\"set\": {\"object\": \"probe\"}, \"answers\": [6]}"
  "\"answers\", \"esc\", \"dialog\", \"fileSelect\", \"files\" and \"show\" go with a {\"command\": ...} step")
add_dialog_case(misspelt "{${command}, \"answer\": [6]}"
  "a command step holds \"command\", \"answers\", \"esc\", \"dialog\", \"fileSelect\", \"files\" and \"show\", not \"answer\"")
