#include "runtime/platform/settings_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/platform/path.h"

namespace zr::platform {
namespace {

std::string WithSeparator(std::string dir) {
  if (dir.empty() || dir.back() != kPathSeparator) dir.push_back(kPathSeparator);
  return dir;
}

}  // namespace

bool IsWritableDirectory(const std::string& dir) {
  return !dir.empty() && IsDirectory(dir) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string SettingsDirectory(const Environment& environment,
                              const std::string& program_directory) {
  const std::string chosen = environment.Get("ZRSETTINGS");
  if (!chosen.empty()) return WithSeparator(chosen);
  if (IsWritableDirectory(program_directory)) return WithSeparator(program_directory);
  std::string config = environment.Get("XDG_CONFIG_HOME");
  if (config.empty()) config = JoinPath(environment.Get("HOME"), ".config");
  return WithSeparator(JoinPath(config, "keepsake"));
}

std::string WorkDirectory(const Environment& environment) {
  const std::string chosen = environment.Get("ESPATH");
  if (!chosen.empty()) return WithSeparator(chosen);
  const std::string runtime = environment.Get("XDG_RUNTIME_DIR");
  if (!runtime.empty()) return WithSeparator(JoinPath(runtime, "keepsake"));
  std::string state = environment.Get("XDG_STATE_HOME");
  if (state.empty()) state = JoinPath(environment.Get("HOME"), ".local/state");
  return WithSeparator(JoinPath(state, "keepsake"));
}

bool EnsureDirectory(const std::string& dir) {
  if (dir.empty()) return false;
  if (IsDirectory(dir)) return true;
  std::string prefix;
  size_t at = 0;
  while (at <= dir.size()) {
    const size_t next = dir.find(kPathSeparator, at);
    const size_t end = next == std::string::npos ? dir.size() : next;
    prefix = dir.substr(0, end);
    if (!prefix.empty() && !IsDirectory(prefix)) {
      if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return IsDirectory(dir);
}

}  // namespace zr::platform
