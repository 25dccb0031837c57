# The render step and the scene's render effects written wrong: each is refused in one line before any image is
# written (render/never.png must never appear).
function(add_render_case NAME MESSAGE)
  add_hostile_case(render.${NAME} EXIT 1 MESSAGE "${MESSAGE}"
    ARGS eval ${CMAKE_CURRENT_SOURCE_DIR}/render/${NAME}.json --plugins ${HOSTILE_PLUGINS})
endfunction()

add_render_case(missing_width
  "^hldhost: step 1: render: a render step gives \"width\" and \"height\", whole numbers of pixels\n")
add_render_case(zero_size "^hldhost: step 1: render: the image is 0 x 4 pixels; each side is from 1 to 16384")
add_render_case(huge_size "^hldhost: step 1: render: the image is 100000 x 100000 pixels; each side is from 1 to 16384")
add_render_case(unknown_shade "^hldhost: step 1: render: \"shade\" is \"room\" or \"direction\", not \"normals\"\n")
add_render_case(unwritable_image "^hldhost: step 1: render: cannot write no_such_folder/never[.]png: ")
add_render_case(no_effect "^hldhost: step 1: render: the scene has no render effect [(]\"effects\"[)]\n")
add_render_case(object_as_effect
  "^hldhost: lens: plug-in 1000201 is registered as type 5, not as a render effect [(]type 8[)]\n")
add_render_case(camera_not_matrix "^hldhost: camera: matrix offset is not three numbers\n")
add_render_case(bad_rays "^hldhost: step 1: render: \"rays\" lists pixels as [[]x, y[]], whole numbers\n")
