cmake_minimum_required(VERSION 3.25)
# cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -P CheckInstall.cmake
# Installs into PREFIX and runs the installed headless report on an empty
# suite database made by the installed tool: the installation must work as laid.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f EXE/MTL630 EXE/MTL630-report EXE/mtl-dbtool EXE/KVMSG.MDB DAT/KVPARAM.INI LOG
        DAT/getNoNext.mssql.sql DAT/getNoNext.oracle.sql DAT/summary.mssql.sql DAT/summary.oracle.sql
        share/applications/MTL630.desktop share/icons/hicolor/scalable/apps/mtl630.svg)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(STRINGS "${PREFIX}/share/applications/MTL630.desktop" exec REGEX "^Exec=")
if(NOT exec STREQUAL "Exec=${PREFIX}/EXE/MTL630")
  message(FATAL_ERROR "desktop entry starts '${exec}'")
endif()

set(db "Provider=SQLite;Data Source=${PREFIX}/DAT/SUITE.DB")
execute_process(COMMAND "${PREFIX}/EXE/mtl-dbtool" suite "${db}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed mtl-dbtool failed: ${rc}")
endif()
set(menu "${PREFIX}/DAT/MENU.DB")
execute_process(COMMAND "${PREFIX}/EXE/mtl-dbtool" menu "Provider=SQLite;Data Source=${menu}" RESULT_VARIABLE rc)
execute_process(COMMAND sqlite3 "${menu}"
  "INSERT INTO KV_User (UserID, GrpID) VALUES ('U1', 'G1'); INSERT INTO KV_Right (GrpID, ProgID, RFlag, PFlag) VALUES ('G1', 'MTL630', 'Y', 'Y');"
  RESULT_VARIABLE rc2)
if(NOT rc EQUAL 0 OR NOT rc2 EQUAL 0)
  message(FATAL_ERROR "cannot lay out the menu database: ${rc} ${rc2}")
endif()
# An empty database: the installed report passes the rights check and runs
# through to "no data" (status 1).
set(ENV{XDG_CONFIG_HOME} "${PREFIX}/config")
execute_process(COMMAND "${PREFIX}/EXE/MTL630-report" --from 2026/01/01 --to 2026/01/31 --connect "${db}"
                        --user U1 --group G1 --menu-connect "Provider=SQLite;Data Source=${menu}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "installed MTL630-report ended with ${rc}:\n${out}\n${err}")
endif()
# A second install keeps the site's settings file.
file(APPEND "${PREFIX}/DAT/KVPARAM.INI" "GCNT=site\r\n")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${PREFIX}" OUTPUT_QUIET)
file(STRINGS "${PREFIX}/DAT/KVPARAM.INI" kept REGEX "^GCNT=site")
if(NOT kept)
  message(FATAL_ERROR "a second install replaced the settings file")
endif()
file(REMOVE_RECURSE "${PREFIX}")
