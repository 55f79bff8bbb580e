/*
 * Makes each fixed help window on a screen of its own and compares its place, size, colours and
 * cells with a table of expected values, then checks that releasing the handle removes the window.
 * A second test pins the ends of the manual command list.
 */
#include "runtime/fields/fixed_help.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/fields/dialog_test_rig.h"
#include "runtime/screen/attributes.h"

namespace zr::fields {
namespace {

using testing::Rig;

TEST(FixedHelp, WindowsHoldTheirTextsInTheHelpColours) {
  struct Case {
    const char* name;
    screen::WindowHandle (*make)(screen::Screen&);
    int column, row, width, height;
    std::string title;
    std::span<const std::string_view> lines;
  } cases[] = {
      {"pick", PickCharHelp, 12, 17, 57, 4, "\xB4 Pick Character \xC3", kPickCharHelpLines},
      {"manual", ManualCommandsHelp, 4, 9, 73, 11, "\xB4 Manual Commands \xC3",
       kManualCommandsLines},
      {"choose", ChooseHelp, 20, 10, 40, 6, "\xC4 Choose Help \xC4", kChooseHelpLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case means that the window list can be empty at the end only if this
    // window has gone.
    Rig rig("");
    screen::WindowHandle held = c.make(rig.screen);
    screen::Window* w = held.get();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->open);
    EXPECT_EQ(w->column, c.column);
    EXPECT_EQ(w->row, c.row);
    EXPECT_EQ(w->width, c.width);
    EXPECT_EQ(w->height, c.height);
    EXPECT_EQ(w->title, c.title);
    EXPECT_EQ(w->title_position, 1);
    EXPECT_EQ(w->border, screen::kSingleFrame);
    EXPECT_EQ(w->fill_attribute, screen::kHelpWindowFill);
    EXPECT_EQ(w->border_attribute, screen::kHelpWindowBorder);
    EXPECT_EQ(w->shadow_attribute, screen::kHelpWindowShadow);
    // This has to stop the test on failure, since the loop below indexes the lines up to the
    // height.
    ASSERT_EQ(static_cast<int>(c.lines.size()), c.height);
    for (int r = 1; r <= c.height; ++r) {
      std::string chars;
      std::string attrs;
      rig.screen.WinReadCells(1, r, c.width, w, &chars, &attrs);
      EXPECT_EQ(chars, c.lines[static_cast<size_t>(r - 1)]) << "row " << r;
      EXPECT_EQ(attrs, std::string(static_cast<size_t>(c.width),
                                   static_cast<char>(screen::kHelpWindowFill)));
    }
    // From here on w points to a window that no longer exists.
    held.reset();
    EXPECT_TRUE(rig.screen.windows().empty());
  }
}

TEST(FixedHelp, ManualCommandsBeginWithTheArrows) {
  // Five bytes: blank, up arrow, comma, down arrow, blank.
  EXPECT_EQ(kManualCommandsLines[0].substr(0, 5), std::string(" \x18,\x19 "));
  EXPECT_EQ(kManualCommandsLines[10].substr(0, 5), " ESC ");
}

}  // namespace
}  // namespace zr::fields
