/*
 * Joins a program's name, the project version and, when the commit is known, the commit in
 * parentheses.
 */
#include "runtime/platform/version.h"

namespace zr::platform {

std::string VersionLine(std::string_view program_name) {
  std::string line(program_name);
  line += ' ';
  line += ProjectVersion();
  const std::string_view commit = BuildCommit();
  if (!commit.empty()) {
    line += " (commit ";
    line += commit;
    line += ')';
  }
  return line;
}

}  // namespace zr::platform
