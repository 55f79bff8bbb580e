/*
 * Runs a table of argument lists and ZRSHARED values through the shared-mode check, including near
 * misses of the switch.
 */
#include "runtime/foundation/shared_mode.h"

#include <gtest/gtest.h>

namespace zr::foundation {
namespace {

TEST(SharedModeSwitchTest, TheSwitchOrTheEnvironmentTurnsItOn) {
  struct Case {
    std::vector<std::string> args;
    const char* variable;  // null: not set
    bool on;
  };
  const Case cases[] = {
      {{}, nullptr, false},
      {{"/data dir", "-SHARED"}, nullptr, true},
      {{"-shared"}, nullptr, true},
      {{"/Shared"}, nullptr, true},
      {{"-SHAREDX"}, nullptr, false},
      {{"SHARED"}, nullptr, false},
      {{"--shared"}, nullptr, false},
      {{}, "1", true},
      {{}, "0", false},
      {{}, "", false},
      {{}, "yes", false},
      {{"-SHARED"}, "0", true},
  };
  // Each case gets a fresh environment, so a value set for one cannot leak into the next. In the
  // last case the switch wins over a variable of 0.
  for (const Case& c : cases) {
    platform::Environment env;
    if (c.variable != nullptr) env.Set("ZRSHARED", c.variable);
    EXPECT_EQ(SharedModeAsked(c.args, env), c.on)
        << (c.args.empty() ? "" : c.args.back()) << " ZRSHARED=" << (c.variable ? c.variable : "-");
  }
}

}  // namespace
}  // namespace zr::foundation
