cmake_minimum_required(VERSION 3.25)
# cmake -DROOT=<source dir> -DRULES=<file> -DQT_INCLUDE=<Qt's include root> -P CheckLayers.cmake
# Fails when a library's source includes a header of a folder that the library
# does not link (directly or through another library), a header of a Qt module
# it does not link, or when tests reach above their layer. RULES, written by
# the root CMakeLists.txt from the real link lists so the check follows the
# build, holds one line per library, lowest layer first: "<folder> <allowed
# folder> ..."; then one line per test support library, "support <folder>
# <layer> <linked folder> ...", and one per folder of test programs, "tests
# <folder> <layer> <linked folder> ...". Each of them has a line "qt <folder>
# <module> ..." naming the Qt modules its files may include (Core, Gui,
# Widgets, ...); a folder without one may include none. A support library or
# a test folder includes only itself and what it links, and links no folder
# above its layer (a support library counts at the layer it serves). A folder
# may hold others (platform/core inside platform/): an include belongs to the
# deepest folder of the rules its path lies in.
#
# Every include directive is read, whatever its spacing, quotes or angle
# brackets and file name: a quoted name is looked for beside the including
# file first and then from the root, as the compiler does, so that
# "windows/frmPrint.h" or "../x/y.h" count for the folder they reach; a name in
# angle brackets is the tree's when the root holds it (the root is on every
# target's include path), a Qt module's when Qt's include root does, and a
# system or third-party header otherwise. An include whose name the check
# cannot read (one made by a macro) fails too: it could hide anything.
if(NOT DEFINED QT_INCLUDE OR NOT IS_DIRECTORY "${QT_INCLUDE}")
  message(FATAL_ERROR "CheckLayers.cmake: QT_INCLUDE must name Qt's include root")
endif()

file(STRINGS "${RULES}" _lines)
set(_folders "")
set(_layers "") # library folders, lowest first
set(_checked "") # the lines that name a folder to check
foreach(_line IN LISTS _lines)
  string(REPLACE " " ";" _words "${_line}")
  list(GET _words 0 _kind)
  if(_kind STREQUAL "qt")
    list(POP_FRONT _words _kind _folder)
    string(MAKE_C_IDENTIFIER "${_folder}" _key)
    set(_qt_of_${_key} ${_words})
    continue()
  endif()
  list(APPEND _checked "${_line}")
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
    string(FIND "${path}" "${_f}/" _at)
    if(_at EQUAL 0 AND _n GREATER _b)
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

# The Qt module (Core, Widgets, ...) whose header the name is, or empty: a
# module's folder ("QtWidgets/QWidget", "QtWidgets") or a header directly in
# one ("QWidget", "qwidget.h"). Remembered per name: a tree includes the same
# few headers many times.
function(_qt_module name out)
  string(MAKE_C_IDENTIFIER "${name}" _key)
  if(NOT DEFINED _qt_module_${_key})
    set(_module "")
    set(_folder "")
    if(name MATCHES "^(Qt[A-Za-z0-9]+)(/|$)")
      set(_folder ${CMAKE_MATCH_1})
    endif()
    if(_folder AND IS_DIRECTORY "${QT_INCLUDE}/${_folder}")
      string(REGEX REPLACE "^Qt" "" _module "${_folder}")
    elseif(NOT name MATCHES "/")
      file(GLOB _hits LIST_DIRECTORIES false "${QT_INCLUDE}/Qt*/${name}")
      if(_hits)
        list(GET _hits 0 _hit)
        get_filename_component(_dir "${_hit}" DIRECTORY)
        get_filename_component(_dir "${_dir}" NAME)
        string(REGEX REPLACE "^Qt" "" _module "${_dir}")
      endif()
    endif()
    set(_qt_module_${_key} "${_module}" PARENT_SCOPE)
  else()
    set(_module "${_qt_module_${_key}}")
  endif()
  set(${out} "${_module}" PARENT_SCOPE)
endfunction()

set(_bad "")
foreach(_line IN LISTS _checked)
  string(REPLACE " " ";" _words "${_line}")
  list(POP_FRONT _words _kind)
  if(_kind STREQUAL "support")
    list(POP_FRONT _words _folder _layer)
    file(GLOB _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
  elseif(_kind STREQUAL "tests")
    list(POP_FRONT _words _folder _layer)
    file(GLOB_RECURSE _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
  else()
    set(_folder ${_kind})
    set(_layer "")
    file(GLOB _sources "${ROOT}/${_folder}/*.cpp" "${ROOT}/${_folder}/*.h")
  endif()
  string(MAKE_C_IDENTIFIER "${_folder}" _key)
  set(_modules ${_qt_of_${_key}})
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
    file(RELATIVE_PATH _rel "${ROOT}" "${_src}")
    get_filename_component(_here "${_src}" DIRECTORY)
    file(STRINGS "${_src}" _includes REGEX "^[ \t]*#[ \t]*include(_next)?([^A-Za-z0-9_]|$)")
    foreach(_inc IN LISTS _includes)
      string(STRIP "${_inc}" _inc)
      if(NOT _inc MATCHES "^#[ \t]*include(_next)?[ \t]*(\"([^\"]+)\"|<([^>]+)>)")
        string(APPEND _bad "  ${_rel}: ${_inc} (an include the check cannot follow)\n")
        continue()
      endif()
      set(_quoted FALSE)
      if(NOT "${CMAKE_MATCH_3}" STREQUAL "")
        set(_quoted TRUE)
      endif()
      set(_name "${CMAKE_MATCH_3}${CMAKE_MATCH_4}")
      # the tree's file it reaches, relative to the root
      set(_path "")
      if(_quoted AND EXISTS "${_here}/${_name}" AND NOT IS_DIRECTORY "${_here}/${_name}")
        get_filename_component(_abs "${_name}" ABSOLUTE BASE_DIR "${_here}")
        file(RELATIVE_PATH _path "${ROOT}" "${_abs}")
      elseif(EXISTS "${ROOT}/${_name}" AND NOT IS_DIRECTORY "${ROOT}/${_name}")
        get_filename_component(_abs "${_name}" ABSOLUTE BASE_DIR "${ROOT}")
        file(RELATIVE_PATH _path "${ROOT}" "${_abs}")
      else()
        _qt_module("${_name}" _module)
        if(_module)
          if(NOT _module IN_LIST _modules)
            string(APPEND _bad "  ${_rel}: ${_inc} (${_folder} does not link Qt ${_module})\n")
          endif()
          continue()
        endif()
        if(NOT _quoted)
          continue() # a system or third-party header
        endif()
        if(NOT _name MATCHES "/")
          continue() # not in the tree (a generated file): the file's own folder
        endif()
        set(_path "${_name}") # a header of the tree that is not there (yet)
      endif()
      if(_path MATCHES "^\\.\\./")
        string(APPEND _bad "  ${_rel}: ${_inc} (outside the source tree)\n")
        continue()
      endif()
      _owner("${_path}" _target)
      if(NOT _target STREQUAL _folder AND NOT _target IN_LIST _words)
        string(APPEND _bad "  ${_rel}: ${_inc} (${_folder} does not link ${_target})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(_bad)
  message(FATAL_ERROR "Includes and links against the layering:\n${_bad}")
endif()
message(
  STATUS
    "Every library and test includes only the folders and Qt modules it links, and no test reaches above its layer.")
