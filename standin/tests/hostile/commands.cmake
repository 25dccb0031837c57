# A command step naming an id no library registered as a command.
add_hostile_case(command_not_registered EXIT 1
  MESSAGE "^hldhost: [^\n]*step 1: no command 1040002 is registered\n"
  ARGS eval ${CMAKE_CURRENT_SOURCE_DIR}/commands/unregistered.json --plugins ${HOSTILE_PLUGINS})
