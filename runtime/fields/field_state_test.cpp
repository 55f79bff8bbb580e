/*
 * Tests the start values of the editor state, the start-up of the field layer, and the picture
 * routines that reach the screen and keyboard through it. The fixture's Build must run first in a
 * test: it writes a parameter file, stacks console, keyboard, screen and saver on one virtual
 * clock, and then calls StartFieldUnit on a fresh FieldState. Keys, pauses and snapshots come from
 * a script string, so the tests can check elapsed time and screen contents exactly. What was drawn
 * or sounded is read back from the console or from a window's buffer.
 */
#include "runtime/fields/field_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "runtime/fields/picture.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::fields {
namespace {

namespace fs = std::filesystem;

// The date is fixed at 28 February 1999; just the time of day varies.
platform::LocalTime At(int hour, int minute, int second) {
  platform::LocalTime t;
  t.year = 1999;
  t.month = 2;
  t.day = 28;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// The layers below the field unit over a headless console, and a fresh
// directory for the parameter setup file.
class FieldUnitTest : public ::testing::Test {
 protected:
  // The order matters: the parameter file must exist before StartFieldUnit reads it, and ScrInit
  // comes before the saver and the field layer are set up on the screen.
  void Build(const std::string& keys, const std::string& parameter_text) {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("zrf-" + std::to_string(random() % 100000));
    fs::create_directories(dir_);
    parameter_path_ = (dir_ / "ZRATTR.SET").string();
    // The stream is a temporary, so it is closed, and the text written out, at the end of this
    // statement.
    std::ofstream(parameter_path_, std::ios::binary) << parameter_text;
    console_ = std::make_unique<platform::HeadlessConsole>(&clock_, keys);
    // Throwing ends the test with an error when the console reports that its script has run out.
    console_->OnScriptUsedUp([] { throw std::runtime_error("key script used up"); });
    keyboard_ = std::make_unique<screen::Keyboard>(*console_, clock_);
    screen_ = std::make_unique<screen::Screen>(*console_, clock_, screen::ScreenEnvironment{});
    screen_->ScrInit(nullptr);
    saver_ = std::make_unique<screen::ScreenSaver>(*screen_, *keyboard_);
    fields_ = std::make_unique<FieldState>(platform::CountryInfo{}, clock_);
    StartFieldUnit(*fields_, *screen_, *keyboard_, *saver_, parameter_path_);
  }
  // The error_code form does not throw; an exception leaving a destructor would end the whole test
  // program.
  ~FieldUnitTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Members are destroyed in reverse order, so the clock, declared first, outlives the console,
  // keyboard and screen that were built with it.
  platform::VirtualClock clock_{At(13, 5, 7)};
  fs::path dir_;
  std::string parameter_path_;
  std::unique_ptr<platform::HeadlessConsole> console_;
  std::unique_ptr<screen::Keyboard> keyboard_;
  std::unique_ptr<screen::Screen> screen_;
  std::unique_ptr<screen::ScreenSaver> saver_;
  std::unique_ptr<FieldState> fields_;
};

// The editor state as a program starts with it.
TEST(EditorStateTest, StartsWithTheDefaultLeavingKeysTabStepAndAutoLeave) {
  const EditorState editor;
  // The codes 212, 226 and 241 probe the ends and the inside of the range filled by a loop; 211
  // and 242 lie just outside it. Enter (13) and Esc (27) are expected to be absent because the set
  // covers extended keys and those two end an edit without it.
  struct Case {
    int code;
    bool leaves;
  } cases[] = {
      {132, true},  {187, true},  {190, true},  {191, false}, {192, true},  {196, true},
      {200, true},  {201, true},  {208, true},  {209, true},  {212, true},  {226, true},
      {241, true},  {245, true},  {246, true},  {247, true},  {199, false}, {203, false},
      {205, false}, {207, false}, {210, false}, {211, false}, {143, false}, {243, false},
      {244, false}, {242, false}, {13, false},  {27, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor.leaving_keys.test(static_cast<size_t>(c.code)), c.leaves) << c.code;
  }
  EXPECT_EQ(editor.tab_step, 6);
  EXPECT_TRUE(editor.one_character_auto_leave);
  EXPECT_EQ(editor.field_number, 1);
  EXPECT_FALSE(editor.going_back);
  EXPECT_FALSE(editor.changed);
}

TEST_F(FieldUnitTest, StartUpWiresTheLayer) {
  // Decimal 79 is 0x4F (4 * 16 + 15). The file does not mention AV, so that attribute must still
  // have its default.
  Build("<wait 2s>a", "EV = 79\n");
  EXPECT_EQ(fields_->attributes.ev, 0x4F);
  EXPECT_EQ(fields_->attributes.av, 0x70);
  EXPECT_EQ(saver_->delay(), 150);
  EXPECT_EQ(fields_->pick_column, 8);
  EXPECT_EQ(fields_->pick_row, 1);
  EXPECT_FALSE(fields_->blank_display);
  EXPECT_FALSE(fields_->check_field_pictures);
  // The error tone of a value that does not read back goes to the keyboard.
  EXPECT_EQ(FormatValue(*fields_, "5         ", 'N', 0, 0, "10Z"), "ERR");
  ASSERT_EQ(console_->Tones().size(), 1u);
  EXPECT_EQ(console_->Tones()[0].frequency_hz, 897);
  EXPECT_EQ(console_->Tones()[0].duration_ms, 500);
  // The scripted key can still be read, so neither the start-up nor the tone used it up.
  EXPECT_EQ(keyboard_->KbdRead(), 'a');
}

TEST_F(FieldUnitTest, SaverShowsTheTimeInClockFormatTwo) {
  // The clock starts at 13:05:07, so after the eight-second wait the snapshot should show about
  // 1:05:15. The text searched for leaves out the last digit and so accepts seconds 10 to 19.
  Build("<wait 8s><snapshot saver>a<wait 1s>b", "");
  // The delay of 150 would outlast the script's wait; 5 brings the saver up before the snapshot.
  saver_->set_delay(5);
  // The result is 'b' and not 'a': the key that ends the saver is swallowed.
  EXPECT_EQ(keyboard_->KbdRead(), 'b');
  ASSERT_EQ(console_->Snapshots().size(), 1u);
  bool found = false;
  for (const std::string& row : console_->Snapshots()[0].text) {
    found = found || row.find(" 1:05:1") != std::string::npos;
  }
  EXPECT_TRUE(found) << platform::FormatSnapshot(console_->Snapshots()[0]);
}

TEST_F(FieldUnitTest, ConsistencyNoticeOnLineOne) {
  Build("<wait 5s>", "");
  // The check is off by default and has to be turned on for the notice to appear.
  fields_->check_field_pictures = true;
  const int64_t start = clock_.MonotonicMs();
  // The value has three characters where the picture 10X asks for ten, so the check fails.
  EXPECT_FALSE(CheckFieldPicture(*fields_, "ABC", 'C', "10X"));
  // Three lines, each waiting up to 3 seconds when no key comes.
  EXPECT_GE(clock_.MonotonicMs() - start, 9000);
  // The last notice stays on row 1; its value and picture, both in quotes, and the comma and blank
  // take the 12 cells compared.
  EXPECT_EQ(console_->TextAt(1, 1, 12), "\"ABC\",\"10X\" ");
}

TEST_F(FieldUnitTest, ShowFieldWritesIntoTheWindow) {
  Build("", "");
  screen::Window* w = screen_->WinCreate({.column = 5,
                                          .row = 5,
                                          .width = 40,
                                          .height = 6,
                                          .fill_attribute = 0x1F,
                                          .border_attribute = 0x1E,
                                          .border = screen::kSingleFrame,
                                          .title_position = 1});
  ASSERT_NE(w, nullptr);
  screen_->WinSetOpen(w, true);
  fields_->field_colour = 0x70;
  // The colours cover the special values: 0 takes field_colour (0x70), 255 leaves the window's
  // fill (0x1F), and others are used as given. The 8B picture must show blanks in place of the
  // value.
  struct Case {
    int row;
    std::string value;
    char type;
    const char* picture;
    uint8_t colour;
    std::string shown;
    uint8_t attribute;
  } cases[] = {
      {1, "12251990", 'C', "##/##/####", 0, "12/25/1990", 0x70},
      {2, "         5", 'N', "10#", 0x4E, "         5", 0x4E},
      {3, "secret", 'C', "8B", 0x0F, "      ", 0x0F},
      {4, "KEEP\xFF", 'C', "10X", 255, "KEEP\xFF", 0x1F},  // attribute 0: the fill stays
  };
  for (const Case& c : cases) {
    ShowField(*fields_, *screen_, 2, c.row, c.value, c.type, c.picture, 0, 0, c.colour, w);
    // The buffer holds the rows one after another from index 0, while rows and columns count from
    // 1. Column 2 of row 3 is therefore at 2 * 40 + 1 = 81.
    const size_t at = static_cast<size_t>((c.row - 1) * w->width + 1);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(screen::CellCharacter(w->buffer[at + i]), static_cast<uint8_t>(c.shown[i]))
          << c.picture << " at " << i;
      EXPECT_EQ(screen::CellAttribute(w->buffer[at + i]), c.attribute) << c.picture;
    }
  }
  // A part of the value, for a scrolled field.
  ShowField(*fields_, *screen_, 2, 5, "ABCDEFGHIJ", 'C', "10X", 3, 4, 0, w);
  // Start 3 and length 4 select CDEF: C in the first cell, F in the fourth, and the fifth must
  // still be blank.
  EXPECT_EQ(screen::CellCharacter(w->buffer[static_cast<size_t>(4 * w->width + 1)]), 'C');
  EXPECT_EQ(screen::CellCharacter(w->buffer[static_cast<size_t>(4 * w->width + 4)]), 'F');
  EXPECT_EQ(screen::CellCharacter(w->buffer[static_cast<size_t>(4 * w->width + 5)]), ' ');
}

}  // namespace
}  // namespace zr::fields
