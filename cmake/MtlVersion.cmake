# MTL_PACKAGE_VERSION: the project's version, the one place it is written.
# A build of a commit that carries the tag v<version> is that version; any
# other commit adds +git<commit date>.<short commit>, so that later builds sort
# after the release and every package names the commit it came from.
set(MTL_PACKAGE_VERSION "${PROJECT_VERSION}")
find_package(Git QUIET)
# (read at configure time: scripts/package configures before every build)
if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc ERROR_QUIET)
  if(_rc EQUAL 0)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" tag --points-at HEAD
                    OUTPUT_VARIABLE _tags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" _tags "${_tags}")
    if(NOT "v${PROJECT_VERSION}" IN_LIST _tags)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%cd
                              --date=format:%Y%m%d
                      OUTPUT_VARIABLE _date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      set(MTL_PACKAGE_VERSION "${PROJECT_VERSION}+git${_date}.${_commit}")
    endif()
  endif()
endif()
