#include "runtime/foundation/data_path.h"

#include "runtime/foundation/program_location.h"
#include "runtime/platform/path.h"

namespace zr::foundation {

bool IsOptionArgument(std::string_view argument) {
  if (argument.empty()) return false;
  if (argument.front() == '-') return true;
  if (argument.front() != '/') return false;
  const std::string_view rest = argument.substr(1);
  if (rest.empty() || rest.find('/') != std::string_view::npos) return false;
  return !platform::PathExists(std::string(argument));
}

DataPathCheck CheckDataPathArgument(const std::vector<std::string>& args, const std::string& cwd) {
  DataPathCheck check;
  if (args.empty()) return check;  // as if the argument were "-"
  // Case does not change the first character's test; the existence test of
  // a "/" argument looks at the name as given.
  if (IsOptionArgument(args.front()) || AsciiUpper(args.front()).find("ZRGV") != std::string::npos) {
    return check;
  }
  check.data_path = platform::FullPath(args.front(), cwd);
  const std::string directory = platform::DirectoryPart(check.data_path);
  check.system_code = platform::SearchDirectory(directory);
  check.verdict = (check.system_code == 0 || check.system_code == 18) ? DataPathVerdict::kAccepted
                                                                      : DataPathVerdict::kInvalid;
  if (!check.passes()) {
    std::string reason = platform::SearchDirectoryProblem(directory);
    if (reason.empty()) reason = "it cannot be searched";
    check.problem = "cannot use the data directory " + directory + ": " + reason;
  }
  return check;
}

}  // namespace zr::foundation
