# The scene reader's cases: scenes written wrong (scenes/), scenes nested too deep (written below into the build
# tree), and a seeded run of mutated example scenes (mutation/).

# A scene hldhost must refuse with exit 1 and a message matching MESSAGE.
function(add_scene_case NAME SCENE MESSAGE)
  get_filename_component(scene ${SCENE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/scenes)
  add_hostile_case(scene.${NAME} EXIT 1 MESSAGE "${MESSAGE}" ARGS eval ${scene} --plugins ${HOSTILE_PLUGINS})
endfunction()

set(range "is not a whole number from -2147483648 to 2147483647")

# Fields of the wrong kind.
add_scene_case(plugins_not_names plugins_not_names.json "hldhost: \"plugins\" is a list of library names")
add_scene_case(steps_not_list steps_not_list.json "hldhost: \"steps\" is a list of steps")
add_scene_case(set_not_object set_not_object.json "hldhost: step 2: a set step names an object")
add_scene_case(set_object_not_name set_object_not_name.json "hldhost: step 1: a set step names an object")
add_scene_case(closed_not_bool closed_not_bool.json "hldhost: outline: closed is not true or false")
add_scene_case(points_number points_number.json "hldhost: roof: points is not a list of points")
add_scene_case(points_null points_null.json "hldhost: outline: points is not a list of points")
add_scene_case(polygons_not_list polygons_not_list.json "hldhost: roof: polygons is not a list of polygons")
add_scene_case(parameters_not_object parameters_not_object.json
  "hldhost: group: parameters is not an object of parameter ids and values")
add_scene_case(link_to_nothing link_to_nothing.json "hldhost: group: parameter 1004 links to no object named .nowhere.")
# Numbers out of an Int32's range, and a plain number for a parameter the plug-in keeps as an Int32.
add_scene_case(int_out_of_range int_out_of_range.json "hldhost: group: parameter 1002: 4294967298 ${range}")
add_scene_case(type_out_of_range type_out_of_range.json "hldhost: ghost: type 2147483648 ${range}")
add_scene_case(cells_not_whole cells_not_whole.json "hldhost: patch: parameter 1000 holds an Int32: 2.5 ${range}")
add_scene_case(withheld_libraries_not_ids withheld_libraries_not_ids.json
  "hldhost: .*/withheld_libraries_not_ids.json: \"withheldLibraries\" is a list of library ids")
# Clone generators: their settings, their effectors by name, and what is only theirs or only an effector's.
add_scene_case(cloner_count_negative cloner_count_negative.json
  "hldhost: row: clones: count is a whole number from 0 to 6600000")
# One clone past the most a generator makes, refused before anything is laid out; put there by a set step, the pass
# that meets it fails the run, naming the generator.
add_scene_case(cloner_count_over_limit cloner_count_over_limit.json
  "hldhost: row: clones: count is a whole number from 0 to 6600000")
add_scene_case(cloner_count_set_over_limit cloner_count_set_over_limit.json
  "hldhost: step 3: clone generator .row. made no clones: its count 6600001 is not from 0 to 6600000")
# The most clones a generator makes, with memory too short for them: the run fails, naming the generator, rather than
# list it without clones. The sanitizers cannot start under a limit on address space, so under them the cap is one on
# the size of a single allocation, which the clones' matrices (96 bytes each) pass at once.
if(CMAKE_CXX_FLAGS MATCHES "sanitize=address")
  set(memory_cap "ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=64\" exec \"$@\"")
else()
  set(memory_cap "ulimit -v 1048576 && exec \"$@\"")
endif()
add_hostile_case(scene.cloner_memory_short EXIT 1 SHELL "${memory_cap}"
  MESSAGE "hldhost: step 1: clone generator .row. made no clones: out of memory for "
  ARGS eval ${CMAKE_CURRENT_SOURCE_DIR}/scenes/cloner_memory_short.json --plugins ${HOSTILE_PLUGINS})
add_scene_case(cloner_unknown_effector cloner_unknown_effector.json
  "hldhost: row: effector .nowhere. is no object of the scene")
add_scene_case(cloner_colour_not_vector cloner_colour_not_vector.json "hldhost: row: clones: colours item 1 is not three numbers")
add_scene_case(effectors_on_null effectors_on_null.json
  "hldhost: group: clones and effectors are for clone generators .type .cloner..")
add_scene_case(strength_not_effector strength_not_effector.json "hldhost: group: strength is a number, for effectors")
add_scene_case(time_not_frame time_not_frame.json
  "hldhost: step 2: the time is a frame number from -2147483648 to 2147483647")
# A plain whole number is stored as the Int32 the plug-in keeps there, on building and in a set step.
add_halden_scene_test(hldhost.hostile.scene.cells_plain_numbers scenes/cells_plain_numbers.json)
# The same library named twice, by name and by path.
add_scene_case(plugin_twice plugin_twice.json "hldhost: .*/hld_testobjects.so: already loaded")
set(twice ${CMAKE_CURRENT_BINARY_DIR}/scenes/plugin_twice_by_path.json)
file(WRITE ${twice} "{\"plugins\": [\"hld_testobjects\", \"${HOSTILE_PLUGINS}/hld_testobjects/hld_testobjects.so\"]}\n")
add_scene_case(plugin_twice_by_path ${twice} "hldhost: .*/hld_testobjects.so: already loaded")
# A directory where the scene file should be.
add_scene_case(directory ${CMAKE_CURRENT_SOURCE_DIR}/scenes "hldhost: cannot read .*/scenes: it is a directory")

# Objects nested DEPTH levels deep, each the only child of the one before; the deepest is a triangle. With
# EXPECT, the scene expects the triangle alone in its evaluation.
function(write_nested_scene FILE DEPTH)
  cmake_parse_arguments(PARSE_ARGV 2 nested "EXPECT" "" "")
  set(open "")
  set(close "")
  math(EXPR last "${DEPTH} - 1")
  foreach(level RANGE 1 ${last})
    string(APPEND open "{\"name\": \"level ${level}\", \"type\": \"null\", \"children\": [\n")
    string(APPEND close "]}")
  endforeach()
  set(expect "")
  if(nested_EXPECT)
    set(expect ",\n \"expect\": [{\"step\": 1, \"objects\": [\"level ${DEPTH}\"]}]")
  endif()
  file(WRITE ${FILE} "{\"objects\": [\n${open}{\"name\": \"level ${DEPTH}\", \"type\": \"polygon\", "
                     "\"points\": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], \"polygons\": [[0, 1, 2]]}${close}]${expect}}\n")
endfunction()
# The deepest nesting the reader takes, and one level more.
write_nested_scene(${CMAKE_CURRENT_BINARY_DIR}/scenes/nested_100.json 100 EXPECT)
add_halden_scene_test(hldhost.hostile.scene.nested_100 ${CMAKE_CURRENT_BINARY_DIR}/scenes/nested_100.json)
write_nested_scene(${CMAKE_CURRENT_BINARY_DIR}/scenes/nested_101.json 101)
add_scene_case(nested_101 ${CMAKE_CURRENT_BINARY_DIR}/scenes/nested_101.json
  "hldhost: level 101: objects nest at most 100 levels deep")
# 100,000 levels: refused from the text, before anything recurses that deep. The names repeat, which the reader
# would refuse too, but only once it had the scene parsed.
string(REPEAT "{\"name\": \"level\", \"type\": \"null\", \"children\": [" 100000 open)
string(REPEAT "]}" 100000 close)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scenes/nested_100000.json "{\"objects\": [${open}${close}]}\n")
add_scene_case(nested_100000 ${CMAKE_CURRENT_BINARY_DIR}/scenes/nested_100000.json
  "hldhost: .*nested_100000.json: line 1: arrays and objects nest deeper than 256 levels")

