/*
 * Checks how pictures are expanded, measured and applied for display and printing, mostly with
 * tables of value, picture and expected text. Tests that need a field state use a fixture that
 * builds one on a virtual clock and records tones in a list; the others call the functions
 * directly. A derived fixture swaps the decimal and thousands characters to show that they are
 * taken from the state. Blank display and the picture check start switched off, and the tests that
 * turn them on look at the off behaviour first.
 */
#include "runtime/fields/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/screen/video.h"

namespace zr::fields {
namespace {

using platform::CountryInfo;
using platform::LocalTime;
using platform::VirtualClock;

// A field state with a tone recorder and the country given.
class PictureTest : public ::testing::Test {
 protected:
  explicit PictureTest(CountryInfo country = {}) : clock_(LocalTime{}), fields_(country, clock_) {
    fields_.beep = [this](int kind) { tones_.push_back(kind); };
  }
  // Must stay declared before fields_, whose constructor receives it: members are initialised in
  // order of declaration.
  VirtualClock clock_;
  FieldState fields_;
  // The kinds of tone asked for, in order; FormatValue's error tone is kind 1.
  std::vector<int> tones_;
};

TEST(LiteralText, EveryCharacterShowsAsItselfWhereverItStands) {
  struct Case {
    std::string text;
    std::string cells;  // what the coded writer puts into the cells
  } cases[] = {
      {"plain", "plain"},
      {"\xFF", "\xFF"},
      {"AB\xFF", "AB\xFF"},
      {"\xFF\x02\x4E" "x", "\xFF\x02\x4E" "x"},
      {std::string("a\0b", 3), "a b"},
  };
  for (const Case& c : cases) {
    // The dots make untouched cells visible. A character 0 that reached the writer would keep the
    // dot and give "a.b" instead of "a b".
    std::vector<uint16_t> cells(8, screen::MakeCell('.', 0x07));
    screen::ScrPutText(1, 1, 0x07, screen::Direction::kAcross, screen::Surface{cells, 8},
                       LiteralText(c.text));
    std::string shown;
    for (uint16_t cell : cells) shown.push_back(static_cast<char>(screen::CellCharacter(cell)));
    EXPECT_EQ(shown, c.cells + std::string(8 - c.cells.size(), '.')) << c.text;
  }
}

// 255 and 256 lie on either side of the repeat limit, and the fourteen nines show that a huge
// count is refused rather than overflowing. In "5 " the count yields five spaces, which the final
// trim removes again.
TEST(ExpandPicture, Expansions) {
  struct Case {
    const char* picture;
    std::string expanded;
  } cases[] = {
      {"10X", std::string(10, 'X')},
      {"40U", std::string(40, 'U')},
      {"##/##/####", "##/##/####"},
      {"12X3#", std::string(12, 'X') + "###"},
      {"0X", "BAD PIC"},
      {"300X", "BAD PIC"},
      {"256X", "BAD PIC"},
      {"255X", std::string(255, 'X')},
      {"99999999999999X", "BAD PIC"},
      {"3Z.2#", "ZZZ.##"},
      {"XX   ", "XX"},           // trailing spaces removed
      {"5 ", ""},                // a run of spaces only
      {"##5", "##"},             // a count with nothing after it
      {"", ""},
      // Only the first 20 characters of a picture count.
      {"XXXXXXXXXXXXXXXXXXXXYYYY", std::string(20, 'X')},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPicture(c.picture), c.expanded) << c.picture;
}

TEST(PictureMeasures, WidthTemplateCountDecimals) {
  struct Case {
    const char* picture;
    char type;
    int width;
    int count;
    int decimals;
  } cases[] = {
      {"10X", 'C', 10, 10, 0},  {"##/##/####", 'C', 10, 8, 0}, {"40U", 'C', 40, 40, 0},
      {"10#", 'N', 10, 10, 0},  {"7#.2#", 'N', 10, 10, 2},      {"7#.2#", 'C', 10, 9, 2},
      {"(3#) 3#-4#", 'C', 14, 10, 0}, {"BLASUXZ#", 'C', 8, 8, 0},
  };
  for (const Case& c : cases) {
    // The measures count characters as they stand, so the picture has to be expanded first; "10X"
    // itself would measure 3 wide.
    const std::string e = ExpandPicture(c.picture);
    EXPECT_EQ(PictureWidth(e), c.width) << c.picture;
    EXPECT_EQ(TemplateCount(e, c.type, '.'), c.count) << c.picture;
    EXPECT_EQ(PictureDecimals(e, '.'), c.decimals) << c.picture;
  }
  // The decimal character is the country's.
  EXPECT_EQ(PictureDecimals("####,##", ','), 2);
  // Under a decimal comma the point is an ordinary literal, so this picture has no decimals. The
  // next line counts six places plus the comma.
  EXPECT_EQ(PictureDecimals("####.##", ','), 0);
  EXPECT_EQ(TemplateCount("####,##", 'N', ','), 7);
}

TEST(MemoPicture, WidthAndLines) {
  MemoPicture memo;
  ASSERT_TRUE(ParseMemoPicture("30*5", &memo));
  EXPECT_EQ(memo.line_picture, std::string(30, 'X'));
  EXPECT_EQ(memo.width, 30);
  EXPECT_EQ(memo.lines, 5);
  EXPECT_FALSE(ParseMemoPicture("30X", &memo));
  // A width that does not expand is still a memo picture, so the call succeeds; false is kept for
  // a picture without a star.
  ASSERT_TRUE(ParseMemoPicture("0*5", &memo));
  EXPECT_EQ(memo.line_picture, "BAD PIC");
}

TEST_F(PictureTest, FormatValueNumeric) {
  struct Case {
    std::string value;
    const char* picture;
    std::string shown;
    bool tone;
  } cases[] = {
      {"         5", "10#", "         5", false},
      {"5         ", "10Z", "ERR", true},       // not canonical
      {"     0", "6Z", "      ", false},        // zero under Z shows blank
      {"     0", "6#", "     0", false},
      {"    -12", "7#", "    -12", false},
      {"   3.50", "4#.2#", "   3.50", false},
      {"   3.5", "4#.2#", "ERR", true},         // not in the picture's decimals
      {"", "10#", "ERR", true},                 // empty reads as 0, not canonical
      {"abc", "3#", "ERR", true},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so tones from the case before must be dropped.
    tones_.clear();
    EXPECT_EQ(FormatValue(fields_, c.value, 'N', 0, 0, c.picture), c.shown)
        << "'" << c.value << "' " << c.picture;
    EXPECT_EQ(tones_, c.tone ? std::vector<int>{1} : std::vector<int>{}) << c.value;
  }
}

TEST_F(PictureTest, FormatValueCharacter) {
  // The date picture shows its literals.
  EXPECT_EQ(FormatValue(fields_, "12251990", 'C', 0, 0, "##/##/####"), "12/25/1990");
  // A short value leaves spaces at the remaining template positions.
  EXPECT_EQ(FormatValue(fields_, "1225", 'C', 0, 0, "##/##/####"), "12/25/    ");
  // A blank date shows its slashes until the blank-display switch is on.
  EXPECT_EQ(FormatValue(fields_, "        ", 'C', 0, 0, "##/##/####"), "  /  /    ");
  // Stays on for the rest of the test, so the check that a blank date shows its slashes has to
  // come before it. A value that is not blank is unaffected.
  fields_.blank_display = true;
  EXPECT_EQ(FormatValue(fields_, "        ", 'C', 0, 0, "##/##/####"), std::string(10, ' '));
  EXPECT_EQ(FormatValue(fields_, "", 'C', 0, 0, "##/##/####"), std::string(10, ' '));
  EXPECT_EQ(FormatValue(fields_, "12251990", 'C', 0, 0, "##/##/####"), "12/25/1990");
  // First position and length select a part (horizontal scrolling).
  EXPECT_EQ(FormatValue(fields_, "12251990", 'C', 4, 5, "##/##/####"), "25/19");
  // The part stops where the text does: from position 9 of ten characters only two remain,
  // although five are asked for.
  EXPECT_EQ(FormatValue(fields_, "12251990", 'C', 9, 5, "##/##/####"), "90");
  EXPECT_EQ(FormatValue(fields_, "12251990", 'C', 20, 5, "##/##/####"), "");
  // A bad picture shows its own literals around the template positions.
  EXPECT_EQ(FormatValue(fields_, "QRSTUVW", 'C', 0, 0, "0X"), "QRD PIC");
  // Character fields raise no tone, not even under a bad picture; the tone belongs to the numeric
  // check.
  EXPECT_TRUE(tones_.empty());
}

// The same misplaced 5 is shown as stored under "10#" but becomes "ERR" under "10Z", since only
// the picture with Z leads to FormatValue. A hidden field gives as many spaces as the value has
// characters: six for "secret", not ten.
TEST_F(PictureTest, ShowFieldText) {
  struct Case {
    std::string value;
    char type;
    const char* picture;
    std::string shown;
  } cases[] = {
      {"         5", 'N', "10#", "         5"},
      {"5         ", 'N', "10#", "5         "},  // raw: "10#" has no Z
      {"5         ", 'N', "10Z", "ERR"},
      {"     0", 'N', "6Z", "      "},
      {"12251990", 'C', "##/##/####", "12/25/1990"},
      {"ABC", 'C', "10U", "ABC"},             // raw: no literals
      {"secret", 'C', "10B", "      "},       // hidden entry
      {"pw", 'C', "XXB", "  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowFieldText(fields_, c.value, c.type, c.picture, 0, 0), c.shown)
        << "'" << c.value << "' " << c.picture;
  }
  // Takes the raw path, where first and length apply to the value itself: four characters from the
  // third.
  EXPECT_EQ(ShowFieldText(fields_, "ABCDEFGHIJ", 'C', "10X", 3, 4), "CDEF");
}

TEST_F(PictureTest, OutputFormatNumeric) {
  struct Case {
    std::string value;
    const char* picture;
    std::string out;
  } cases[] = {
      {" 1234.50", "$##,###.##", " $1,234.50"},
      {" 1234.50", "$@@,@@@.@@", "$01,234.50"},
      {"  1234.50", "$##,###.##", "  $1234.50"},  // as long as the picture: no separators
      {"    1.50", "$##,###.##", "     $1.50"},   // separators before the first digit: spaces
      {"    1.50", "**,***.**", "**,**1.50"},     // check protection
      {"-123.45", "###.##-", " 123.45-"},
      {"123.45", "###.##-", "123.45 "},
      {"123.45", "###.##+", "123.45+"},
      {"-123.45", "###.##+", " 123.45-"},
      {"  -12", "-####", "   -12"},
      {"   12", "-####", "    12"},
      {"   12", "+####", "   +12"},
      {"   12", "####", "   12"},
      {"  -12", "####", "  -12"},               // no sign place: the minus stays
      {"123456", "###", "123456"},              // leftovers appended
      {"  42", "<####>", "42"},
  };
  // Width 0 adds no padding, so the expected text is the bare layout. For "-123.45" under
  // "###.##-" the minus is blanked, six places take " 123.4", the left-over 5 is appended and the
  // sign closes it: " 123.45-".
  for (const Case& c : cases) {
    EXPECT_EQ(OutputFormat(fields_, c.value, c.picture, 0, 'L', 'N'), c.out)
        << "'" << c.value << "' " << c.picture;
  }
  // The footer's page number.
  EXPECT_EQ(OutputFormat(fields_, "   7", "4#", 4, 'L', 'N'), "   7");
}

TEST_F(PictureTest, OutputFormatCharacterAndAlignment) {
  struct Case {
    std::string value;
    const char* picture;
    int width;
    char alignment;
    std::string out;
  } cases[] = {
      {"ABC", "", 6, 'R', "ABC   "},           // the empty picture already fills w
      {"ABC", "3X", 6, 'R', "   ABC"},
      {"ABC", "3X", 6, 'C', " ABC  "},
      {"ABC", "3X", 6, 'L', "ABC   "},
      {"ABC", "", 0, 'L', "A"},               // empty picture, width 0: one X
      {"ABCDEFGH", "3X", 2, 'L', "ABC"},      // never cut
      {"12251990", "##/##/####", 10, 'L', "12/25/1990"},
      {"AB", "4X", 0, 'L', "AB  "},           // exhausted value: spaces
      {"  AB", "<4X>", 0, 'L', "AB"},
      {"-=", "X", 5, 'F', "-----"},
      {"=ignored", "", 300, 'F', std::string(254, '=')},
  };
  // Centring "ABC" in 6 leaves three spaces, and the odd one goes to the right. With 'F' the
  // value's first character is repeated and the picture plays no part, up to 254 times even for
  // width 300.
  for (const Case& c : cases) {
    EXPECT_EQ(OutputFormat(fields_, c.value, c.picture, c.width, c.alignment, 'C'), c.out)
        << "'" << c.value << "' " << c.picture << " " << c.alignment;
  }
}

class CommaCountryTest : public PictureTest {
 protected:
  // Static because it is called to build the base class's argument, before any part of this object
  // exists.
  static CountryInfo Comma() {
    CountryInfo c;
    c.decimal_separator = ',';
    c.thousands_separator = '.';
    return c;
  }
  CommaCountryTest() : PictureTest(Comma()) {}
};

TEST_F(CommaCountryTest, UsesTheCountrysSeparators) {
  EXPECT_EQ(FormatValue(fields_, "   3,50", 'N', 0, 0, "4#,2#"), "   3,50");
  // The number is written again with a comma, so a value stored with a point can never match and
  // shows "ERR".
  EXPECT_EQ(FormatValue(fields_, "   3.50", 'N', 0, 0, "4#,2#"), "ERR");
  EXPECT_EQ(OutputFormat(fields_, " 1234,50", "$##.###,##", 0, 'L', 'N'), " $1.234,50");
}

TEST_F(PictureTest, ConsistencyCheckIsOffAndReportsWhenOn) {
  std::vector<std::string> lines;
  fields_.show_check_line = [&lines](std::string_view line) { lines.emplace_back(line); };
  EXPECT_TRUE(CheckFieldPicture(fields_, "ABC", 'C', "10X"));
  // With the check off, even a three-character value under ten places is formatted without a
  // notice.
  FormatValue(fields_, "ABC", 'C', 0, 0, "10X");
  EXPECT_TRUE(lines.empty());

  fields_.check_field_pictures = true;
  // Seven characters for seven places: the slashes are not counted, so this matches and adds no
  // lines to those expected below.
  EXPECT_TRUE(CheckFieldPicture(fields_, "1225199", 'C', "##/##/###"));
  EXPECT_FALSE(CheckFieldPicture(fields_, "ABC", 'C', "10X"));
  EXPECT_EQ(lines, (std::vector<std::string>{"Field / Picture MISMATCH.  Field Len =3",
                                             "Picture Indicates Len =10", "\"ABC\",\"10X\""}));
  lines.clear();
  const std::string long_value(90, 'v');
  EXPECT_FALSE(CheckFieldPicture(fields_, long_value, 'C', "40X"));
  // Stops the test here if lines are absent, since the next check reads the third one. 40 places
  // are above the limit of 37, so that line is the value alone, cut to 80.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], std::string(80, 'v'));
}

}  // namespace
}  // namespace zr::fields
