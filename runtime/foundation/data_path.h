// The data-path argument: the first command-line argument names the
// directory of the application's data files, unless it is an option or the
// global-space argument.
//
// The tests for an option and for "ZRGV" look at an upper-cased copy; the
// path itself keeps its case. An argument beginning with "-" is an option.
// One beginning with "/" is an option only when it is a single part (no
// further "/") that names nothing in the root directory ("/LCD", "/K");
// otherwise it is an absolute path, since "/" is the path separator.
//
// An accepted argument is expanded to a full path; the directory part of
// that path (up to and including its last "/") must exist and be readable:
// "/data/" asks for /data/, "/data" only for /.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::foundation {

inline constexpr std::string_view kInvalidPathText = "*** You have supplied an invalid path - Program Aborted ***";

// True when the argument is an option (see above).
bool IsOptionArgument(std::string_view argument);

enum class DataPathVerdict {
  kNoDataPath,  // no argument, an option, or a "ZRGV" argument: passes, data path unchanged
  kAccepted,    // the argument names a usable data path
  kInvalid,     // its directory part cannot be searched: the program must end
};

struct DataPathCheck {
  DataPathVerdict verdict = DataPathVerdict::kNoDataPath;
  std::string data_path;  // the expanded path when accepted
  int system_code = 0;    // the directory search's code (0 or 18 pass)
  bool passes() const { return verdict != DataPathVerdict::kInvalid; }
  // When invalid: the line that tells the user why, "cannot use the data
  // directory DIR: REASON" (REASON in the system's words).
  std::string problem;
};

// Checks args[0] (args excludes the program name) against cwd.
DataPathCheck CheckDataPathArgument(const std::vector<std::string>& args, const std::string& cwd);

}  // namespace zr::foundation
