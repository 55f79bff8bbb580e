#include "apps/catalogue/notice_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/screen/screen_test_console.h"

namespace zr::catalogue {
namespace {

struct Rig {
  Rig() : clock(platform::LocalTime{}), screen(console, clock, screen::ScreenEnvironment{}) {
    screen.ScrInit(nullptr);
    screen.ScrRedraw();
  }
  screen::testing::TestConsole console{25};
  platform::VirtualClock clock;
  screen::Screen screen;
};

TEST(NoticeBox, FramedTextWithOrWithoutShadowGoneWithItsHandle) {
  struct Case {
    uint8_t shadow;
    bool shadowed;
  };
  for (const Case c : {Case{8, true}, Case{0, false}}) {
    Rig rig;
    const std::vector<uint16_t> before = rig.console.Shown();
    {
      screen::WindowHandle box = ShowNoticeBox(rig.screen, 21, 12, 37, kInitializingText, c.shadow);
      ASSERT_TRUE(box);
      // The frame stands one cell round the inside.
      EXPECT_EQ(rig.console.CharAt(20, 11), 218);
      EXPECT_EQ(rig.console.TextAt(21, 12, 37), std::string(kInitializingText));
      EXPECT_EQ(rig.console.AttributeAt(21, 12), kNoticeBoxAttribute);
      // The shadow: one column right of and one row below the frame.
      EXPECT_EQ(rig.console.AttributeAt(59, 14) != before[13 * 80 + 58] >> 8, c.shadowed);
    }
    EXPECT_EQ(rig.console.Shown(), before);
  }
  // A text with the byte that starts a colour change is shown as it is.
  Rig rig;
  const std::string text = "A\xFF" "B";
  screen::WindowHandle box = ShowNoticeBox(rig.screen, 2, 2, 3, text, 0);
  EXPECT_EQ(rig.console.TextAt(2, 2, 3), text);
}

}  // namespace
}  // namespace zr::catalogue
