# The demo (`cmake --workflow --preset demo`, the `demo` target): hldhost on the built plug-in libraries and the
# example scenes. What each run writes in detail goes to files under BUILD/examples (the scenes' JSON, each library's
# info, what a plug-in printed on the console); the terminal gets one line per example (what it checked and the files it
# made, relative to BUILD), the comparisons across generations and platform layers, and where to look first. The
# first example that fails stops the demo with its one-line reason.
#
#   cmake -DHLDHOST=... -DPASTEBOARD=... -DSOURCE=<source tree> -DBUILD=<build tree> -DLIBRARIES=<API@LIB,...>
#         -P demo.cmake

cmake_minimum_required(VERSION 3.25)

set(examples ${SOURCE}/examples)
set(out ${BUILD}/examples)
set(plugins ${BUILD}/plugins)
file(MAKE_DIRECTORY ${out}/info)

function(demo_say TEXT)
  message(NOTICE "${TEXT}")
endfunction()

# A path as the terminal shows it: relative to the build tree.
function(demo_shown VARIABLE PATH)
  file(RELATIVE_PATH shown ${BUILD} ${PATH})
  set(${VARIABLE} ${shown} PARENT_SCOPE)
endfunction()

# Stops the demo on LABEL with the first thing that says why: a refusal of hldhost, a failed check, or the exit.
function(demo_failed LABEL CODE TEXT)
  set(reason "exit ${CODE}")
  if("\n${TEXT}" MATCHES "\n(hldhost: [^\n]*)")
    set(reason "${CMAKE_MATCH_1}")
  elseif("\n${TEXT}" MATCHES "\nFAILED  ([^\n]*)")
    set(reason "${CMAKE_MATCH_1}")
  endif()
  message(FATAL_ERROR "${LABEL}: FAILED: ${reason}")
endfunction()

# Runs hldhost with ARGN in FOLDER, standard output into the file OUTPUT; standard error is kept beside it as
# OUTPUT.console.txt when a plug-in or the host said something there. Stops the demo when the run fails.
function(demo_hldhost LABEL FOLDER OUTPUT)
  execute_process(COMMAND ${HLDHOST} ${ARGN} WORKING_DIRECTORY ${FOLDER}
                  OUTPUT_VARIABLE text ERROR_VARIABLE console RESULT_VARIABLE code)
  file(WRITE ${OUTPUT} "${text}")
  if(NOT console STREQUAL "")
    file(WRITE ${OUTPUT}.console.txt "${console}")
  endif()
  if(NOT code EQUAL 0)
    demo_failed("${LABEL}" "${code}" "${console}\n${text}")
  endif()
endfunction()

# The files a scene's steps name (documents it saves, images it renders), as paths in FOLDER.
function(demo_step_files VARIABLE SCENE FOLDER)
  file(READ ${SCENE} text)
  set(files)
  string(JSON steps ERROR_VARIABLE none GET "${text}" steps)
  if(none STREQUAL "NOTFOUND")
    string(JSON count LENGTH "${steps}")
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(index RANGE ${last})
        string(JSON type TYPE "${steps}" ${index})
        if(type STREQUAL "OBJECT")
          string(JSON saved ERROR_VARIABLE none GET "${steps}" ${index} save)
          if(none STREQUAL "NOTFOUND")
            list(APPEND files ${FOLDER}/${saved})
          endif()
          string(JSON image ERROR_VARIABLE none GET "${steps}" ${index} render image)
          if(none STREQUAL "NOTFOUND")
            list(APPEND files ${FOLDER}/${image})
          endif()
        endif()
      endforeach()
    endif()
  endif()
  set(${VARIABLE} ${files} PARENT_SCOPE)
endfunction()

