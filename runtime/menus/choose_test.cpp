#include "runtime/menus/choose.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/fields/field_state.h"
#include "runtime/foundation/cursor_service.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/locale.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::menus {
namespace {

// The layers under the Choose box over a headless console of 25 rows. F1 runs
// the test's look-in, so a test can read the screen while the box is open.
class ChooseTest : public ::testing::Test {
 protected:
  ChooseTest()
      : clock_(platform::LocalTime{2024, 5, 1, 9, 0, 0, 0, 3}),
        console_(&clock_, ""),
        keyboard_(console_, clock_),
        screen_(console_, clock_, screen::ScreenEnvironment{}),
        fields_(platform::CountryInfo{}, clock_),
        cursor_(console_),
        context_{fields_, screen_, keyboard_, cursor_},
        box_(context_) {
    console_.OnScriptUsedUp([] { throw std::runtime_error("key script used up"); });
    screen_.ScrInit(nullptr);
    box_.Start();
    box_.SetHelpHook([this] {
      if (look_) look_();
    });
  }

  // Runs the box with the cursor at (column, row) over the keys.
  int Run(std::string_view values, std::string_view display, std::string_view keys,
          std::string* result, int column = 10, int row = 5) {
    console_.SetCursor(column, row);
    console_.AddKeys(keys);
    return box_.Choose(values, display, result);
  }

  uint8_t Char(int column, int row) const { return console_.CharAt(column, row); }
  uint8_t Attr(int column, int row) const { return console_.AttributeAt(column, row); }
  std::string Text(int column, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(console_.CharAt(column + i, row));
    return text;
  }
  bool Toned(int hz, int ms) const {
    for (const platform::ToneRecord& t : console_.Tones()) {
      if (t.frequency_hz == hz && t.duration_ms == ms) return true;
    }
    return false;
  }

  platform::VirtualClock clock_;
  platform::HeadlessConsole console_;
  screen::Keyboard keyboard_;
  screen::Screen screen_;
  fields::FieldState fields_;
  foundation::CursorService cursor_;
  fields::FieldContext context_;
  ChooseBox box_;
  std::function<void()> look_;
};

TEST(ChoiceListTest, NormalisesSeparatorsAndPadding) {
  struct Case {
    std::string_view list;
    std::string_view normalised;
    int width;
  };
  const Case cases[] = {
      {"|A|B|", "A|B", 1},
      {"AB|C", "AB|C ", 2},
      {"Yes|No", "Yes|No ", 3},
      {"||A|", " |A", 1},  // only one leading bar goes; the empty entry is padded
      {"A", "A", 1},
      {"", "", 0},
      {"|", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list));
    EXPECT_EQ(NormaliseChoices(c.list), c.normalised);
    EXPECT_EQ(ChoiceWidth(NormaliseChoices(c.list)), c.width);
  }
}

TEST(ChoiceListTest, PaddingNeverCutsALongList) {
  // 100 entries of one character and one of 200: padded far beyond 255.
  std::string list(200, 'Z');
  for (int i = 0; i < 100; ++i) list += "|a";
  const std::string normalised = NormaliseChoices(list);
  EXPECT_EQ(normalised.size(), 101u * 201u - 1u);
  EXPECT_EQ(ChoiceEntry(normalised, 200, 101), "a" + std::string(199, ' '));
  EXPECT_EQ(ChoiceEntry(normalised, 200, 102), "");
}

