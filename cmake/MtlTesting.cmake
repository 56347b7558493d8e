# mtl_library(<folder> DEPS <libs...>)
# One static library per folder, built from every source file directly in it.
function(mtl_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(mtl_${folder} STATIC ${_src})
  target_include_directories(mtl_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(mtl_${folder} PUBLIC ${ARG_DEPS})
  if(MTL_DEVELOPER_BUILD)
    target_compile_definitions(mtl_${folder} PUBLIC MTL_DEVELOPER_BUILD=1)
  endif()
endfunction()

# mtl_tests(<folder> [LABEL_POSTGRES <test names...>])
# Every tests/tst_*.cpp of the folder becomes one test program <folder>_<name>,
# linked with the folder's library and the shared test main.
function(mtl_tests folder)
  if(NOT MTL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "POSTGRES;DEPS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp)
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
  endforeach()
endfunction()