# One example: SCENE (a path) run with --check and its output file OUTPUT (an .obj or a .json), with the other hldhost
# arguments in ARGN. An OBJ run writes its JSON in a second run, into the same name ending in .json. Prints its line:
# the scene, what it checked and the files it made; every file it names must be there.
function(demo_example LABEL SCENE OUTPUT)
  get_filename_component(folder ${OUTPUT} DIRECTORY)
  get_filename_component(stem ${OUTPUT} NAME_WLE)
  file(MAKE_DIRECTORY ${folder})
  file(GLOB old_pictures ${folder}/${stem}.step*.svg)
  if(old_pictures)
    file(REMOVE ${old_pictures})
  endif()
  demo_hldhost("${LABEL}" ${folder} ${folder}/${stem}.check.txt eval ${SCENE} --plugins ${plugins} ${ARGN}
               --out ${OUTPUT} --check)
  file(READ ${folder}/${stem}.check.txt report)
  if(NOT report MATCHES "all ([0-9]+) checks passed")
    demo_failed("${LABEL}" 0 "${report}")
  endif()
  set(checked "--check passed, ${CMAKE_MATCH_1} expectations")
  set(made ${OUTPUT})
  if(OUTPUT MATCHES "[.]obj$")
    demo_hldhost("${LABEL}" ${folder} ${folder}/${stem}.json eval ${SCENE} --plugins ${plugins} ${ARGN})
    list(APPEND made ${folder}/${stem}.json)
  endif()
  file(GLOB pictures ${folder}/${stem}.step*.svg)
  demo_step_files(step_files ${SCENE} ${folder})
  list(APPEND made ${pictures} ${step_files})
  set(shown)
  foreach(file IN LISTS made)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${LABEL}: FAILED: ${file} was not made")
    endif()
    demo_shown(path ${file})
    list(APPEND shown ${path})
  endforeach()
  list(JOIN shown ", " shown)
  demo_say("${LABEL}: ${checked}; made ${shown}")
endfunction()

# Runs the scenes NAMES of examples/FOLDER through the libraries of another generation or platform layer (the hldhost
# arguments in ARGN), their OBJ files into WHERE, and says whether each is the same as the 23000 library's.
function(demo_generation LABEL FOLDER WHERE NAMES)
  file(MAKE_DIRECTORY ${WHERE})
  set(differing)
  foreach(name IN LISTS NAMES)
    demo_hldhost("${LABEL} ${name}" ${WHERE} ${WHERE}/${name}.json eval ${examples}/${FOLDER}/${name}.json ${ARGN}
                 --out ${WHERE}/${name}.obj)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WHERE}/${name}.obj ${out}/${FOLDER}/${name}.obj
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      list(APPEND differing ${name}.obj)
    endif()
  endforeach()
  demo_shown(shown ${WHERE})
  list(LENGTH NAMES count)
  if(differing)
    list(JOIN differing ", " differing)
    message(FATAL_ERROR "${LABEL}: FAILED: not the same OBJ as 23000: ${differing} (in ${shown})")
  endif()
  demo_say("${LABEL}: ${count} examples in ${shown}/, same OBJ as 23000: yes")
endfunction()

demo_say("The demo: what every run writes in detail is under ${out}")

# Each library's info (its exports, module chain, registrations, leak check) into a file of its own.
string(REPLACE "," ";" LIBRARIES "${LIBRARIES}")
set(info_files)
foreach(entry IN LISTS LIBRARIES)
  string(REPLACE "@" ";" entry "${entry}")
  list(GET entry 0 api)
  list(GET entry 1 library)
  get_filename_component(name ${library} NAME_WE)
  if(library MATCHES "/darwin/")
    set(name darwin.${name})
  endif()
  demo_hldhost("info ${name} at ${api}" ${BUILD} ${out}/info/${name}.${api}.txt info --api ${api} ${library})
  list(APPEND info_files ${name}.${api}.txt)
endforeach()
list(JOIN info_files ", " info_files)
demo_say("library info: examples/info/ ${info_files}")

demo_say("")
demo_say("The examples (each run with --check, then for its JSON):")
foreach(scene polygon spline hierarchy patchloft/flat_square patchloft/shared_curve patchloft/saddle
        patchloft/reversed_curves gridwarp/bent_grid gridwarp/resampling gridwarp/reset gridwarp/inside_only
        gridwarp/normal_limit gridwarp/warped_patch effectors/double_push effectors/push_double effectors/frames
        reverix/record reverix/playback reverix/dynamics refinewarp/sphere refinewarp/two_rounds refinewarp/moved
        refinewarp/box)
  demo_example(${scene} ${examples}/${scene}.json ${out}/${scene}.obj)
