# Writes the source file that holds the project's version and the commit the
# build is made from (cmake -P, run on every build). The file is rewritten
# only when its text changes, so that a build with nothing new relinks
# nothing.
#
#   cmake -DOUTPUT=... -DVERSION=1.2.3 -DSOURCE_DIR=... -P BuildVersion.cmake
#
# The commit is the short hash of HEAD when SOURCE_DIR is a git checkout and
# git is there; ZR_BUILD_COMMIT in the environment overrides it (a build
# from an unpacked source tree that knows its commit); otherwise it is empty.
set(commit "$ENV{ZR_BUILD_COMMIT}")
if(commit STREQUAL "")
  find_program(_git git)
  if(_git)
    execute_process(
      COMMAND ${_git} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit
      ERROR_QUIET
      RESULT_VARIABLE _result
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT _result EQUAL 0)
      set(commit "")
    endif()
  endif()
endif()
# Only letters and digits reach the C++ string.
string(REGEX REPLACE "[^0-9A-Za-z]" "" commit "${commit}")
string(REGEX REPLACE "[^0-9A-Za-z.~+-]" "" VERSION "${VERSION}")

set(text "// Made by cmake/BuildVersion.cmake at build time; not kept in the tree.
#include \"runtime/platform/version.h\"

namespace zr::platform {

std::string_view ProjectVersion() { return \"${VERSION}\"; }
std::string_view BuildCommit() { return \"${commit}\"; }

}  // namespace zr::platform
")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
