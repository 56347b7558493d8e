# The repository's root, also when the fuzz build includes the folders.
get_filename_component(MTL_ROOT_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# mtl_library(<name> DEPS <libs...> [PRIVATE_DEPS <libs...>])
# One static library mtl_<name> per folder, built from every source file
# directly in it. PRIVATE_DEPS are what the library's own code uses and its
# headers never show (a Qt module a room keeps to itself). The folder is
# recorded for the layering check.
function(mtl_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(mtl_${name} STATIC ${_src})
  target_include_directories(mtl_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mtl_${name} PUBLIC ${ARG_DEPS})
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(mtl_${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  file(RELATIVE_PATH _folder ${MTL_ROOT_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(mtl_${name} PROPERTIES MTL_FOLDER ${_folder})
  if(MTL_DEVELOPER_BUILD)
    target_compile_definitions(mtl_${name} PUBLIC MTL_DEVELOPER_BUILD=1)
  endif()
endfunction()

# mtl_tests(<folder> [POSTGRES <test names...>] [COST <test name> <seconds>...]
#           [DEPS <libs...>])
# Every tests/tst_*.cpp of the folder becomes one test program <folder>_<name>,
# linked with the folder's library and the shared test main. COST gives the
# long programs their usual run time, so that a parallel ctest without timings
# of its own (a fresh build folder, as in CI) starts them first instead of
# leaving one to run alone at the end.
function(mtl_tests folder)
  if(NOT MTL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "POSTGRES;DEPS;COST" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp)
  set(_pairs ${ARG_COST})
  while(_pairs)
    list(POP_FRONT _pairs _name _cost)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_${_name}.cpp OR NOT _cost MATCHES "^[0-9]+$")
      message(FATAL_ERROR "mtl_tests(${folder} COST ...): no test program ${_name} or no seconds after it")
    endif()
  endwhile()
  foreach(_file ${_tests})
    get_filename_component(_name ${_file} NAME_WE)
    string(REPLACE "tst_" "" _short ${_name})
    set(_target ${folder}_${_short})
    add_executable(${_target} ${_file})
    target_link_libraries(${_target} PRIVATE mtl_${folder} mtl_testsupport ${ARG_DEPS})
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MTL_SOURCE_DIR=${PROJECT_SOURCE_DIR};MTL_SECRET_SCAN_DIR=${MTL_SECRET_SCAN_DIR}"
      LABELS ${folder} TIMEOUT 600 FIXTURES_REQUIRED secret_scan)
    if(_short IN_LIST ARG_POSTGRES)
      set_property(TEST ${_target} APPEND PROPERTY LABELS postgres)
    endif()
    list(FIND ARG_COST ${_short} _at)
    if(_at GREATER_EQUAL 0)
      math(EXPR _at "${_at} + 1")
      list(GET ARG_COST ${_at} _cost)
      set_tests_properties(${_target} PROPERTIES COST ${_cost})
    endif()
  endforeach()
endfunction()

# mtl_serverless_check(<test program>...)
# Without a PostgreSQL server the programs' server cases are skipped, and fail
# under MTL_REQUIRE_PG=1.
function(mtl_serverless_check)
  if(NOT MTL_BUILD_TESTS)
    return()
  endif()
  foreach(_target IN LISTS ARGN)
    string(REGEX REPLACE "_.*" "" _folder ${_target})
    foreach(_require 0 1)
      set(_name ${_target}_serverless_${_require})
      add_test(NAME ${_name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${_target}> -DREQUIRE=${_require}
               -P ${PROJECT_SOURCE_DIR}/cmake/CheckServerlessRun.cmake)
      set_tests_properties(${_name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MTL_SOURCE_DIR=${PROJECT_SOURCE_DIR};MTL_SECRET_SCAN_DIR=${MTL_SECRET_SCAN_DIR}"
        LABELS ${_folder} TIMEOUT 300 FIXTURES_REQUIRED secret_scan)
    endforeach()
  endforeach()
endfunction()

# mtl_layer_check(<library>...)
# Writes each library's folder with the folders it may include (those of every
# mtl_ library it links, directly or through others) and registers a test that
# checks them.
# The library's own links, then what each of those passes on (its PUBLIC
# links): a room's PRIVATE links stay its own.
function(_mtl_link_closure target out)
  set(_seen "")
  get_target_property(_todo ${target} LINK_LIBRARIES)
  while(_todo)
    list(POP_FRONT _todo _l)
    if(_l MATCHES "^mtl_" AND NOT _l IN_LIST _seen)
      list(APPEND _seen ${_l})
      get_target_property(_passed ${_l} INTERFACE_LINK_LIBRARIES)
      if(_passed)
        list(APPEND _todo ${_passed})
      endif()
    endif()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

function(mtl_layer_check)
  if(NOT MTL_BUILD_TESTS)
    return()
  endif()
  set(_rules "")
  foreach(_lib IN LISTS ARGN)
    get_target_property(_folder ${_lib} MTL_FOLDER)
    _mtl_link_closure(${_lib} _closure)
    set(_allowed "")
    foreach(_l IN LISTS _closure)
      get_target_property(_f ${_l} MTL_FOLDER)
      if(_f)
        list(APPEND _allowed ${_f})
      endif()
    endforeach()
    list(JOIN _allowed " " _allowed)
    string(APPEND _rules "${_folder} ${_allowed}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${_rules}")
  add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
           -DRULES=${CMAKE_BINARY_DIR}/layers.txt -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_tests_properties(layering PROPERTIES LABELS build)
endfunction()
