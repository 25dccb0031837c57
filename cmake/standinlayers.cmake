# The stand-in host's folders are layers: a file includes headers of its own folder and of the folders below it, never
# of one above (standin/README.md). Every file under standin/source/<folder>/ is read, each `#include "..."` is resolved
# against the folders (the areas include one another by file name), and the check fails naming the file, the header
# and both folders for each include that reaches up. A folder that is not in the order, and a header name that two
# folders hold (which one an include finds would depend on the order of the include directories), fail it too.
#   cmake -DSOURCE=<standin/source> -P standinlayers.cmake

cmake_minimum_required(VERSION 3.25)

# Bottom to top.
set(layers core values scene services host)
string(REPLACE ";" " < " order "${layers}")

get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "no stand-in sources at '${SOURCE}' (-DSOURCE=<standin/source>)")
endif()

set(faults "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE}/${folder} AND NOT folder IN_LIST layers)
    string(APPEND faults "folder ${folder}/ is not among the layers (${order}): place it in the order\n")
  endif()
endforeach()

# Which folder holds each header name: `names` and `owners` side by side.
set(names "")
set(owners "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE held RELATIVE ${SOURCE}/${layer} ${SOURCE}/${layer}/*)
  foreach(name IN LISTS held)
    list(FIND names "${name}" at)
    if(at GREATER -1)
      list(GET owners ${at} owner)
      string(APPEND faults "${name} is in both ${owner}/ and ${layer}/: an include of it is ambiguous\n")
    else()
      list(APPEND names "${name}")
      list(APPEND owners ${layer})
    endif()
  endforeach()
endforeach()

set(checked 0)
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/${layer}/*)
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${SOURCE}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      # As the compiler looks: beside the file first (a path such as "../scene/scene.h" included), then by name in
      # the folders.
      get_filename_component(dir ${SOURCE}/${file} DIRECTORY)
      get_filename_component(near "${dir}/${header}" ABSOLUTE)
      set(target "")
      if(EXISTS "${near}" AND NOT IS_DIRECTORY "${near}")
        file(RELATIVE_PATH path ${SOURCE} ${near})
        string(REGEX MATCH "^[^/]+" target "${path}")
      else()
        list(FIND names "${header}" at)
        if(at GREATER -1)
          list(GET owners ${at} target)
        endif()
      endif()
      if(NOT target IN_LIST layers)
        continue() # the framework's headers, and the system's
      endif()
      list(FIND layers ${target} targetRank)
      if(targetRank GREATER rank)
        string(APPEND faults
          "${file} includes \"${header}\" of ${target}/, a folder above its own, ${layer}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message("${faults}")
  message(FATAL_ERROR "the stand-in's layers in ${SOURCE} are broken (bottom to top: ${order}; a file includes "
                      "headers of its own folder and of those below it)")
endif()
message(STATUS "the stand-in's layers hold: ${checked} files, none includes a header of a folder above its own")
