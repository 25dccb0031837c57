# End-to-end scene tests.
#
# A scene carries its own expectations (examples/README.md); `hldhost eval SCENE --check` reports each of them and
# exits non-zero when one fails, when the run met an error the scene does not expect, or when it leaked.

# add_halden_scene_test(NAME SCENE)
# Registers test NAME: the scene (relative to the calling directory) against the plug-ins of this build tree.
function(add_halden_scene_test NAME SCENE)
  get_filename_component(scene ${SCENE} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${NAME} COMMAND hldhost eval ${scene} --plugins ${CMAKE_BINARY_DIR}/plugins --check)
endfunction()
