cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<source dir> -DRULES=<file> -P CheckLayers.cmake
# Fails when a library's source includes a header of a folder that the library
# does not link (directly or through another library), or when tests reach
# above their layer. RULES, written by the root CMakeLists.txt from the real
# link lists so the check follows the build, holds one line per library,
# lowest layer first: "<folder> <allowed folder> ..."; then one line per test
# support library, "support <folder> <layer> <linked folder> ...", and one per
# folder of test programs, "tests <folder> <layer> <linked folder> ...". A
# support library or a test folder includes only itself and what it links,
# and links no folder above its layer (a support library counts at the layer
# it serves). A folder may hold others (platform/core inside platform/): an
# include belongs to the deepest folder of the rules its path lies in.
file(STRINGS "${RULES}" _lines)
set(_folders "")
set(_layers "") # library folders, lowest first
foreach(_line IN LISTS _lines)
  string(REPLACE " " ";" _words "${_line}")
  list(GET _words 0 _kind)
  if(_kind STREQUAL "support" OR _kind STREQUAL "tests")
    list(GET _words 1 _folder)
    list(GET _words 2 _layer)
    set(_layer_of_${_folder} ${_layer})
  else()
    set(_folder ${_kind})
    list(APPEND _layers ${_folder})
  endif()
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

# The place of the folder's layer among the libraries (a support library's:
# that of the library it serves), -1 when unknown.
function(_rank folder out)
  if(DEFINED _layer_of_${folder})
    set(folder ${_layer_of_${folder}})
  endif()
  list(FIND _layers "${folder}" _at)
  set(${out} ${_at} PARENT_SCOPE)
endfunction()

set(_bad "")
foreach(_line IN LISTS _lines)
  string(REPLACE " " ";" _words "${_line}")
  list(POP_FRONT _words _kind)
  set(_own_only FALSE) # includes without a folder name the file's own folder
  if(_kind STREQUAL "support")
    list(POP_FRONT _words _folder _layer)
    file(GLOB _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
  elseif(_kind STREQUAL "tests")
    list(POP_FRONT _words _folder _layer)
    file(GLOB_RECURSE _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
    set(_own_only TRUE)
  else()
    set(_folder ${_kind})
    set(_layer "")
    file(GLOB _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
  endif()
  if(_layer)
    _rank(${_layer} _top)
    foreach(_linked IN LISTS _words)
      _rank(${_linked} _at)
      if(_at LESS 0 OR _at GREATER _top)
        string(APPEND _bad "  ${_folder}: links ${_linked}, above its layer ${_layer}\n")
      endif()
    endforeach()
  endif()
  foreach(_src IN LISTS _sources)
    file(STRINGS "${_src}" _includes REGEX "^#include \"[a-z_/]+\\.h\"")
    foreach(_inc IN LISTS _includes)
      string(REGEX REPLACE "^#include \"([a-z_/]+)\\.h\".*" "\\1" _path "${_inc}")
      if(_own_only AND NOT _path MATCHES "/")
        continue()
      endif()
      _owner("${_path}" _target)
      if(NOT _target STREQUAL _folder AND NOT _target IN_LIST _words)
        file(RELATIVE_PATH _rel "${ROOT}" "${_src}")
        string(APPEND _bad "  ${_rel}: ${_inc} (${_folder} does not link ${_target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Includes and links against the layering:\n${_bad}")
endif()
message(STATUS "Every library and test includes only the folders it links, and no test reaches above its layer.")
