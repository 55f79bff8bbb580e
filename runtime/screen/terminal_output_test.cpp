// What typing into a field costs on the terminal: the screen layer's writes
// followed by the terminal writer's frame. A typed character rewrites the
// field's shown text in its window (as the field editor does); only the
// changed cells may travel to the terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/platform/console/screen_writer.h"
#include "runtime/screen/screen_test_console.h"
#include "runtime/screen/window.h"

namespace zr::screen {
namespace {

using testing::TestConsole;

constexpr size_t kMostBytesForOneCharacter = 64;

// A form as the data-entry program shows it: a background, a framed form
// window with labels, a menu bar over it, the field on row 2 at column 18.
struct Form {
  Form()
      : clock(platform::LocalTime{}),
        screen(console, clock, ScreenEnvironment{}),
        writer(platform::WriterOptions{}) {
    screen.ScrInit(nullptr);
    screen.video().state().background_character = 176;
    screen.video().state().background_attribute = 0x17;
    screen.ScrRedraw();
    form = screen.WinCreate({.column = 4,
                             .row = 5,
                             .width = 74,
                             .height = 17,
                             .fill_attribute = 0x1F,
                             .border_attribute = 0x1B,
                             .shadow_attribute = 0x08,
                             .border = kSingleFrame,
                             .title_position = 1,
                             .title = " Item ",
                             .id = 1});
    for (int row = 2; row <= 13; ++row) {
      screen.WinWrite(" Label of row " + std::to_string(row), 0x1E, 1, row, form);
    }
    screen.WinSetOpen(form, true);
    bar = screen.WinCreate({.column = 1,
                            .row = 1,
                            .width = 80,
                            .height = 1,
                            .fill_attribute = 0x30,
                            .border_attribute = 0x30});
    screen.WinWrite(" Browse  Records  Options  Quit", 0x30, 1, 1, bar);
    screen.WinSetOpen(bar, true);
  }

  // The bytes the terminal gets for the screen as it stands now.
  size_t Frame() {
    std::string out;
    const platform::Console& c = console;
    writer.Render(c.Cells(), console.Rows(), platform::CursorState{}, &out);
    return out.size();
  }

  TestConsole console{25};
  platform::VirtualClock clock;
  Screen screen;
  platform::ScreenWriter writer;
  Window* form = nullptr;
  Window* bar = nullptr;
};

TEST(TerminalOutput, TypingOneCharacterSendsOnlyWhatChanged) {
  for (const bool field_in_top_window : {true, false}) {
    SCOPED_TRACE(field_in_top_window ? "field in the top window" : "field in a lower window");
    Form f;
    if (field_in_top_window) f.screen.WinToFront(f.form);
    std::string value(40, ' ');
    // The edit begins: the field is shown in the attribute of the field
    // being edited.
    f.screen.WinWrite(value, 0x0F, 18, 2, f.form);
    EXPECT_GT(f.Frame(), 1000u) << "the first frame draws the whole screen";
    size_t most = 0;
    const std::string typed = "POCKET WATCH, SILVER";
    for (size_t i = 0; i < typed.size(); ++i) {
      value[i] = typed[i];
      f.screen.WinWrite(value, 0x0F, 18, 2, f.form);
      const size_t bytes = f.Frame();
      // A typed space over a blank changes no cell at all.
      if (typed[i] != ' ') {
        EXPECT_GT(bytes, 0u) << "character " << i;
      }
      EXPECT_LE(bytes, kMostBytesForOneCharacter) << "character " << i;
      most = std::max(most, bytes);
    }
    // The figure, for the test report (--gtest_output=xml).
    ::testing::Test::RecordProperty(field_in_top_window ? "most_bytes_top" : "most_bytes_lower",
                                    static_cast<int>(most));
    EXPECT_EQ(f.console.TextAt(4 + 18 - 1, 5 + 2 - 1, static_cast<int>(typed.size())), typed);
  }
}

TEST(TerminalOutput, NothingChangedSendsNothing) {
  Form f;
  f.Frame();
  f.screen.WinWrite(" Label of row 2", 0x1E, 1, 2, f.form);  // the same cells again
  EXPECT_EQ(f.Frame(), 0u);
}

}  // namespace
}  // namespace zr::screen
