# Warnings for the project's own code, in every build of it: the presets of
# the main build (gcc), the sanitizer build and the fuzz build (clang).
#
# A variable read in its own initialisation (`const QString kText = kText;`)
# is refused. clang reports that at every optimisation level
# (-Wuninitialized, part of -Wall). gcc 12 reports only what its optimiser
# happens to follow: a local self-initialisation always, one at namespace
# scope (zero-initialised first, then copied from itself) not reliably, so
# texts meant to be constant are best made constexpr, which no compiler lets
# refer to itself.
#
# Third-party headers (Qt, GoogleTest, libcurl, libxlsxwriter) come in through
# imported targets, whose include folders CMake passes as system folders
# (-isystem): their warnings never reach this build, and the project's own
# code is never silenced to hide them.
option(MTL_WARNINGS_AS_ERRORS "Make every warning of the project's own code an error" OFF)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Werror=uninitialized)
if(MTL_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # gcc counts its guesses (-Wmaybe-uninitialized) under the same name; they
  # stay warnings, as it guesses wrong about std::optional<QString>
  add_compile_options(-Wno-error=maybe-uninitialized)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # what platform/core/thread_safety.h marks: a guarded member used without
  # its lock held is refused
  add_compile_options(-Wthread-safety -Werror=thread-safety)
endif()
