# cmake -DPROGRAM=<executable> -P CheckNoWidgets.cmake
# Fails when the program needs Qt Widgets or Qt PrintSupport (which brings
# Widgets with it), directly or through another library, as ldd resolves them.
if(NOT PROGRAM)
  message(FATAL_ERROR "PROGRAM is not set")
endif()
execute_process(COMMAND ldd ${PROGRAM} RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _result EQUAL 0 OR NOT _out MATCHES "libQt6Gui")
  message(FATAL_ERROR "ldd could not list the libraries of ${PROGRAM}:\n${_out}${_err}")
endif()
string(REGEX MATCHALL "libQt6(Widgets|PrintSupport)[^ ]*" _found "${_out}")
if(_found)
  message(FATAL_ERROR "${PROGRAM} needs ${_found}:\n${_out}")
endif()
message(STATUS "${PROGRAM} needs neither Qt Widgets nor Qt PrintSupport.")
