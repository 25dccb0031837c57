# Runs SAVE with `hldhost eval --check` from a copy in WORK, where it saves DOCUMENT beside it, then works on that file:
# with ZERO_SIZES the document's sizes 1000 and 1001 become 0.0, which no edit through the plug-in can store, and LOAD
# is run on it with --check; with DUMP the file is listed with `hldhost dump`. What the last run wrote is printed for
# PASS_REGULAR_EXPRESSION.
#   cmake -DHLDHOST=... -DPLUGINS=... -DWORK=... -DSAVE=scene.json -DDOCUMENT=name.doc
#         [-DZERO_SIZES=ON -DLOAD=scene.json] [-DDUMP=ON] -P saved_document.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAVE} ${LOAD} DESTINATION ${WORK})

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
set(document ${WORK}/${DOCUMENT})

if(ZERO_SIZES)
  # A container entry is its Int32 id, a kind byte (0x13 for a float) and the little-endian double: 200.0 here.
  file(READ ${document} hex HEX)
  foreach(id e8030000 e9030000)
    string(FIND "${hex}" "${id}130000000000006940" at)
    math(EXPR odd "${at} % 2")
    if(at EQUAL -1 OR odd)
      message(FATAL_ERROR "${DOCUMENT} holds no size 200.0 under ${id}")
    endif()
    math(EXPR seek "${at} / 2 + 5")
    execute_process(COMMAND sh -c "printf '\\000\\000\\000\\000\\000\\000\\000\\000' | dd of='${document}' bs=1 seek=${seek} conv=notrunc"
                    RESULT_VARIABLE zeroed ERROR_QUIET)
    if(NOT zeroed EQUAL 0)
      message(FATAL_ERROR "cannot write ${DOCUMENT}")
    endif()
  endforeach()
  get_filename_component(load ${LOAD} NAME)
  run(${load} eval ${WORK}/${load} --plugins ${PLUGINS} --check)
endif()

if(DUMP)
  run(${DOCUMENT} dump ${document})
endif()
