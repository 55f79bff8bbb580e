/*
 * Builds the ordered list of directories for support files from the environment and the program's
 * directory, and hands look-ups along it to the platform layer.
 */
#include "runtime/foundation/search_path.h"

#include "runtime/platform/path.h"

namespace zr::foundation {

SearchPath::SearchPath(std::vector<std::string> directories) : directories_(std::move(directories)) {}

SearchPath SearchPath::Build(const platform::Environment& env, const std::string& program_directory) {
  std::vector<std::string> dirs = platform::SplitPathList(env.Get("ZRPATH"), true);
  for (std::string& dir : platform::SplitPathList(env.Get("PATH"), false)) dirs.push_back(std::move(dir));
  // An empty program directory adds neither entry, as there is nothing to place the second one
  // beside. FullPath resolves the "..": /opt/bin/ gives /opt/share/keepsake/.
  if (!program_directory.empty()) {
    dirs.push_back(program_directory);
    dirs.push_back(platform::FullPath(platform::JoinPath(program_directory, "../share/keepsake/"), "/"));
  }
  return SearchPath(std::move(dirs));
}

std::string SearchPath::Text() const {
  std::string out;
  for (const std::string& dir : directories_) {
    if (!out.empty()) out.push_back(':');
    out += dir;
  }
  return out;
}

std::optional<std::string> SearchPath::Find(std::string_view name, const std::string& cwd) const {
  return platform::FindAlongPath(name, cwd, directories_);
}

}  // namespace zr::foundation
