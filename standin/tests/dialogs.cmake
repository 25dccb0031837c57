# hldhost eval --check on the dialog probe: command steps whose user is scripted, each run checked against the records
# its scene expects.
#
# The dialog examples: a modal dialog with its values, range check, user area, timers and close box; the yes/no
# question and the ESC polls; the progress dialog over the probe's work of four quarters, whose timers read 25% and
# 50% as the work passes them, let finish (its closing job ends the run with OK), cancelled, and waited for.
foreach(scene IN ITEMS count_dialog questions progress)
  add_halden_scene_test(hldhost.dialogs.${scene} ${HALDEN_ROOT}/examples/dialogs/${scene}.json)
endforeach()
# What a step's script leaves unused is listed with it and dropped; a wait in a dialog that nothing closes ends after
# five seconds of real time and the script goes on.
add_halden_scene_test(hldhost.dialogs.leftovers scenes/dialog_leftovers.json)
add_halden_scene_test(hldhost.dialogs.wait_limit scenes/dialog_wait.json)
# Scripts the host would not run are refused with the action named: a press or a value typed into an element the
# dialog does not have (OK on the progress dialog, whose only button is cancel), and a key no action record knows.
foreach(scene IN ITEMS press_unknown press_ok_of_progress set_unknown set_key click_key action_key)
  add_halden_scene_test(hldhost.dialogs.refused.${scene} scenes/dialog_refused_${scene}.json)
endforeach()

# hldhost eval on a probe scene whose record is matched by EXPRESSION (the host services beside the dialogs).
function(add_dialog_run_test NAME SCENE EXPRESSION)
  string(REPLACE ";" "$<SEMICOLON>" arguments "eval;${SCENE};--plugins;${CMAKE_BINARY_DIR}/plugins")
  add_test(NAME hldhost.dialogs.${NAME}
    COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost> -DARGUMENTS=${arguments} -DEXPECT_EXIT=0
            -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
  set_tests_properties(hldhost.dialogs.${NAME} PROPERTIES PASS_REGULAR_EXPRESSION "${EXPRESSION}")
endfunction()
