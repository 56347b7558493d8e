cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<source dir> -DRULES=<file> -P CheckLayers.cmake
# Fails when a library's source includes a header of a folder that the library
# does not link (directly or through another library). RULES holds one line per
# library: "<folder> <allowed folder> ...", written by the root CMakeLists.txt
# from the libraries' real link lists, so the check follows the build. A
# folder may hold others (platform/core inside platform/): an include belongs
# to the deepest folder of the rules its path lies in.
file(STRINGS "${RULES}" _lines)
set(_folders "")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE " .*" "" _folder "${_line}")
  list(APPEND _folders ${_folder})
endforeach()

# The deepest known folder holding the path, or the path's first part.
function(_owner path out)
  set(_best "")
  foreach(_f IN LISTS _folders)
    string(LENGTH "${_f}" _n)
    string(LENGTH "${_best}" _b)
    if(path MATCHES "^${_f}/" AND _n GREATER _b)
      set(_best ${_f})
    endif()
  endforeach()
  if(NOT _best)
    string(REGEX REPLACE "/.*" "" _best "${path}")
  endif()
  set(${out} ${_best} PARENT_SCOPE)
endfunction()

set(_bad "")
foreach(_line IN LISTS _lines)
  string(REPLACE " " ";" _words "${_line}")
  list(POP_FRONT _words _folder)
  file(GLOB _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
  foreach(_src IN LISTS _sources)
    file(STRINGS "${_src}" _includes REGEX "^#include \"[a-z_/]+\\.h\"")
    foreach(_inc IN LISTS _includes)
      string(REGEX REPLACE "^#include \"([a-z_/]+)\\.h\".*" "\\1" _path "${_inc}")
      _owner("${_path}" _target)
      if(NOT _target STREQUAL _folder AND NOT _target IN_LIST _words)
        file(RELATIVE_PATH _rel "${ROOT}" "${_src}")
        string(APPEND _bad "  ${_rel}: ${_inc} (${_folder} does not link ${_target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Includes against the layering:\n${_bad}")
endif()
message(STATUS "Every library includes only the folders it links.")
