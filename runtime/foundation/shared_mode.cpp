/*
 * Looks for the shared-mode switch among the arguments first and asks the environment only when
 * none matches.
 */
#include "runtime/foundation/shared_mode.h"

namespace zr::foundation {

namespace {

bool IsSharedSwitch(std::string_view arg) {
  if (arg.size() != kSharedSwitch.size() + 1 || (arg[0] != '-' && arg[0] != '/')) return false;
  for (size_t i = 0; i < kSharedSwitch.size(); ++i) {
    char c = arg[i + 1];
    // Raises only the letters a to z, so the result does not depend on the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kSharedSwitch[i]) return false;
  }
  return true;
}

}  // namespace

bool SharedModeAsked(const std::vector<std::string>& args, const platform::Environment& env) {
  for (const std::string& arg : args) {
    if (IsSharedSwitch(arg)) return true;
  }
  return env.Get(std::string(kSharedVariable)) == "1";
}

}  // namespace zr::foundation
