// The search path along which support files (screen files, menu files, the
// manual, printer definitions) are looked up.
//
// It is, in this order: the directories of ZRPATH (separated by ":" or
// ";"), those of PATH (":"), the program directory, and the data directory
// beside it, <program directory>/../share/keepsake/. A look-up tries the
// current directory first, then each directory from left to right, each by
// the exact name and then by a name differing only in letter case; the
// first hit wins. Nothing is ever cut.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/env.h"

namespace zr::foundation {

// Where support files are looked for, in the words of a message to the user.
inline constexpr std::string_view kSupportPathWords =
    "the support path (ZRPATH, PATH, the program's directory and its ../share/keepsake)";

class SearchPath {
 public:
  SearchPath() = default;
  explicit SearchPath(std::vector<std::string> directories);

  static SearchPath Build(const platform::Environment& env, const std::string& program_directory);

  const std::vector<std::string>& directories() const { return directories_; }
  // The directories joined with ":".
  std::string Text() const;

  // The path of the support file name, or nullopt when it is nowhere.
  std::optional<std::string> Find(std::string_view name, const std::string& cwd) const;

 private:
  std::vector<std::string> directories_;
};

}  // namespace zr::foundation
