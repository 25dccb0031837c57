# Runs COMMAND with ARGUMENTS and fails unless it exited with EXPECT_EXIT and its standard error matches
# EXPECT_MESSAGE (a regular expression). A sanitizer report, a leak or an empty standard error fails the case even
# when the exit code is the expected one.
execute_process(COMMAND ${COMMAND} ${ARGUMENTS} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code
                TIMEOUT ${TIMEOUT})
message("${err}")
if(NOT code STREQUAL EXPECT_EXIT)
  message(FATAL_ERROR "exit ${code}, expected ${EXPECT_EXIT}")
endif()
if(err STREQUAL "" AND NOT EXPECT_EXIT EQUAL 0)
  message(FATAL_ERROR "nothing on standard error")
endif()
if(NOT err MATCHES "${EXPECT_MESSAGE}")
  message(FATAL_ERROR "standard error does not match: ${EXPECT_MESSAGE}")
endif()
if(err MATCHES "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|leaked")
  message(FATAL_ERROR "a sanitizer report or a leak")
endif()
