# Lays the library out in WORK with its resources but without the image MISSING, then runs `hldhost info` on it and
# prints what it wrote (for PASS_REGULAR_EXPRESSION).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/hld_reverix)
file(COPY ${LIBRARY} DESTINATION ${WORK}/hld_reverix)
file(COPY ${RESOURCES}/ DESTINATION ${WORK}/hld_reverix/res PATTERN ${MISSING} EXCLUDE)
get_filename_component(name ${LIBRARY} NAME)
execute_process(COMMAND ${HLDHOST} info ${WORK}/hld_reverix/${name} OUTPUT_VARIABLE out ERROR_VARIABLE err
                RESULT_VARIABLE code)
message("${out}${err}exit ${code}")
