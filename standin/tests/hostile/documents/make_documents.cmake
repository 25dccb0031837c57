# Makes the document files the hostile cases load, in WORK beside copies of the cases' scenes: good.doc and
# refusing.doc (a plug-in whose Read answers false) saved by hldhost, truncated.doc cut short in its objects, and
# corrupt.doc with bytes of no record kind where its first container starts, trailing.doc with 9 bytes (an Int64
# record) after its last object.
#   cmake -DHLDHOST=... -DPLUGINS=... -DSCENES=... -DWORK=... -P make_documents.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB scenes ${SCENES}/*.json)
file(COPY ${scenes} DESTINATION ${WORK})
execute_process(COMMAND ${HLDHOST} eval ${WORK}/make_documents.json --plugins ${PLUGINS} --no-geometry
                ERROR_VARIABLE err RESULT_VARIABLE code OUTPUT_QUIET WORKING_DIRECTORY ${WORK})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "make_documents.json: exit ${code}\n${err}")
endif()
file(SIZE ${WORK}/good.doc size)
math(EXPR half "${size} / 2")
execute_process(COMMAND head -c ${half} ${WORK}/good.doc OUTPUT_FILE ${WORK}/truncated.doc RESULT_VARIABLE cut)
file(COPY_FILE ${WORK}/good.doc ${WORK}/corrupt.doc)
# The 12-byte header and the version record (a kind byte and an Int32) come first.
execute_process(COMMAND sh -c "printf '\\377\\377\\377\\377' | dd of='${WORK}/corrupt.doc' bs=1 seek=17 conv=notrunc"
                RESULT_VARIABLE spoilt ERROR_QUIET)
file(COPY_FILE ${WORK}/good.doc ${WORK}/trailing.doc)
execute_process(COMMAND sh -c "printf '\\021\\001\\002\\003\\004\\005\\006\\007\\010' >> '${WORK}/trailing.doc'"
                RESULT_VARIABLE appended)
if(NOT cut EQUAL 0 OR NOT spoilt EQUAL 0 OR NOT appended EQUAL 0)
  message(FATAL_ERROR "cannot make truncated.doc, corrupt.doc or trailing.doc")
endif()
