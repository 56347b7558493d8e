# The Debian package (preset "package", scripts/package). The programs find
# their settings, logs and catalogue relative to their own folder (../DAT,
# ../LOG, the catalogue beside them), so the package keeps the sibling folders
# under /usr/lib/mtl630 and links DAT and LOG to where Debian keeps settings
# and logs:
#   /usr/lib/mtl630/EXE   programs and the catalogue (links in /usr/bin)
#   /usr/lib/mtl630/DAT   -> /etc/mtl630      (KVPARAM.INI, a conffile)
#   /usr/lib/mtl630/LOG   -> /var/log/mtl630  (group mtl630, made by postinst)
# Included from app/main/CMakeLists.txt, where the program's targets are known.
include(${PROJECT_SOURCE_DIR}/cmake/MtlVersion.cmake)

set(_pkg ${PROJECT_SOURCE_DIR}/app/main/package)
set(_out ${CMAKE_BINARY_DIR}/package)
set(_lib lib/mtl630)

install(TARGETS MTL630 MTL630-report mtl-dbtool mtl630-demo RUNTIME DESTINATION ${_lib}/EXE)
install(FILES ${MTL_KVMSG_FILE} DESTINATION ${_lib}/EXE)
install(PROGRAMS ${_pkg}/mtl630-report-job DESTINATION ${_lib})

# Links crossing into /etc and /var are absolute, those inside /usr relative
# (Debian's rule for symbolic links).
file(MAKE_DIRECTORY ${_out}/links)
file(CREATE_LINK /etc/mtl630 ${_out}/links/DAT SYMBOLIC)
file(CREATE_LINK /var/log/mtl630 ${_out}/links/LOG SYMBOLIC)
install(FILES ${_out}/links/DAT ${_out}/links/LOG DESTINATION ${_lib})
foreach(_program MTL630 MTL630-report mtl630-demo mtl-dbtool)
  file(CREATE_LINK ../lib/mtl630/EXE/${_program} ${_out}/links/${_program} SYMBOLIC)
  install(FILES ${_out}/links/${_program} DESTINATION bin)
endforeach()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/install/KVPARAM.INI DESTINATION /etc/mtl630)
install(FILES ${PROJECT_SOURCE_DIR}/db/schema/getNoNext.mssql.sql ${PROJECT_SOURCE_DIR}/db/schema/getNoNext.oracle.sql
              ${PROJECT_SOURCE_DIR}/db/schema/summary.mssql.sql ${PROJECT_SOURCE_DIR}/db/schema/summary.oracle.sql
        DESTINATION share/mtl630/schema)

set(MTL_INSTALL_EXE /usr/${_lib}/EXE)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/install/MTL630.desktop.in ${_out}/MTL630.desktop @ONLY)
install(FILES ${_out}/MTL630.desktop DESTINATION share/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/install/mtl630.svg DESTINATION share/icons/hicolor/scalable/apps)

install(FILES ${_pkg}/mtl630-report@.service ${_pkg}/mtl630-report@.timer DESTINATION lib/systemd/user)

# Man pages and the Debian changelog, compressed as Debian wants them
# (gzip -n: no name or time inside, the same bytes on every build).
execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%cD
                OUTPUT_VARIABLE _when OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _when)
  string(TIMESTAMP _when "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
set(MTL_PACKAGE_MAINTAINER "MTL630 maintainers <mtl630@example.com>" CACHE STRING "The package's Maintainer field")
set(MTL_PACKAGE_WHEN "${_when}")
configure_file(${_pkg}/changelog.in ${_out}/changelog @ONLY)
set(_zipped "")
foreach(_page MTL630 MTL630-report mtl630-demo mtl-dbtool)
  list(APPEND _zipped ${_out}/${_page}.1.gz)
  add_custom_command(OUTPUT ${_out}/${_page}.1.gz COMMAND gzip -9nc ${_pkg}/${_page}.1 > ${_out}/${_page}.1.gz
                     DEPENDS ${_pkg}/${_page}.1 VERBATIM)
  install(FILES ${_out}/${_page}.1.gz DESTINATION share/man/man1)
endforeach()
list(APPEND _zipped ${_out}/changelog.gz)
add_custom_command(OUTPUT ${_out}/changelog.gz
                   COMMAND gzip -9nc ${_out}/changelog > ${_out}/changelog.gz
                   DEPENDS ${_out}/changelog VERBATIM)
add_custom_target(mtl630_package_docs ALL DEPENDS ${_zipped})
install(FILES ${_out}/changelog.gz ${_pkg}/copyright ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/mtl630)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mtl630)
set(CPACK_PACKAGE_VERSION "${MTL_PACKAGE_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${MTL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "supplier purchase summary for Taiwanese businesses (MTL630)")
set(CPACK_PACKAGE_DESCRIPTION
    "MTL630 totals, for a range of purchase dates, stores and suppliers, what each
supplier delivered, item by item, with a total per supplier and a grand total.
It shows the result in a grid and lays it out as a paged report that can be
previewed, printed and saved as Big5 CSV, PDF or spreadsheet. MTL630-report
writes the same report without a display and can mail it; systemd user timers
run it on a schedule. Databases: SQLite, PostgreSQL, and SQL Server or Oracle
through ODBC.")
# Libraries come from dpkg-shlibdeps; what the programs load or read at run
# time without linking it is named here: adduser for the group of the logs,
# the CJK fonts of the printed report,
# Qt's translations of its own dialogs, the Qt SQL drivers.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, fonts-arphic-uming, fonts-arphic-ukai, qt6-translations-l10n, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, libqt6sql6-odbc, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "odbc-postgresql, tdsodbc, poppler-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_pkg}/conffiles ${_pkg}/postinst ${_pkg}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