add_subdirectory(mutation)

# A value for a parameter the plug-in declared a kind for (Refinewarp's description resource declares 10000 an Int32,
# Reverix's 1118 a file name; Spherecam's Init stores a Float at 1001) that cannot be that kind: refused with the
# object and the parameter named, in the scene's objects and effects and in a set step. Each case is written into the
# build tree from the table.
set(quad "{\"name\": \"plane\", \"type\": \"polygon\", \"points\": [[0, 0, 0], [1, 0, 0], [1, 0, 1], [0, 0, 1]], \"polygons\": [[0, 1, 2, 3]]")
set(refine_scene "{\"plugins\": [{\"name\": \"hld_refinewarp\", \"api\": 14000}], \"objects\": [${quad}, \"children\": [{\"name\": \"refine\", \"type\": 1028435, \"parameters\": {\"10000\": @VALUE@}}]}]}")
set(lens_scene "{\"plugins\": [{\"name\": \"hld_spherecam\", \"api\": 15000}], \"effects\": [{\"name\": \"lens\", \"type\": 1036331, \"parameters\": {\"1001\": @VALUE@}}]}")
set(set_scene "{\"plugins\": [{\"name\": \"hld_refinewarp\", \"api\": 14000}], \"objects\": [${quad}, \"children\": [{\"name\": \"refine\", \"type\": 1028435}]}], \"steps\": [\"evaluate\", {\"set\": {\"object\": \"refine\", \"parameters\": {\"10000\": @VALUE@}}}]}")
set(cache_scene "{\"plugins\": [\"hld_reverix\"], \"objects\": [{\"name\": \"cache\", \"type\": 1055250, \"parameters\": {\"1118\": @VALUE@}}]}")
function(add_kind_case NAME TEMPLATE VALUE MESSAGE)
  string(REPLACE "@VALUE@" "${VALUE}" text "${${TEMPLATE}}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scenes/kind_${NAME}.json "${text}\n")
  add_hostile_case(scene.kind.${NAME} EXIT 1 MESSAGE "${MESSAGE}"
    ARGS eval ${CMAKE_CURRENT_BINARY_DIR}/scenes/kind_${NAME}.json --plugins ${HOSTILE_PLUGINS})
endfunction()
add_kind_case(int32_fraction refine_scene "2.5" "hldhost: refine: parameter 10000 holds an Int32: 2.5 ${range}")
add_kind_case(int32_int_fraction refine_scene "{\"int\": 2.5}"
  "hldhost: refine: parameter 10000 holds an Int32: {\"int\":2.5} ${range}")
add_kind_case(int32_text refine_scene "\"two\"" "hldhost: refine: parameter 10000 holds an Int32: \"two\" is not one")
add_kind_case(int32_vector refine_scene "[2, 0, 0]" "hldhost: refine: parameter 10000 holds an Int32: \\[2,0,0\\] is not one")
add_kind_case(int32_link refine_scene "{\"link\": \"plane\"}"
  "hldhost: refine: parameter 10000 holds an Int32: {\"link\":\"plane\"} is not one")
add_kind_case(float_text lens_scene "\"wide\"" "hldhost: lens: parameter 1001 holds a Float: \"wide\" is not one")
add_kind_case(float_bool lens_scene "true" "hldhost: lens: parameter 1001 holds a Float: true is not one")
add_kind_case(float_vector lens_scene "[10, 0, 0]" "hldhost: lens: parameter 1001 holds a Float: \\[10,0,0\\] is not one")
add_kind_case(float_int_out_of_range lens_scene "{\"int\": 4294967296}"
  "hldhost: lens: parameter 1001 holds a Float: {\"int\":4294967296} ${range}")
add_kind_case(filename_number cache_scene "5" "hldhost: cache: parameter 1118 holds a file name: 5 is not one")
add_kind_case(filename_link cache_scene "{\"link\": \"cache\"}"
  "hldhost: cache: parameter 1118 holds a file name: {\"link\":\"cache\"} is not one")
add_kind_case(set_fraction set_scene "1.5" "hldhost: step 2: refine: parameter 10000 holds an Int32: 1.5 ${range}")
add_kind_case(set_text set_scene "\"2\"" "hldhost: step 2: refine: parameter 10000 holds an Int32: \"2\" is not one")

# Records whose keys the reader knows completely refuse any other, naming it and where it stands: a matrix (an
# object's, a set step's, the camera's) and a draw step.
function(add_record_case NAME TEXT MESSAGE)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scenes/record_${NAME}.json "${TEXT}\n")
  add_hostile_case(scene.record.${NAME} EXIT 1 MESSAGE "${MESSAGE}"
    ARGS eval ${CMAKE_CURRENT_BINARY_DIR}/scenes/record_${NAME}.json --plugins ${HOSTILE_PLUGINS})
