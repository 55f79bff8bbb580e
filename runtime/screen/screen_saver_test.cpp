/*
 * Drives the saver through real keyboard reads over a headless console, with a key script and a
 * virtual clock instead of real waiting. Each test builds its own Rig, and a KbdRead call lets the
 * scripted waits pass while the idle hook runs. Which key comes back tells whether the saver ran,
 * since it swallows the key that ends it. Snapshots taken from the script show the screen while
 * the saver is active.
 */
#include "runtime/screen/screen_saver.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::screen {
namespace {

// Builds a start time; only the time of day matters to the saver, and the fields not set here keep
// their defaults.
platform::LocalTime At(int hour, int minute, int second) {
  platform::LocalTime t;
  t.year = 2000;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// The layers the saver sits on, over a headless console driven by a key
// script and a virtual clock.
struct Rig {
  // Members are built in the order they are declared, so each layer exists before the one that
  // refers to it. The saver is destroyed first, while the keyboard whose hook it clears is still
  // alive.
  explicit Rig(const std::string& keys, platform::LocalTime start = At(9, 0, 0))
      : clock(start), console(&clock, keys), keyboard(console, clock),
        screen(console, clock, ScreenEnvironment{}), saver(screen, keyboard) {
    // Reading past the end of the script throws, so a test that loses a key it expected fails
    // instead of waiting on.
    console.OnScriptUsedUp([] { throw std::runtime_error("key script used up"); });
    screen.ScrInit(nullptr);
    saver.Start([] { return std::string(" 9:05:07 am"); });
  }
  platform::VirtualClock clock;
  platform::HeadlessConsole console;
  Keyboard keyboard;
  Screen screen;
  ScreenSaver saver;
};

// Looks at one row at a time, so a text that runs over a row end is not found.
bool ScreenHasText(const platform::Snapshot& s, const std::string& text) {
  for (const std::string& row : s.text) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// The limits are tested on both sides of 5 seconds, with the same pair again across midnight. From
// 23:59:58 a wait of 4 s ends at 00:00:02 and counts as 4, while 6 s ends at 00:00:04 and counts
// as 6.
TEST(ScreenSaver, StartsOnlyAfterMoreThanTheDelay) {
  struct Case {
    const char* what;
    int16_t delay;
    const char* idle;  // the wait before the first key
    platform::LocalTime start;
    bool starts;
  } cases[] = {
      {"shorter than the delay", 5, "<wait 4900ms>", At(9, 0, 0), false},
      {"more than the delay", 5, "<wait 5200ms>", At(9, 0, 0), true},
      {"delay 0 never", 0, "<wait 3600s>", At(9, 0, 0), false},
      {"a negative delay never", -1, "<wait 3600s>", At(9, 0, 0), false},
      {"across midnight, shorter", 5, "<wait 4s>", At(23, 59, 58), false},
      {"across midnight, longer", 5, "<wait 6s>", At(23, 59, 58), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The key that ends the saver is thrown away: the program gets the next.
    Rig rig(std::string(c.idle) + "a<wait 1s>b", c.start);
    // Has to follow the Rig's construction, because Start sets the delay back to 150.
    rig.saver.set_delay(c.delay);
    // If the saver started, "a" ended it and was dropped, so the read gives "b". The 1 s before
    // "b" is shorter than the delay of 5, so the saver does not start a second time.
    EXPECT_EQ(rig.keyboard.KbdRead(), c.starts ? 'b' : 'a');
  }
}

TEST(ScreenSaver, ShowsTheWanderingWindowAndRestoresTheScreenExactly) {
  // After "a" the saver starts a little past 5 s, so the first snapshot at 7 s finds it running.
  // The second comes 6 s later, longer than the roughly 5 s stay at one place, so a move lies
  // between them. The 2 s before "c" are too short to start it again.
  Rig rig("<wait 2s>a<wait 7s><snapshot saving><wait 6s><snapshot moved>b<wait 2s>c");
  rig.saver.set_delay(5);
  // Something on the screen: a framed window, and the cursor somewhere.
  Window* w = rig.screen.WinCreate({.column = 10,
                                    .row = 5,
                                    .width = 30,
                                    .height = 6,
                                    .fill_attribute = 0x4E,
                                    .border_attribute = 0x4F,
                                    .shadow_attribute = 0x08,
                                    .border = kSingleFrame,
                                    .title_position = 1,
                                    .title = "DATA"});
  ASSERT_NE(w, nullptr);
  rig.screen.WinWrite("Items on file: 42", 0, 2, 2, w);
  rig.screen.WinSetOpen(w, true);
  rig.console.SetCursorShape(platform::CursorShape::kInsert);
  rig.console.SetCursor(17, 9);
  // Taken after the window, the cursor and its shape are set, so it is the state the saver must
  // bring back.
  const platform::Snapshot before = rig.console.TakeSnapshot();

  EXPECT_EQ(rig.keyboard.KbdRead(), 'a');  // 2 s: no saver
  EXPECT_EQ(rig.keyboard.KbdRead(), 'c');  // the saver ran and swallowed b

  const std::vector<platform::Snapshot>& shots = rig.console.Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  for (const platform::Snapshot& s : shots) {
    SCOPED_TRACE(s.label);
    EXPECT_TRUE(ScreenHasText(s, "Screen Save Activated"));
    EXPECT_TRUE(ScreenHasText(s, "Press Any Key to Continue"));
    EXPECT_TRUE(ScreenHasText(s, "9:05:07 am"));
    // The program's own text must be gone, which shows that the screen was cleared and not just
    // drawn over.
    EXPECT_FALSE(ScreenHasText(s, "Items on file"));
  }
  // The window has moved between the two moments.
  EXPECT_NE(shots[0].text, shots[1].text);

  const platform::Snapshot after = rig.console.TakeSnapshot();
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_EQ(after.cursor_column, 17);
  EXPECT_EQ(after.cursor_row, 9);
  EXPECT_EQ(after.cursor_shape, platform::CursorShape::kInsert);
  // The saver's window is gone from the window list.
  ASSERT_EQ(rig.screen.windows().size(), 1u);
  EXPECT_EQ(rig.screen.top_window(), w);
  // WanderingWindow turns this setting off while it runs and must leave it on.
  EXPECT_TRUE(rig.screen.restore_on_close());
}

TEST(ScreenSaver, NoProcedureNoSaver) {
  Rig rig("<wait 60s>a<wait 1s>b");
  rig.saver.set_delay(5);
  rig.saver.SetProcedure({});
  // 60 s is far over the delay, yet the check returns before it touches the screen, so "a" reaches
  // the program.
  EXPECT_EQ(rig.keyboard.KbdRead(), 'a');
}

TEST(ScreenSaver, AskScreenSaveDelay) {
  // The script can be empty because this test never reads a key; the prompt is played by a lambda.
  Rig rig("");
  EXPECT_EQ(rig.saver.delay(), 150);
  struct Case {
    const char* answer;
    bool esc;
    int16_t delay;
  } cases[] = {
      {" 60", false, 60}, {"  0", false, 0}, {"600", false, 600}, {"  5", false, 5},
      {"300", true, 5},  // left with Esc: unchanged
  };
  // All cases share one saver, so each starts from the delay the one before left. The last expects
  // 5 from the fourth case: its "300" is valid and is written to the answer, but the false result
  // discards it.
  for (const Case& c : cases) {
    std::string asked_default, asked_picture, asked_question;
    int asked_width = 0;
    rig.saver.AskScreenSaveDelay([&](std::string_view question, int width,
                                     std::string_view default_answer, std::string_view picture,
                                     const std::function<bool(std::string_view)>& validate,
                                     std::string* answer) {
      asked_question = question;
      asked_width = width;
      asked_default = default_answer;
      asked_picture = picture;
      EXPECT_TRUE(validate(c.answer));
      *answer = c.answer;
      return !c.esc;
    });
    EXPECT_EQ(rig.saver.delay(), c.delay) << c.answer;
    EXPECT_EQ(asked_question, "Delay Before Screen Save, 5..600 secs. [0 == Disable Screen Save]");
    EXPECT_EQ(asked_width, 78);
    EXPECT_EQ(asked_picture, "3#");
    EXPECT_EQ(asked_default.size(), 3u);
  }
  // "4" and "601" lie just outside the range, "  1" falls in the gap between 0 and 5, "abc" and
  // "-5" hold characters that are not digits, and "1000" has too many digits.
  for (const char* rejected : {"4", "601", "  1", "abc", "-5", "", "1000"}) {
    EXPECT_FALSE(ValidScreenSaveDelay(rejected)) << rejected;
  }
  // The default answer is the current delay in 3 digits.
  rig.saver.set_delay(45);
  rig.saver.AskScreenSaveDelay([](std::string_view, int, std::string_view default_answer,
                                  std::string_view, const std::function<bool(std::string_view)>&,
                                  std::string*) {
    EXPECT_EQ(default_answer, " 45");
    return false;
  });
  EXPECT_EQ(rig.saver.delay(), 45);
}

}  // namespace
}  // namespace zr::screen
