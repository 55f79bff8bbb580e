/*
 * Checks the fatal screen's row drawing, key reading and program end against a headless console
 * whose cells can be read back. A test first calls Open, which builds the console, keyboard,
 * screen and failure UI over one virtual clock and supplies the scripted keys. Drawing then goes
 * through the UI and is read from the console. The end callback only collects exit codes, so
 * EndProgram returns here and the code can be compared.
 */
#include "runtime/program/fatal_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::program {
namespace {

class FatalScreenTest : public ::testing::Test {
 protected:
  FatalScreenTest() : clock_(platform::LocalTime{}) {}

  void Open(const std::string& keys) {
    console_ = std::make_unique<platform::HeadlessConsole>(&clock_, keys);
    // A read past the script throws, so a test that asks for one key too many fails instead of
    // waiting.
    console_->OnScriptUsedUp([] { throw std::runtime_error("waited for a key too many"); });
    keyboard_ = std::make_unique<screen::Keyboard>(*console_, clock_);
    screen_ = std::make_unique<screen::Screen>(*console_, clock_, screen::ScreenEnvironment{});
    screen_->ScrInit(nullptr);
    ui_ = std::make_unique<ScreenFailureUi>(*screen_, *keyboard_,
                                            [this](int code) { ended_.push_back(code); });
  }
  // Fills every cell of the row with the character.
  void Fill(int row, char c) {
    // The attribute differs from the 0x07 of the failure screen, so an attribute check tells
    // freshly written cells from old ones.
    screen_->WinWrite(std::string(80, c), 0x1F, 1, row, nullptr);
  }
  static std::string Padded(std::string text) {
    text.resize(80, ' ');
    return text;
  }

  // Members go in reverse order: the UI before the screen and keyboard it refers to, and those
  // before the console and clock.
  platform::VirtualClock clock_;
  std::unique_ptr<platform::HeadlessConsole> console_;
  std::unique_ptr<screen::Keyboard> keyboard_;
  std::unique_ptr<screen::Screen> screen_;
  std::unique_ptr<ScreenFailureUi> ui_;
  std::vector<int> ended_;
};

TEST_F(FatalScreenTest, RowsAreClearedAcrossTheScreenAndCutAtItsWidth) {
  Open("");
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"short text over an old row", "Disk read error", Padded("Disk read error")},
      {"empty text clears the row", "", Padded("")},
      {"longer than the screen", std::string(75, 'a') + "bcdefghij",
       std::string(75, 'a') + "bcdef"},
  };
  // In the long case 75 + 9 = 84 characters are given; the last four, "ghij", fall beyond column
  // 80 and are dropped.
  for (const Case& c : cases) {
    Fill(2, '#');
    ui_->ShowRow(2, c.text);
    EXPECT_EQ(console_->TextAt(1, 2, 80), c.shown) << c.what;
    EXPECT_EQ(console_->AttributeAt(80, 2), 0x07) << c.what;
    EXPECT_EQ(console_->TextAt(1, 3, 80), Padded("")) << c.what << ": the next row untouched";
  }
  Fill(3, '#');
  ui_->ClearRow(3);
  EXPECT_EQ(console_->TextAt(1, 3, 80), Padded(""));
}

TEST_F(FatalScreenTest, EveryCharacterShowsAsItself) {
  Open("");
  // 255 at the end of the text and a 0 in it: neither ends nor shortens it.
  const std::string text = std::string("A\0B", 3) + "\xFF";
  ui_->ShowRow(1, text);
  EXPECT_EQ(console_->CharAt(1, 1), 'A');
  // The 0 takes up a cell that looks blank, so the B stays in column 3.
  EXPECT_EQ(console_->CharAt(2, 1), ' ');
  EXPECT_EQ(console_->CharAt(3, 1), 'B');
  EXPECT_EQ(console_->CharAt(4, 1), 0xFF);
  EXPECT_EQ(console_->CharAt(5, 1), ' ');
}

TEST_F(FatalScreenTest, RowsOutsideTheScreenAreLeftAlone) {
  Open("");
  for (int row = 1; row <= screen_->rows(); ++row) Fill(row, '#');
  // 0 and rows() + 1 are the nearest rows outside the valid range 1 to rows().
  for (int row : {0, -1, screen_->rows() + 1}) {
    ui_->ShowRow(row, "text");
    ui_->ClearRow(row);
  }
  for (int row = 1; row <= screen_->rows(); ++row) {
    EXPECT_EQ(console_->TextAt(1, row, 80), std::string(80, '#')) << row;
  }
}

TEST_F(FatalScreenTest, KeysReadAsCharactersExtendedKeysAsZeroAndTheEndGoesThrough) {
  Open("x<F1><Enter>");
  EXPECT_EQ(ui_->ReadKey(), 'x');
  EXPECT_EQ(ui_->ReadKey(), 0);
  EXPECT_EQ(ui_->ReadKey(), 13);
  ui_->EndProgram(4);
  EXPECT_EQ(ended_, std::vector<int>{4});
}

}  // namespace
}  // namespace zr::program
