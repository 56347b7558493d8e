cmake_minimum_required(VERSION 3.25)
# cmake -DFIXTURE=<cmake/tests/layering> -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P layering_check.cmake
# Runs the layering check on a small tree of its own: the clean tree (every
# kind of include a room may make) must pass; with the planted files added
# it must fail and report each planted include, and nothing of the clean
# files. The planted rules add a test folder linking above its layer. Qt's include root is a stand-in holding a few headers per module.
set(_tree ${WORK}/tree)

function(run_check rules out_rc out_text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${_tree} -DRULES=${rules} -DQT_INCLUDE=${FIXTURE}/qt -P ${CHECK}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  set(${out_rc} ${_rc} PARENT_SCOPE)
  set(${out_text} "${_out}${_err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/clean/ DESTINATION ${_tree})
run_check(${FIXTURE}/clean.rules _rc _text)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "The clean tree fails the check:\n${_text}")
endif()

# every planted file is new to the tree: nothing is overwritten
file(COPY ${FIXTURE}/planted/ DESTINATION ${_tree})
run_check(${FIXTURE}/planted.rules _rc _text)
if(_rc EQUAL 0)
  message(FATAL_ERROR "The tree with planted violations passes the check:\n${_text}")
endif()

# Each planted include with what the check must say of it.
set(_expected
    [[low/window_header_by_name.cpp: #include "low/windows/frmLow.h" (low does not link low/windows)]]
    [[low/digits_in_name.cpp: #include "high/x11_high.h" (low does not link high)]]
    [[low/angle_brackets.cpp: #include <high/high.h> (low does not link high)]]
    [[low/spaced_directive.cpp: #  include "high/high.h" (low does not link high)]]
    [[low/spaced_directive.cpp: #include "low/windows/frmLow.h" (low does not link low/windows)]]
    "low/spaced_directive.cpp: #\tinclude\t<QtWidgets/QWidget> (low does not link Qt Widgets)"
    [[low/spaced_directive.cpp: #include"high/x11_high.h" (low does not link high)]]
    [[low/relative_path.cpp: #include "../high/high.h" (low does not link high)]]
    [[low/relative_path.cpp: #include "windows/frmLow.h" (low does not link low/windows)]]
    [[low/outside_tree.cpp: #include "../../outside.h" (outside the source tree)]]
    [[low/qt_module.cpp: #include <QWidget> (low does not link Qt Widgets)]]
    [[low/qt_module.cpp: #include <QtWidgets/QWidget> (low does not link Qt Widgets)]]
    [[low/qt_module.cpp: #include <QtWidgets> (low does not link Qt Widgets)]]
    [[low/qt_module.cpp: #include <qwidget.h> (low does not link Qt Widgets)]]
    [[low/macro_include.cpp: #include LOW_WINDOW (an include the check cannot follow)]]
    [[high/private_qt_module.cpp: #include <QSqlQuery> (high does not link Qt Sql)]]
    [[high/tests/tst_reach.cpp: #include "low/windows/frmLow.h" (high/tests does not link low/windows)]]
    [[low/tests: links high, above its layer low]])

set(_missing "")
foreach(_line IN LISTS _expected)
  string(FIND "${_text}" "  ${_line}\n" _at)
  if(_at LESS 0)
    string(APPEND _missing "  ${_line}\n")
  endif()
endforeach()

# Every line the check reported must be one of those: the clean files stay clean.
set(_unexpected "")
string(REPLACE "\n" ";" _reported "${_text}")
foreach(_line IN LISTS _reported)
  if(_line MATCHES "^    [^ ]" AND NOT _line MATCHES "Includes and links")
    string(SUBSTRING "${_line}" 4 -1 _line)
    if(NOT _line IN_LIST _expected)
      string(APPEND _unexpected "  ${_line}\n")
    endif()
  endif()
endforeach()

if(_missing OR _unexpected)
  message(FATAL_ERROR "Not reported:\n${_missing}Reported, but not planted:\n${_unexpected}The check said:\n${_text}")
endif()
message(STATUS "The clean tree passes; each planted include is reported, and nothing else.")