endforeach()
# A document saved by one run and loaded by the next: both in the example's folder of the build tree, where the
# document lands.
foreach(pair patchloft/saddle gridwarp/cage)
  get_filename_component(folder ${pair} DIRECTORY)
  get_filename_component(name ${pair} NAME)
  demo_example(${folder}/saved_${name} ${examples}/${folder}/saved_${name}.json ${out}/${folder}/saved_${name}.obj)
  demo_example(${folder}/loaded_${name} ${examples}/${folder}/loaded_${name}.json ${out}/${folder}/loaded_${name}.obj)
endforeach()
foreach(scene dialogs/count_dialog dialogs/questions dialogs/progress spherecam/mono spherecam/stereo
        spherecam/cube_strip sievebrowser/presets)
  demo_example(${scene} ${examples}/${scene}.json ${out}/${scene}.json)
endforeach()
# A generator of the stand-in's tests registers its fan of triangles as one n-gon with per-point and per-corner data.
demo_example(ngon_fan ${SOURCE}/standin/tests/scenes/ngon_fan.json ${out}/ngon_fan.obj --no-geometry)

demo_say("")
demo_say("Across generations and platform layers:")
foreach(generation "api22000|22000|plugins" "darwin/api20004|20004|plugins/darwin" "darwin/api17000|17000|plugins/darwin")
  string(REPLACE "|" ";" generation "${generation}")
  list(GET generation 0 folder)
  list(GET generation 1 api)
  list(GET generation 2 layer)
  demo_generation("Gridwarp at host API ${api} (${layer})" gridwarp ${out}/gridwarp/${folder}
                  "bent_grid;resampling;reset;inside_only;normal_limit;warped_patch" --plugins ${BUILD}/${layer}
                  --api ${api})
endforeach()
foreach(api 22000 21000 20004 17000)
  demo_generation("Patchloft at host API ${api} (plugins)" patchloft ${out}/patchloft/api${api}
                  "flat_square;shared_curve;saddle;reversed_curves" --plugins ${plugins} --api ${api})
endforeach()
foreach(name saddle cage)
  if(name STREQUAL saddle)
    set(folder patchloft)
  else()
    set(folder gridwarp)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${out}/${folder}/saved_${name}.obj
                          ${out}/${folder}/loaded_${name}.obj RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${folder}/loaded_${name}: FAILED: its OBJ is not the saved one's")
  endif()
  demo_say("${folder}/${name}.doc saved and loaded back, same OBJ: yes")
endforeach()

# pasteboard-bridge puts a text on the pasteboard, kept in a store in the build tree, and prints it back.
set(store ${BUILD}/pasteboard/pasteboard-bridge.store)
set(text "Grüße ✓ through the pasteboard")
execute_process(COMMAND ${CMAKE_COMMAND} -E env PASTEBOARD_BRIDGE_STORE=${store} ${PASTEBOARD} -copy "${text}"
                RESULT_VARIABLE copied)
execute_process(COMMAND ${CMAKE_COMMAND} -E env PASTEBOARD_BRIDGE_STORE=${store} ${PASTEBOARD} -paste
                OUTPUT_VARIABLE pasted RESULT_VARIABLE pasting)
string(STRIP "${pasted}" pasted)
if(NOT copied EQUAL 0 OR NOT pasting EQUAL 0 OR NOT pasted STREQUAL "${text}")
  message(FATAL_ERROR "pasteboard-bridge: FAILED: copied \"${text}\", pasted \"${pasted}\"")
endif()
demo_say("pasteboard-bridge: \"${text}\" copied and pasted back through pasteboard/pasteboard-bridge.store: yes")

demo_say("")
demo_say("Where to look first:")
demo_say("  the Spherecam panoramas of the test room: examples/spherecam/mono.png, stereo.png (the first eye in the upper half), cube_strip.png, cube_strip_directions.png")
demo_say("  the Gridwarp cage drawn over the bent grid, from the front and from the side: examples/gridwarp/bent_grid.step2.svg, bent_grid.step3.svg")
demo_say("  a Patchloft patch: examples/patchloft/saddle.obj")
