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

# mtl_test_support(<target> FOR <library> DEPS <libs...>)
# The test support of one layer, from the files directly in the folder: what
# the test programs of <library> and of every library linking it share,
# linking only what that layer has. A test_main.cpp in the folder becomes the
# main (<target>_main) of those programs unless a support higher up gives
# them another. Declared lowest layer first.
function(mtl_test_support target)
  cmake_parse_arguments(ARG "" "FOR" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _src EXCLUDE REGEX "/test_main\\.cpp$")
  set(_cpp ${_src})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  file(RELATIVE_PATH _folder ${MTL_ROOT_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  # a folder of headers only (fixtures written inline) is an interface library
  set(_scope PUBLIC)
  if(_cpp)
    add_library(${target} STATIC ${_src})
  else()
    add_library(${target} INTERFACE ${_src})
    set(_scope INTERFACE)
  endif()
  target_link_libraries(${target} ${_scope} ${ARG_DEPS})
  target_include_directories(${target} ${_scope} ${PROJECT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES MTL_FOLDER ${_folder} MTL_SERVES ${ARG_FOR})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp)
    add_library(${target}_main OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/test_main.cpp)
    target_link_libraries(${target}_main PUBLIC ${target})
    set_target_properties(${target}_main PROPERTIES MTL_FOLDER ${_folder})
    set_target_properties(${target} PROPERTIES MTL_TEST_MAIN ${target}_main)
  endif()
  set_property(GLOBAL APPEND PROPERTY MTL_TEST_SUPPORTS ${target})
endfunction()

# Every mtl_ target the target links, directly or through what those pass on.
function(_mtl_links_of target out)
  set(_seen "")
  get_target_property(_type ${target} TYPE)
  set(_todo "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_todo ${target} LINK_LIBRARIES)
  endif()
  get_target_property(_passed ${target} INTERFACE_LINK_LIBRARIES)
  if(_passed)
    list(APPEND _todo ${_passed})
  endif()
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

# mtl_test_program(<target> FOR <library> FOLDER <tests folder> [SUPPORT <libs...>])
# Links the test program with the test support of its layer (every support
# serving <library> or a library it links) and that layer's main, and records
# it for the layering check under its folder and layer. SUPPORT names the
# support instead, for a program declared before <library> exists.
function(mtl_test_program target)
  cmake_parse_arguments(ARG "" "FOR;FOLDER" "SUPPORT" ${ARGN})
  set_target_properties(${target} PROPERTIES MTL_TESTS_FOLDER ${ARG_FOLDER} MTL_TESTS_OF ${ARG_FOR})
  set_property(GLOBAL APPEND PROPERTY MTL_TEST_PROGRAMS ${target})
  if(MTL_TSAN)
    target_sources(${target} PRIVATE ${MTL_ROOT_DIR}/testing/tsan_clone.cpp)
  endif()
  if(ARG_SUPPORT)
    target_link_libraries(${target} PRIVATE ${ARG_SUPPORT})
    return()
  endif()
  # what the program links already (its folder's library and the DEPS it was
  # given): a folder's tests that drive real windows of a lower room name it
  _mtl_links_of(${target} _below)
  list(APPEND _below ${ARG_FOR})
  get_property(_supports GLOBAL PROPERTY MTL_TEST_SUPPORTS)
  set(_main "")
  foreach(_s IN LISTS _supports)
    get_target_property(_for ${_s} MTL_SERVES)
    if(_for IN_LIST _below)
      target_link_libraries(${target} PRIVATE ${_s})
      get_target_property(_m ${_s} MTL_TEST_MAIN)
      if(_m)
        set(_main ${_m})
      endif()
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${_main})
endfunction()

# mtl_tests(<folder> [POSTGRES <test names...>] [THREADS <test names...>]
#           [COST <test name> <seconds>...] [DEPS <libs...>])
# Every tests/tst_*.cpp of the folder becomes one test program <folder>_<name>,
# linked with the folder's library and the test support of its layer
# (mtl_test_program). DEPS may name only libraries of the folder's layer or
# below: the layering test fails on a test program linking a folder above its
# own. THREADS names the programs that start a thread (or a process racing
# this one): they are labelled "threads" and make up the target threads_tests,
# what the ThreadSanitizer build (preset tsan) builds and runs. COST gives the long programs their usual run time, so that a parallel
# ctest without timings of its own (a fresh build folder, as in CI) starts
# them first instead of leaving one to run alone at the end.
function(mtl_tests folder)
  if(NOT MTL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "POSTGRES;THREADS;DEPS;COST" ${ARGN})
  foreach(_name IN LISTS ARG_THREADS ARG_POSTGRES)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_${_name}.cpp)
      message(FATAL_ERROR "mtl_tests(${folder}): no test program ${_name}")
    endif()
  endforeach()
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
    target_link_libraries(${_target} PRIVATE mtl_${folder} ${ARG_DEPS})
    file(RELATIVE_PATH _dir ${MTL_ROOT_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    mtl_test_program(${_target} FOR mtl_${folder} FOLDER ${_dir})
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MTL_SOURCE_DIR=${PROJECT_SOURCE_DIR};MTL_SECRET_SCAN_DIR=${MTL_SECRET_SCAN_DIR}"
      LABELS ${folder} TIMEOUT 600 FIXTURES_REQUIRED secret_scan)
    if(_short IN_LIST ARG_POSTGRES)
      set_property(TEST ${_target} APPEND PROPERTY LABELS postgres)
    endif()
    if(_short IN_LIST ARG_THREADS)
      set_property(TEST ${_target} APPEND PROPERTY LABELS threads)
      set_property(GLOBAL APPEND PROPERTY MTL_THREAD_TESTS ${_target})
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

# The folders of the mtl_ targets in the list.
function(_mtl_folders_of targets out)
  set(_folders "")
  foreach(_t IN LISTS targets)
    get_target_property(_f ${_t} MTL_FOLDER)
    if(_f AND NOT _f IN_LIST _folders)
      list(APPEND _folders ${_f})
    endif()
  endforeach()
  set(${out} ${_folders} PARENT_SCOPE)
endfunction()

# mtl_layer_check(<library>...)
# Writes each library's folder with the folders it may include (those of every
# mtl_ library it links, directly or through others), then one line per test
# support library ("support <folder> <layer> <linked...>") and per folder of
# test programs ("tests <folder> <layer> <linked...>", from the programs' real
# link lists), and registers a test that checks them. The libraries are given
# lowest layer first: that order is what "above" means for tests.
function(mtl_layer_check)
  if(NOT MTL_BUILD_TESTS)
    return()
  endif()
  set(_rules "")
  foreach(_lib IN LISTS ARGN)
    get_target_property(_folder ${_lib} MTL_FOLDER)
    _mtl_links_of(${_lib} _closure)
    _mtl_folders_of("${_closure}" _allowed)
    list(JOIN _allowed " " _allowed)
    string(APPEND _rules "${_folder} ${_allowed}\n")
  endforeach()
  get_property(_supports GLOBAL PROPERTY MTL_TEST_SUPPORTS)
  foreach(_s IN LISTS _supports)
    get_target_property(_folder ${_s} MTL_FOLDER)
    get_target_property(_for ${_s} MTL_SERVES)
    get_target_property(_layer ${_for} MTL_FOLDER)
    _mtl_links_of(${_s} _links)
    _mtl_folders_of("${_links}" _linked)
    list(JOIN _linked " " _linked)
    string(APPEND _rules "support ${_folder} ${_layer} ${_linked}\n")
  endforeach()
  # one line per folder of test programs, with what all of them link
  get_property(_programs GLOBAL PROPERTY MTL_TEST_PROGRAMS)
  set(_dirs "")
  foreach(_p IN LISTS _programs)
    get_target_property(_dir ${_p} MTL_TESTS_FOLDER)
    get_target_property(_for ${_p} MTL_TESTS_OF)
    get_target_property(_layer ${_for} MTL_FOLDER)
    string(MAKE_C_IDENTIFIER "${_dir}" _key)
    if(NOT _dir IN_LIST _dirs)
      list(APPEND _dirs ${_dir})
      set(_layer_${_key} ${_layer})
      set(_linked_${_key} "")
    endif()
    _mtl_links_of(${_p} _links)
    _mtl_folders_of("${_links}" _linked)
    list(APPEND _linked_${_key} ${_linked})
  endforeach()
  foreach(_dir IN LISTS _dirs)
    string(MAKE_C_IDENTIFIER "${_dir}" _key)
    list(REMOVE_DUPLICATES _linked_${_key})
    list(JOIN _linked_${_key} " " _linked)
    string(APPEND _rules "tests ${_dir} ${_layer_${_key}} ${_linked}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt "${_rules}")
  add_test(NAME layering COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}
           -DRULES=${CMAKE_BINARY_DIR}/layers.txt -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_tests_properties(layering PROPERTIES LABELS build)
endfunction()
