# The stand-in host's folders are layers: a file includes headers of its own folder and of the folders below it, never
# of one above (standin/README.md). Every file under standin/source/<folder>/ is read, each `#include "..."` is resolved
# against the folders (the areas include one another by file name), and the check fails naming the file, the header
# and both folders for each include that reaches up. A folder that is not in the order, and a header name that two
# folders hold (which one an include finds would depend on the order of the include directories), fail it too.
#   cmake -DSOURCE=<standin/source> -P standinlayers.cmake

cmake_minimum_required(VERSION 3.25)

# Bottom to top.
set(layers core values scene services host)

get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "no stand-in sources at '${SOURCE}' (-DSOURCE=<standin/source>)")
endif()

set(faults "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE}/${folder} AND NOT folder IN_LIST layers)
    string(APPEND faults "folder ${folder}/ is not among the layers (${layers}): place it in the order\n")
  endif()
endforeach()

# Which folder holds each header name.
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE names RELATIVE ${SOURCE}/${layer} ${SOURCE}/${layer}/*)
  foreach(name IN LISTS names)
    string(MAKE_C_IDENTIFIER "${name}" key)
    if(DEFINED owner_${key})
      string(APPEND faults "${name} is in both ${owner_${key}}/ and ${layer}/: an include of it is ambiguous\n")
    else()
      set(owner_${key} ${layer})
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
      string(MAKE_C_IDENTIFIER "${header}" key)
      if(NOT DEFINED owner_${key})
        continue() # the framework's headers, and the system's
      endif()
      set(target ${owner_${key}})
      list(FIND layers ${target} targetRank)
      if(targetRank GREATER rank)
        string(APPEND faults
          "standin/source/${file} includes \"${header}\" of ${target}/, a folder above its own, ${layer}/\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  string(REPLACE ";" " < " order "${layers}")
  message("${faults}")
  message(FATAL_ERROR "the stand-in's layers are broken (bottom to top: ${order}; a file includes headers of its own "
                      "folder and of those below it)")
endif()
message(STATUS "stand-in layers hold: ${checked} files, none includes a header of a folder above its own")
