# The content browser's folder, from the command line or the scene: one that is not there, a file, a path that is no
# path. Each is refused before any library is loaded.
set(BROWSER_CASES ${CMAKE_CURRENT_SOURCE_DIR}/contentbrowser)

add_hostile_case(browser.option_missing EXIT 1 MESSAGE "^hldhost: browser .*/contentbrowser/nowhere: no such folder"
  ARGS eval ${HALDEN_ROOT}/examples/polygon.json --plugins ${HOSTILE_PLUGINS} --browser ${BROWSER_CASES}/nowhere)
add_hostile_case(browser.option_file EXIT 1 MESSAGE "^hldhost: browser .*/browser_missing.json: not a folder"
  ARGS eval ${HALDEN_ROOT}/examples/polygon.json --plugins ${HOSTILE_PLUGINS}
       --browser ${BROWSER_CASES}/browser_missing.json)
add_hostile_case(browser.scene_missing EXIT 1 MESSAGE "^hldhost: browser .*/contentbrowser/nowhere: no such folder"
  ARGS eval ${BROWSER_CASES}/browser_missing.json --plugins ${HOSTILE_PLUGINS})
add_hostile_case(browser.scene_number EXIT 1
  MESSAGE "^hldhost: .*/browser_number.json: \"browser\" is the path of a folder"
  ARGS eval ${BROWSER_CASES}/browser_number.json --plugins ${HOSTILE_PLUGINS})
# The command line wins over the scene: the scene's missing folder is never looked at.
add_hostile_case(browser.option_over_scene EXIT 1 MESSAGE "^hldhost: browser .*/browser_number.json: not a folder"
  ARGS eval ${BROWSER_CASES}/browser_missing.json --plugins ${HOSTILE_PLUGINS}
       --browser ${BROWSER_CASES}/browser_number.json)
# A sub-table to withhold that the library does not have.
add_hostile_case(browser.withheld_unknown EXIT 1
  MESSAGE "^hldhost: .*/withheld_unknown.json: \"browserWithheld\" is a list of \"globals\", "
  ARGS eval ${BROWSER_CASES}/withheld_unknown.json --plugins ${HOSTILE_PLUGINS})