endfunction()
add_record_case(camera_nested "{\"camera\": {\"matrix\": {\"offset\": [0, 1, 0]}}}"
  "hldhost: camera: a matrix has no \"matrix\"; it takes offset, v1, v2 and v3")
add_record_case(camera_mistyped "{\"camera\": {\"ofset\": [0, 1, 0]}}" "hldhost: camera: a matrix has no \"ofset\"")
add_record_case(object_mistyped "{\"objects\": [{\"name\": \"box\", \"type\": \"null\", \"matrix\": {\"v4\": [1, 0, 0]}}]}"
  "hldhost: box: a matrix has no \"v4\"")
add_record_case(set_mistyped "{\"objects\": [{\"name\": \"box\", \"type\": \"null\"}], \"steps\": [{\"set\": {\"object\": \"box\", \"matrix\": {\"ofset\": [1, 0, 0]}}}]}"
  "hldhost: step 1: box: a matrix has no \"ofset\"")
add_record_case(draw_mistyped "{\"plugins\": [{\"name\": \"hld_refinewarp\", \"api\": 14000}], \"objects\": [${quad}, \"children\": [{\"name\": \"refine\", \"type\": 1028435}]}], \"steps\": [\"evaluate\", {\"draw\": {\"object\": \"refine\", \"veiw\": \"top\"}}]}"
  "hldhost: step 2: refine: a draw step has no \"veiw\"; it takes object, passes, view and highlight")
