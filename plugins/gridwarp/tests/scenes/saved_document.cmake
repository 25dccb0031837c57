# Runs SAVE with `hldhost eval --check` from a copy in WORK, where it saves DOCUMENT beside it, then lists the file
# with `hldhost dump`. What the runs wrote is printed for PASS_REGULAR_EXPRESSION.
#   cmake -DHLDHOST=... -DPLUGINS=... -DWORK=... -DSAVE=scene.json -DDOCUMENT=name.doc -P saved_document.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAVE} DESTINATION ${WORK})

function(run NAME)
  execute_process(COMMAND ${HLDHOST} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  message("${NAME}:\n${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${NAME}: exit ${code}")
  endif()
  if(err MATCHES "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|leaked")
    message(FATAL_ERROR "${NAME}: a sanitizer report or a leak")
  endif()
endfunction()

get_filename_component(save ${SAVE} NAME)
run(${save} eval ${WORK}/${save} --plugins ${PLUGINS} --check)
run(${DOCUMENT} dump ${WORK}/${DOCUMENT})
