# hldhost eval on the dialog probe: command steps whose user is scripted, each run checked against its record.
function(add_dialog_run_test NAME SCENE EXPRESSION)
  string(REPLACE ";" "$<SEMICOLON>" arguments "eval;${SCENE};--plugins;${CMAKE_BINARY_DIR}/plugins")
  add_test(NAME hldhost.dialogs.${NAME}
    COMMAND ${CMAKE_COMMAND} -DCOMMAND=$<TARGET_FILE:hldhost> -DARGUMENTS=${arguments} -DEXPECT_EXIT=0
            -P ${HALDEN_ROOT}/cmake/expect_output.cmake)
  set_tests_properties(hldhost.dialogs.${NAME} PROPERTIES PASS_REGULAR_EXPRESSION "${EXPRESSION}")
endfunction()

set(list_entries [=[ \[\\"First\\" 1\] \[\\"Second\\" 2\] \[\\"Third\\" 3\]]=])
set(keep_unset [=[element 2 #1003 \\"Keep\\" flags 0 = vint valu=0 frmt=flng mini=0 maxi=1 step=0 tris=0]=])
set(entry_unset [=[ = vint valu=1 frmt=flng mini=1 maxi=3 step=1 tris=0]=])
set(opened [=["messages":\["user area for #1005 flags 0: attached","bINI -> 1","bVIN -> 1",]=])
set(tally [=["    element 7 #1005 \\"\\" flags 0",]=])
# The tally area opens with its background; a click counts one input and draws a bar of 10 over it.
string(CONCAT tally_drawn [=["areas":\["#1005 bINI -> 1","#1005 bCAS -> 1","#1005 bISI -> 1","#1005 bVIN -> 1",]=]
  [=["#1005 pen colour 1000","#1005 fill 0 0 59 11","#1005 bDRA -> 1","#1005 pen colour 1000","#1005 fill 0 0 59 11",]=]
  [=["#1005 pen colour 1001","#1005 fill 0 0 9 11","#1005 bDRA -> 1","#1005 bIPN -> 1"\]]=])
# 5, the check box and the second entry, a click in the tally area, two timer ticks (each shows its count in the
# label), OK: the dialog takes the values, closes with true and shows them with the inputs counted in a box (48: OK
# and the exclamation icon). 12 and OK: the field gets the focus, the range error (between or
# equal, 0 to 10, as whole numbers) is shown once and the dialog stays open; cancel then closes it with false. The
# close box closes it with false; a dialog the script leaves nothing for is destroyed.
add_dialog_run_test(count ${HALDEN_ROOT}/examples/dialogs/count_dialog.json
  "{\"step\":1,\"command\":{\"id\":1,\"object\":\"probe\"},\"dialogs\":\\[{\"type\":10,\"title\":\"Probe\",\"tree\":\\[\"window \\\\\"Probe\\\\\" closed modal focus -1 timer 500\",\"  group #1000 flags 63 columns 2 rows 0 \\\\\"Values\\\\\"\",\"    element 3 #1001 \\\\\"Count\\\\\" flags 8 = bTIC bTIC=\\\\\"Count \\(2 ticks\\)\\\\\" tris=0 valu=0\",\"    element 7 #1002 \\\\\"\\\\\" flags 0 = typed 5\",\"    element 2 #1003 \\\\\"Keep\\\\\" flags 0 = typed 1\",\"    element 9 #1004 \\\\\"\\\\\" flags 0${list_entries} = typed 2\",${tally}\"  element 19 #0 \\\\\"\\\\\" flags 3\"\\],${opened}\"bACT 1002 -> 1\",\"bACT 1003 -> 1\",\"bACT 1004 -> 1\",\"10020 -> 1\",\"10020 -> 1\",\"askc -> 0\",\"dsty -> 0\",\"bACT 1 -> 1\"\\],\"timers\":\\[\\[\"#1001 bTIC bTIC=\\\\\"Count \\(1 ticks\\)\\\\\" tris=0 valu=0\"\\],\\[\"#1001 bTIC bTIC=\\\\\"Count \\(2 ticks\\)\\\\\" tris=0 valu=0\"\\]\\],\"result\":true}\\],\"boxes\":\\[{\"text\":\"count 5, keep on, entry 2, inputs 1\",\"type\":48,\"answer\":1}\\],${tally_drawn},\"messages\":\\[{\"object\":\"probe\",\"type\":16,\"answer\":true},{\"object\":\"probe\",\"type\":18,\"answer\":true}\\]},
{\"step\":2,[^\n]*\"tree\":\\[\"window \\\\\"Probe\\\\\" closed modal focus 1002 timer 500\",[^\n]*\"    element 7 #1002 \\\\\"\\\\\" flags 0 = typed 12\",\"    ${keep_unset}\",[^\n]*${opened}\"bACT 1002 -> 1\",\"range error 5 0 10 format 5\",\"bACT 1 -> 1\",\"askc -> 0\",\"dsty -> 0\",\"bACT 2 -> 1\"\\],\"result\":false}\\],\"areas\":[^\n]*\"type\":18,\"answer\":false}\\]},
{\"step\":3,[^\n]*${opened}\"bACT 1002 -> 1\",\"chkc -> 0\",\"dsty -> 0\"\\],\"result\":false}\\],\"areas\":[^\n]*\"type\":18,\"answer\":false}\\]},
{\"step\":4,[^\n]*\"    element 7 #1002 \\\\\"\\\\\" flags 0 = vint valu=3 frmt=flng mini=0 maxi=10 step=1 tris=0\",\"    ${keep_unset}\",\"    element 9 #1004 \\\\\"\\\\\" flags 0${list_entries}${entry_unset}\",[^\n]*${opened}\"no more actions: the window is destroyed\",\"dsty -> 0\"\\],\"result\":false}\\],\"areas\":[^\n]*\"type\":18,\"answer\":false}\\]}
\\],")
# The question (36: yes and no with the question icon) is yes only for 6; no (7), cancel (2) and no button (0) are
# false. ESC held from the third query stops the polls there; without it they give up after 100.
set(asked [=[,"boxes":\[{"text":"Keep the count\?","type":36,"answer":]=])
set(answered [=[}\],"messages":\[{"object":"probe","type":16,"answer":true},{"object":"probe","type":18,"answer":]=])
add_dialog_run_test(questions ${HALDEN_ROOT}/examples/dialogs/questions.json
  "\"step\":1,\"command\":{\"id\":2,\"object\":\"probe\"}${asked}6${answered}true}\\]},
{\"step\":2,\"command\":{\"id\":2,\"object\":\"probe\"}${asked}7${answered}false}\\]},
{\"step\":3,\"command\":{\"id\":2,\"object\":\"probe\"}${asked}2${answered}false}\\]},
{\"step\":4,\"command\":{\"id\":2,\"object\":\"probe\"}${asked}0${answered}false}\\]},
{\"step\":5,\"command\":{\"id\":3,\"object\":\"probe\"},\"queries\":3,\"messages\":\\[[^\n]*\"type\":18,\"answer\":true}\\]},
{\"step\":6,\"command\":{\"id\":3,\"object\":\"probe\"},\"queries\":100,\"messages\":\\[[^\n]*\"type\":18,\"answer\":false}\\]}
")
# What a step's script leaves unused is listed with it and dropped: the next question takes its first button (yes),
# the next polls see no ESC, the next dialog has no actions.
add_dialog_run_test(leftovers ${CMAKE_CURRENT_SOURCE_DIR}/scenes/dialog_leftovers.json
  "\"step\":1,[^\n]*\"boxes\":\\[{\"text\":\"count 5, keep off, entry 1, inputs 0\",\"type\":48,\"answer\":1}\\],\"unused answers\":1,\"unused dialog actions\":2,[^\n]*\n{\"step\":2,[^\n]*\"answer\":6}\\],[^\n]*\"type\":18,\"answer\":true}\\]},
{\"step\":3,[^\n]*\"queries\":100,[^\n]*
{\"step\":4,[^\n]*\"no more actions: the window is destroyed\"")
# The progress dialog over the probe's work of 200 steps. Let finish: its two timers show the percentage and the bar
# running, the closing job (the only job run) ends the run with OK and the bar stopped. Cancelled after two timers:
# false, the bar left as the last timer set it, and no job runs, neither then nor in the next run, which waits for
# its own work and closing job only.
string(CONCAT work_open [=["title":"Probe work","tree":\["window \\"Probe work\\" closed modal focus -1 timer 200",]=]
  [=["  group #0 flags 63 columns 2 rows 0 \\"\\"","    element 3 #1000 \\"\\" flags 8 = bTIC bTIC=\\"[0-9]+%\\" ]=]
  [=[tris=0 valu=0","    group #0 flags 56 columns 0 rows 0 \\"\\"",]=]
  [=["      element 50 #1001 \\"\\" flags 59 gui 200000265 = stat 1=]=])
set(work_rest [=[","  element 19 #0 \\"\\" flags 2"\],"messages":\["entry 19 1","bINI -> 1","bVIN -> 1",]=])
set(work_timer [=[\["#1000 bTIC bTIC=\\"[0-9]+%\\" tris=0 valu=0","#1001 stat 1=1 3=[0-9.e-]+"\]]=])
set(work_thread [=[\],"threads":\["Progress Thread"\],]=])
set(work_closed [=["jobs run":\["ClosureJob"\],"messages":[^
]*"type":18,"answer":true}\]}]=])
string(CONCAT work_runs
  [=[{"step":1,"command":{"id":4,"object":"probe"},"dialogs":\[{"type":10,]=] "${work_open}0${work_rest}"
  [=["10020 -> 1","10020 -> 1","askc -> 0","dsty -> 0"\],"timers":\[]=] "${work_timer},${work_timer}"
  [=[\],"result":true}]=] "${work_thread}${work_closed},\n"
  [=[{"step":2,"command":{"id":4,"object":"probe"},"dialogs":\[{"type":10,]=] "${work_open}1 3=[0-9.e-]+${work_rest}"
  [=["10020 -> 1","10020 -> 1","askc -> 0","dsty -> 0","bACT 2 -> 1"\],"timers":\[]=] "${work_timer},${work_timer}"
  [=[\],"result":false}]=] "${work_thread}" [=["messages":[^
]*"type":18,"answer":false}\]},]=] "\n"
  [=[{"step":3,"command":{"id":4,"object":"probe"},"dialogs":\[{"type":10,]=] "${work_open}0${work_rest}"
  [=["askc -> 0","dsty -> 0"\],"result":true}]=] "${work_thread}${work_closed}\n\\]")
add_dialog_run_test(progress ${HALDEN_ROOT}/examples/dialogs/progress.json "${work_runs}")
# A wait in a dialog that nothing closes ends after five seconds of real time; the script goes on.
add_dialog_run_test(wait_limit ${CMAKE_CURRENT_SOURCE_DIR}/scenes/dialog_wait.json
  "${opened}\"waited 5000 ms: the window is still open\",\"askc -> 0\",\"dsty -> 0\",\"bACT 2 -> 1\"\\],\"result\":false}")
