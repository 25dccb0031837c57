# Runs COMMAND with ARGUMENTS, prints what it wrote (for PASS_REGULAR_EXPRESSION) and fails unless it exited with
# EXPECT_EXIT.
execute_process(COMMAND ${COMMAND} ${ARGUMENTS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
message("${out}${err}")
if(NOT code EQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit ${code}, expected ${EXPECT_EXIT}")
endif()
