/*
 * Drives ContextHelp with scripted keys and checks the screen through snapshots named in the
 * script. A snapshot placed before a key catches the window while it is open, because ContextHelp
 * has closed it again by the time it returns. The manual hooks are replaced by lambdas, so the
 * tests choose whether a manual exists and can count how often it is opened.
 */
#include "runtime/fields/context_help.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/fields/dialog_test_rig.h"
#include "runtime/fields/fixed_help.h"

namespace zr::fields {
namespace {

using testing::Rig;

bool Contains(const std::string& row, std::string_view text) {
  return row.find(text) != std::string::npos;
}

TEST(ContextHelp, WithoutAHelpWindowSaysNoHelpIsDefined) {
  Rig rig("<snapshot help>k");
  EXPECT_EQ(ContextHelp(rig.context, nullptr), nullptr);
  const platform::Snapshot& s = rig.SnapshotNamed("help");
  // Column 11: 8 blanks, the 3-byte frame character, the box's column 1.
  EXPECT_EQ(s.text[11].find(std::string(kNoHelpText)), 12u);
  EXPECT_FALSE(Contains(s.text[12], "F1-Online Manual"));
  // After the return the box is gone: the place where its text began is blank again.
  EXPECT_EQ(rig.console.TextAt(11, 12, 10), std::string(10, ' '));
}

// The first script has no key after F1, so the loop must end by itself; the second needs three
// reads, two that open the manual and an Esc that leaves.
TEST(ContextHelp, MarksTheManualAndOpensItOnF1) {
  struct Case {
    const char* what;
    bool with_window;
    const char* keys;
    int manual_opens;
  } cases[] = {
      {"no help window: F1 opens the manual and ends", false, "<snapshot help><F1>", 1},
      {"a help window is shown again after the manual", true,
       "<snapshot help><F1><snapshot again><F1><Esc>", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.keys);
    int opens = 0;
    rig.fields.manual.available = [] { return true; };
    rig.fields.manual.open = [&] { ++opens; };
    // Declared after rig, so the handle is destroyed before the screen its window belongs to.
    screen::WindowHandle held = c.with_window ? ChooseHelp(rig.screen) : screen::WindowHandle();
    screen::Window* help = held.get();
    EXPECT_EQ(ContextHelp(rig.context, help), help);
    EXPECT_EQ(opens, c.manual_opens);
    const platform::Snapshot& s = rig.SnapshotNamed("help");
    // The box has its single text row at 12, which puts its bottom frame on row 13. Rows count
    // from 1 here, while the snapshot's text is indexed from 0.
    const int bottom = c.with_window ? 10 + 6 : 13;
    EXPECT_TRUE(Contains(s.text[static_cast<size_t>(bottom - 1)], "▌F1-Online Manual▐"));
    if (c.with_window) {
      EXPECT_TRUE(Contains(rig.SnapshotRow("again", 10), "Select  one of the  choices"));
      EXPECT_TRUE(Contains(rig.SnapshotRow("again", bottom), "▌F1-Online Manual▐"));
    }
  }
}

// An inner width of 18 makes 20 columns with the frame, the widest window that still goes without
// the mark. The manual is available, so the width alone keeps the mark away.
TEST(ContextHelp, NarrowOrFramelessWindowsCarryNoManualMark) {
  Rig rig("<snapshot narrow>k");
  rig.fields.manual.available = [] { return true; };
  rig.fields.manual.open = [] {};
  screen::Window* w = rig.screen.WinCreate({.column = 5,
                                            .row = 5,
                                            .width = 18,
                                            .height = 1,
                                            .fill_attribute = 0x2F,
                                            .border_attribute = 0x2E,
                                            .shadow_attribute = 8,
                                            .border = screen::kSingleFrame,
                                            .title_position = 1});
  ContextHelp(rig.context, w);
  // The window's only text row is 5, so its bottom frame is row 6.
  EXPECT_FALSE(Contains(rig.SnapshotRow("narrow", 6), "F1-Online"));
  rig.screen.WinDispose(w);
}

}  // namespace
}  // namespace zr::fields
