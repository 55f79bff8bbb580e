// MakeConsole: the terminal, or the headless console for scripted runs.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "runtime/platform/console.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/console/terminal_console.h"

namespace zr::platform {

// ZR_CONSOLE picks the kind; unset or empty means the terminal. A bad setting or key script gives
// a null pointer with the reason in *error.
std::unique_ptr<Console> MakeConsole(Clock* clock, std::string* error) {
  const char* kind = std::getenv("ZR_CONSOLE");
  if (kind != nullptr && std::strcmp(kind, "headless") == 0) {
    std::string script;
    // With ZR_KEYS unset or empty, the headless console runs on an empty script.
    if (const char* path = std::getenv("ZR_KEYS"); path != nullptr && *path != '\0') {
      std::ifstream file(path, std::ios::binary);
      if (!file) {
        *error = std::string("cannot read the key script ") + path;
        return nullptr;
      }
      std::ostringstream text;
      text << file.rdbuf();
      script = text.str();
      std::vector<ScriptItem> items;
      std::string why;
      // This parse serves only as a check, so that a malformed script is reported with its path
      // before a console exists. The items are dropped, and the console receives the script text
      // itself.
      if (!ParseKeyScript(script, &items, &why)) {
        *error = std::string(path) + ": " + why;
        return nullptr;
      }
    }
    HeadlessOptions options;
    if (const char* snapshot = std::getenv("ZR_SNAPSHOT")) options.snapshot_path = snapshot;
    const char* no_color = std::getenv("NO_COLOR");
    // Any non-empty value counts, even "0".
    options.monochrome = no_color != nullptr && *no_color != '\0';
    if (const char* rows = std::getenv("ZR_CONSOLE_ROWS")) {
      // atoi gives 0 for text that does not begin with a number, and that value is passed on as it
      // is.
      options.terminal_rows = std::atoi(rows);
    }
    return std::make_unique<HeadlessConsole>(clock, script, std::move(options));
  }
  if (kind != nullptr && *kind != '\0' && std::strcmp(kind, "terminal") != 0) {
    *error = std::string("ZR_CONSOLE must be \"headless\" or \"terminal\", not \"") + kind +
             "\"";
    return nullptr;
  }
  return TerminalConsole::Open(TerminalSettingsFromEnvironment(), error);
}

}  // namespace zr::platform