TEST(ChoiceListTest, ValidValuesMatchWholePaddedEntriesInAnyCase) {
  struct Case {
    std::string_view list;
    std::string_view value;
    bool valid;
  };
  const Case cases[] = {
      {"CON|PRN|LPT1|LPT2", "PRN ", true},
      {"CON|PRN|LPT1|LPT2", "PRN", false},  // the padding blank is part of the entry
      {"CON|PRN|LPT1|LPT2", "lpt2", true},
      {"|con|prn|", "CON", true},
      {"CON|PRN", "CO", false},
      {"CON|PRN", "LPT3", false},
      {"AB|C", "C ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + std::string(c.value));
    EXPECT_EQ(ChoiceValid(c.list, c.value), c.valid);
  }
}

TEST(ChoosePlaceTest, OpensRightOfTheFieldThenLeftThenCentred) {
  struct Case {
    int cursor_column, cursor_row, value_width, window_width, shown_rows;
    int column, row;
  };
  const Case cases[] = {
      {10, 5, 1, 8, 2, 12, 5},    // right of a one-character field
      {70, 5, 2, 8, 2, 60, 5},    // 73 + 9 > 80: left of the cursor
      {5, 5, 70, 8, 2, 36, 5},    // no room on either side: centred
      {10, 1, 1, 8, 2, 12, 11},   // on row 1: centred upright
      {10, 24, 1, 8, 3, 12, 11},  // would reach below the last row
      {10, 22, 1, 8, 2, 12, 22},  // just fits: 22 + 2 + 1 = 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cursor_column << "," << c.cursor_row);
    const ChoosePlace p = PlaceChooseBox(c.cursor_column, c.cursor_row, c.value_width,
                                         c.window_width, c.shown_rows, 80, 25);
    EXPECT_EQ(p.column, c.column);
    EXPECT_EQ(p.row, c.row);
  }
}

TEST_F(ChooseTest, ShowsDescriptionsInAnEightWideBoxAndReturnsTheCode) {
  look_ = [this] {
    // Buffer at (12, 5), 8 x 2: the frame from column 11 to 20, rows 4 to 7.
    EXPECT_EQ(Char(11, 4), 218);
    EXPECT_EQ(Char(20, 4), 191);
    EXPECT_EQ(Char(11, 7), 192);
    EXPECT_EQ(Char(20, 7), 217);
    EXPECT_EQ(Text(13, 4, 6), "Choose");
    EXPECT_EQ(Attr(11, 4), kChooseBorder);
    EXPECT_EQ(Text(12, 5, 8), "Yes     ");
    EXPECT_EQ(Text(12, 6, 8), "No      ");
    EXPECT_EQ(Attr(12, 6), kChooseFill);
    EXPECT_EQ(Attr(21, 5), kChooseShadow);
  };
  std::string result;
  EXPECT_EQ(Run("Y|N", "Yes|No", "<F1><snapshot>n", &result), 2);
  EXPECT_EQ(result, "N");
  // While a key is awaited the current entry shows in the AV attribute.
  ASSERT_EQ(console_.Snapshots().size(), 1u);
  const std::string& row5 = console_.Snapshots()[0].attributes[4];
  EXPECT_EQ(row5.substr(2 * 11, 16), "7070707070707070");
  EXPECT_EQ(console_.Snapshots()[0].attributes[5].substr(2 * 11, 2), "1F");
  // The box is gone.
  EXPECT_EQ(Char(11, 4), ' ');
  EXPECT_EQ(Text(12, 5, 3), "   ");
}

TEST_F(ChooseTest, ChoosesByKeysAndLetters) {
  struct Case {
    std::string_view values;
    std::string_view display;
    std::string_view keys;
    int number;
    std::string_view result;
  };
  const Case cases[] = {
      {"|A|B|", "", "<Down><Enter>", 2, "B"},
      {"AB|C", "", "c", 2, "C "},
      {"AB|C", "", "<Down><Down><Up><F10>", 1, "AB"},
      {"One|Two|Three", "", "<Up><Enter>", 1, "One  "},         // Up at the top stays
      {"One|Two|Three", "", "<Down*5><Enter>", 3, "Three"},   // Down at the end stays
      {"One|Two|Three", "", "<Space><Enter>", 1, "One  "},      // space does nothing
      {"  Alpha|  Beta", "", "b", 2, "  Beta "},               // first non-blank letter
      {"1|2|3", "First|Second|Third", "t", 3, "3"},            // letters of the display
      {"X", "One|Two", "<Down><Enter>", 0, ""},               // no value for entry 2
      {"", "", "<Enter>", 0, ""},                             // an empty list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.values) + " " + std::string(c.keys));
    std::string result = "old";
    EXPECT_EQ(Run(c.values, c.display, c.keys, &result), c.number);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(console_.ScriptUsedUp());
  }
}

TEST_F(ChooseTest, KeysAreUpperCasedSoLowerCaseEntriesNeedTheArrows) {
  std::string result;
  // "a" becomes "A", which "apple" does not start with: refused with tone 3.
  EXPECT_EQ(Run("apple|Banana|Apricot", "", "a", &result), 3);
  EXPECT_EQ(result, "Apricot");
  console_.ClearTones();
  EXPECT_EQ(Run("apple|Banana", "", "a<Enter>", &result), 1);
  EXPECT_EQ(result, "apple ");
  EXPECT_TRUE(Toned(3500, 25));
}

TEST_F(ChooseTest, EscLeavesOnlyWithTheAbortFlag) {
  std::string result;
  EXPECT_EQ(Run("A|B", "", "<Esc><Down><Enter>", &result), 2);
  EXPECT_TRUE(Toned(3500, 25));
  EXPECT_EQ(fields_.editor.last_key, 0);  // not touched without the flag

  console_.ClearTones();
  box_.set_abort_flag(true);
  result = "old";
  EXPECT_EQ(Run("A|B", "", "<Down><Esc>", &result), 0);
  EXPECT_EQ(result, "");
  EXPECT_EQ(fields_.editor.last_key, 27);
  EXPECT_TRUE(console_.Tones().empty());

  EXPECT_EQ(Run("A|B", "", "<F10>", &result), 1);
  EXPECT_EQ(fields_.editor.last_key, 196);
}

TEST_F(ChooseTest, ThirtyEntriesScrollInTwentyThreeRowsWithTheMarks) {
  std::string list;
  for (int i = 1; i <= 30; ++i) list += (i > 1 ? "|" : "") + std::string("E") + std::to_string(100 + i);
  // 23 rows fit on 25 lines: the buffer at row (25 - 23) / 2 = 1, the bottom
  // frame on row 24; the box 8 wide right of the 4-character field.
  const int column = 10 + 4 + 1;
  std::vector<std::string> looks;
  look_ = [&] {
    std::string seen;
    seen += static_cast<char>(Char(column + 3, 24));
    seen += static_cast<char>(Char(column + 4, 24));
    seen += Text(column, 1, 4) + "/" + Text(column, 23, 4);
    looks.push_back(seen);
  };
  std::string result;
  EXPECT_EQ(Run(list, "", "<F1><Down*22><F1><Down><F1><Up*22><F1><Up><F1><Enter>", &result), 1);
  ASSERT_EQ(looks.size(), 5u);
  const std::string none = "\xC4";
  EXPECT_EQ(looks[0], none + "\x19" + "E101/E123");          // only entries below
  EXPECT_EQ(looks[1], none + "\x19" + "E101/E123");          // on the last row, no scroll yet
  EXPECT_EQ(looks[2], std::string("\x18\x19") + "E102/E124");  // scrolled by one
  EXPECT_EQ(looks[3], std::string("\x18\x19") + "E102/E124");  // back on the first row
  EXPECT_EQ(looks[4], none + "\x19" + "E101/E123");          // scrolled back
  EXPECT_EQ(result, "E101");

  looks.clear();
  EXPECT_EQ(Run(list, "", "<Down*29><F1><Enter>", &result), 30);
  ASSERT_EQ(looks.size(), 1u);
  EXPECT_EQ(looks[0], std::string("\x18") + none + "E108/E130");  // nothing below the last
}

TEST_F(ChooseTest, OpensLeftOfTheCursorNearTheRightEdge) {
  look_ = [this] {
    // 70 + 2 + 1 = 73, and 73 + 9 > 80: the buffer at 70 - 8 - 2 = 60.
    EXPECT_EQ(Char(59, 4), 218);
    EXPECT_EQ(Text(60, 5, 3), "AA ");
  };
  std::string result;
  EXPECT_EQ(Run("AA|B", "", "<F1><Enter>", &result, 70, 5), 1);
}

TEST_F(ChooseTest, IsCentredWhenNeitherSideHasRoom) {
  look_ = [this] {
    // A 70-wide value list on a cursor at column 10: neither side fits, so
    // the box (8 wide) is centred at (80 - 8) / 2 = 36.
    EXPECT_EQ(Char(35, 4), 218);
    EXPECT_EQ(Text(36, 5, 3), "yes");
  };
  std::string result;
  EXPECT_EQ(Run(std::string(70, 'v') + "|w", "yes|no", "<F1><Enter>", &result, 10, 5), 1);
  EXPECT_EQ(result, std::string(70, 'v'));
}

TEST_F(ChooseTest, ChooseFieldStepsTheFieldBackAndGivesError) {
  fields_.editor.field_number = 4;
  console_.AddKeys("<Down><Enter>");
  console_.SetCursor(10, 5);
  std::string result;
  EXPECT_EQ(box_.ChooseField("01|02", "TYPE_OF_ITEM|SOURCE_MFR", &result), "ERROR");
  EXPECT_EQ(result, "02");
  EXPECT_EQ(fields_.editor.field_number, 3);
}

TEST_F(ChooseTest, StartUpHelpShowsTheChooseHelpWindow) {
  box_.Start();
  EXPECT_FALSE(box_.abort_flag());
  std::string result;
  EXPECT_EQ(Run("A|B", "", "<F1><snapshot help><Esc><Enter>", &result), 1);
  ASSERT_EQ(console_.Snapshots().size(), 1u);
  bool shown = false;
  for (const std::string& row : console_.Snapshots()[0].text) {
    if (row.find(" Select  one of the  choices  listed in ") != std::string::npos) shown = true;
  }
  EXPECT_TRUE(shown);
}

TEST_F(ChooseTest, ABoxThatCannotBeMadeKeepsTheResult) {
  // An entry wider than the screen: no window.
  std::string result = "kept";
  EXPECT_EQ(Run(std::string(90, 'x'), "", "", &result), 1);
  EXPECT_EQ(result, "kept");
  result.clear();
  EXPECT_EQ(Run(std::string(90, 'x'), "", "", &result), 0);
}

}  // namespace
}  // namespace zr::menus
