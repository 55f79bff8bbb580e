#include "runtime/platform/settings_dir.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

TEST(WorkDirectoryTest, ChoosesByTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* want;
  } cases[] = {
      {{{"ESPATH", "/w"}, {"XDG_RUNTIME_DIR", "/run/user/1"}}, "/w/"},
      {{{"ESPATH", "/w/"}}, "/w/"},
      {{{"ESPATH", ""}, {"XDG_RUNTIME_DIR", "/run/user/1"}}, "/run/user/1/keepsake/"},
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/keepsake/"},
      {{{"HOME", "/home/a b"}}, "/home/a b/.local/state/keepsake/"},
  };
  for (const Case& c : cases) EXPECT_EQ(WorkDirectory(Environment(c.env)), c.want);
}

}  // namespace
}  // namespace zr::platform
