# Every example run as examples/README.md shows leaves the source tree as it was. In WORK, a copy of what the source
# tree SOURCE tracks, made a git repository of its own; every scene of its examples/ is run with hldhost and the
# plug-ins of this build tree, the saving scenes first, from the copy's top folder with --out into its build/ (ignored,
# as in the checkout), then from that build/ folder. A save beside the scene file inside the checkout is refused.
# Then `git status --porcelain` in the copy must be empty.
#   cmake -DHLDHOST=... -DPLUGINS=... -DSOURCE=... -DWORK=... -P examples_clean_tree.cmake

cmake_minimum_required(VERSION 3.25)

find_program(GIT git)
if(NOT GIT OR NOT EXISTS ${SOURCE}/.git)
  message("skipped: ${SOURCE} is not a git checkout, or git is missing")
  return()
endif()

set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${tree})
function(run)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGN}: exit ${code}\n${out}${err}")
  endif()
endfunction()
# What git tracks, as the working tree has it (a file removed but not yet committed is left out).
run(sh -c "git -C '${SOURCE}' ls-files -z | tar -C '${SOURCE}' --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C '${tree}' -xf -")
run(${GIT} -C ${tree} init -q)
run(${GIT} -C ${tree} add -A)
run(${GIT} -C ${tree} -c user.name=examples -c user.email=examples@localhost commit -q -m "the tracked tree")

file(GLOB_RECURSE scenes RELATIVE ${tree} ${tree}/examples/*.json)
list(SORT scenes)
set(saving)
set(others)
foreach(scene IN LISTS scenes)
  file(READ ${tree}/${scene} text)
  if(text MATCHES "\"save\"[ \t\r\n]*:")
    list(APPEND saving ${scene})
  else()
    list(APPEND others ${scene})
  endif()
endforeach()
list(LENGTH scenes count)
if(count EQUAL 0 OR NOT saving)
  message(FATAL_ERROR "only ${count} example scenes found in ${tree}/examples, or none that saves")
endif()

set(build ${tree}/build)
file(MAKE_DIRECTORY ${build}/examples)
set(failed)
function(example FOLDER)
  execute_process(COMMAND ${HLDHOST} ${ARGN} WORKING_DIRECTORY ${FOLDER}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    string(REGEX MATCH "hldhost: [^\n]*|FAILED  [^\n]*" reason "${err}\n${out}")
    set(failed ${failed} "${ARGN}: exit ${code}: ${reason}" PARENT_SCOPE)
  endif()
endfunction()
foreach(scene IN LISTS saving others)
  string(REGEX REPLACE "[.]json$" "" name ${scene})
  string(REPLACE "/" "_" name ${name})
  example(${tree} eval ${scene} --plugins ${PLUGINS} --out build/examples/${name}.obj --check)
  example(${build} eval ../${scene} --plugins ${PLUGINS} --check)
endforeach()

# From the folder of a saving scene, a save lands beside it: refused, and nothing is written.
list(GET saving 0 scene)
get_filename_component(folder ${tree}/${scene} DIRECTORY)
get_filename_component(name ${scene} NAME)
execute_process(COMMAND ${HLDHOST} eval ${name} --plugins ${PLUGINS} WORKING_DIRECTORY ${folder}
                OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 1 OR NOT err MATCHES "would be saved beside the scene in a source checkout")
  list(APPEND failed "${scene} from its own folder: exit ${code}, not refused: ${err}")
endif()

execute_process(COMMAND ${GIT} -C ${tree} status --porcelain OUTPUT_VARIABLE status RESULT_VARIABLE code)
if(failed)
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "examples that did not run as documented:\n${failed}\ngit status:\n${status}")
endif()
if(NOT code EQUAL 0 OR NOT status STREQUAL "")
  message(FATAL_ERROR "the examples changed the tree (git status --porcelain):\n${status}")
endif()
message("${count} examples run twice each, ${name} refused beside its scene: git status --porcelain is empty")
