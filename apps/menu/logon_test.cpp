#include "apps/menu/logon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/menu/passwords.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/screen/keyboard.h"

namespace zr::qx {
namespace {

// 300 operators; the last one is ANN with the password "right".
std::vector<PasswordRecord> ManyOperators() {
  std::vector<PasswordRecord> records;
  for (int i = 0; i < 299; ++i) {
    records.push_back(MakePasswordRecord("OP" + std::to_string(i), "pw", static_cast<uint8_t>(i % 10)));
  }
  records.push_back(MakePasswordRecord("ANN", "right", 4));
  return records;
}

// The Esc check during the search is looked at once a record, and never
// waits: the keyboard's clock (virtual, moved only by waits) stands still
// over a failed search of 300 operators, where a wait of one poll slice a
// record would have cost 6 seconds.
TEST(LogonTest, SearchOverManyOperatorsNeverWaitsForTheKeyboard) {
  platform::VirtualClock clock(platform::LocalTime{});
  // The operator does nothing for a minute: every wait would move the clock.
  platform::HeadlessConsole console(&clock, "<wait 60s>x");
  screen::Keyboard keyboard(console, clock);
  const std::vector<PasswordRecord> records = ManyOperators();
  int looks = 0;
  const std::function<bool()> esc = EscTypedCheck(keyboard);
  const auto counted = [&] {
    ++looks;
    return esc();
  };
  const int64_t before = clock.MonotonicMs();
  EXPECT_FALSE(CheckLogon("NOBODY", "wrong", "", records, counted).ok);
  EXPECT_EQ(looks, 300);
  EXPECT_EQ(clock.MonotonicMs() - before, 0) << "the search waited for keys";
  const LogonResult found = CheckLogon("ANN", "RIGHT", "", records, counted);
  EXPECT_TRUE(found.ok);
  EXPECT_EQ(found.level, 4);
  EXPECT_EQ(clock.MonotonicMs() - before, 0);
}

TEST(LogonTest, EscTypedDuringTheSearchEndsIt) {
  platform::VirtualClock clock(platform::LocalTime{});
  platform::HeadlessConsole console(&clock, "a<Esc>");
  screen::Keyboard keyboard(console, clock);
  // The first look takes the "a" and goes on, the second takes Esc.
  const LogonResult result = CheckLogon("ANN", "right", "", ManyOperators(), EscTypedCheck(keyboard));
  EXPECT_FALSE(result.ok);
}

}  // namespace
}  // namespace zr::qx
