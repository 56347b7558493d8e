# Runs the PostgreSQL cases of one database test program with no server
# configured and checks how they end:
#   REQUIRE=0  every case is skipped and the program succeeds;
#   REQUIRE=1  the cases fail, naming MTL_REQUIRE_PG, without crashing.
# cmake -DPROGRAM=<test program> -DREQUIRE=0|1 -P CheckServerlessRun.cmake
if(NOT PROGRAM)
  message(FATAL_ERROR "PROGRAM is not set")
endif()
if(REQUIRE)
  set(_require MTL_REQUIRE_PG=1)
else()
  set(_require --unset=MTL_REQUIRE_PG)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=MTL_PG_CONNECT ${_require} ${PROGRAM} --gtest_filter=*/PostgreSQL
  RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)

if(NOT _result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the program did not end normally (${_result}):\n${_out}")
endif()
string(REGEX MATCH "\\[==========\\] ([0-9]+) tests? from" _ran "${_out}")
if(NOT CMAKE_MATCH_1 OR CMAKE_MATCH_1 EQUAL 0)
  message(FATAL_ERROR "no PostgreSQL case ran:\n${_out}")
endif()
set(_cases ${CMAKE_MATCH_1})

if(REQUIRE)
  string(REGEX MATCH "\\[  FAILED  \\] ([0-9]+) tests?, listed below" _failed "${_out}")
  if(_result EQUAL 0 OR NOT CMAKE_MATCH_1 EQUAL _cases OR NOT _out MATCHES "MTL_REQUIRE_PG=1")
    message(FATAL_ERROR "with MTL_REQUIRE_PG=1 every one of ${_cases} cases must fail for want of a server:\n${_out}")
  endif()
else()
  string(REGEX MATCH "\\[  SKIPPED \\] ([0-9]+) tests?, listed below" _skipped "${_out}")
  if(NOT _result EQUAL 0 OR NOT CMAKE_MATCH_1 EQUAL _cases OR _out MATCHES "\\[  FAILED  \\]")
    message(FATAL_ERROR "without a server every one of ${_cases} cases must be skipped:\n${_out}")
  endif()
endif()
