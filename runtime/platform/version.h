// The version of the suite, one for every program of the build.
//
// The number is the build's project version (CMakeLists.txt); the commit is
// the one the build was made from, where it is known. Both are written into
// a source file of the build tree at build time (cmake/BuildVersion.cmake).
#pragma once

#include <string>
#include <string_view>

namespace zr::platform {

// "1.2.3".
std::string_view ProjectVersion();
// A short commit hash of letters and digits; empty when unknown.
std::string_view BuildCommit();

// The line a program prints for --version:
//   "keepsake 1.2.3"  or  "keepsake 1.2.3 (commit 0123456789ab)".
std::string VersionLine(std::string_view program_name);

}  // namespace zr::platform
