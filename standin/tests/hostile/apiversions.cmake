# The host API version on the command line and in a scene's list of libraries: a value that is not a positive whole
# number is a usage error on the command line (exit 2) and a refused scene in a file (exit 1), before anything loads.

set(API_SCENES ${CMAKE_CURRENT_SOURCE_DIR}/apiversions)
set(api_usage "usage: hldhost info \\[--api N\\]")

set(api_values zero 0 negative -1 signed +17000 spaced " 17000" trailing 17000x text abc beyond_int32 2147483648
  huge 99999999999)
list(LENGTH api_values count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET api_values ${i} name)
  list(GET api_values ${j} value)
  add_hostile_case(info.api_${name} EXIT 2 MESSAGE "${api_usage}" ARGS info --api "${value}" $<TARGET_FILE:hld_testplugin>)
  add_hostile_case(eval.api_${name} EXIT 2 MESSAGE "${api_usage}"
    ARGS eval ${API_SCENES}/object_form.json --plugins ${HOSTILE_PLUGINS} --api "${value}")
endforeach()
add_hostile_case(info.api_without_value EXIT 2 MESSAGE "${api_usage}" ARGS info $<TARGET_FILE:hld_testplugin> --api)
add_hostile_case(eval.api_without_value EXIT 2 MESSAGE "${api_usage}"
  ARGS eval ${API_SCENES}/object_form.json --plugins ${HOSTILE_PLUGINS} --api)

# A library given the table of another generation than its own: its floor check refuses it, and nothing is kept.
add_hostile_case(info.api_older_generation EXIT 1 MESSAGE "hldhost: .*message 1 answered -3: the library refuses host API 17000"
  ARGS info --api 17000 $<TARGET_FILE:hld_testplugin>)

function(add_api_scene_case NAME MESSAGE)
  add_hostile_case(scene.${NAME} EXIT 1 MESSAGE "${MESSAGE}"
    ARGS eval ${API_SCENES}/${NAME}.json --plugins ${HOSTILE_PLUGINS})
endfunction()
set(api_value "hldhost: \"plugins\" entry 1: \"api\" is a positive whole number, not")
add_api_scene_case(api_text "${api_value} \"17000\"")
add_api_scene_case(api_zero "${api_value} 0")
add_api_scene_case(api_fraction "${api_value} 17000.5")
add_api_scene_case(unknown_key "hldhost: \"plugins\" entry 1: unknown key \"apiVersion\"")
add_api_scene_case(no_name "hldhost: \"plugins\" entry 1: \"name\" is the library's name")
