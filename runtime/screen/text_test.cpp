/*
 * Checks the text routines, the number conversions, the directory and file tests, the clearing of
 * a screen row and the default hooks. Most tests run a table of inputs and expected results, with
 * a trace or message that names the failing case. The file tests use a fixture that builds a
 * scratch directory and makes it the current one, since relative names are part of what they
 * check. The screen test works on the cells of a headless console.
 */
#include "runtime/screen/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::screen {
namespace {

// The count goes straight into a size_t, so it must be 0 or more.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

TEST(TextRoutines, RepeatTrimAndBlanks) {
  EXPECT_EQ(StrRepeat(3, '*'), "***");
  EXPECT_EQ(StrRepeat(0, '*'), "");
  EXPECT_EQ(StrRepeat(-5, '*'), "");
  EXPECT_EQ(StrRepeat(32767, '-').size(), 255u);  // a text holds at most 255

  struct Case {
    const char* in;
    const char* no_spaces;
    const char* trim_right;
    const char* trim_left;
    bool blank;
  };
  // The text " a b " tells the routines apart: StrNoSpaces drops all three blanks, while each trim
  // drops one at its own end and leaves the inner one.
  const Case cases[] = {
      {"", "", "", "", true},
      {"   ", "", "", "", true},
      {" a b ", "ab", " a b", "a b ", false},
      {"abc", "abc", "abc", "abc", false},
      {"\tx\t", "\tx\t", "\tx\t", "\tx\t", false},  // only the space is a blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(StrNoSpaces(c.in), c.no_spaces);
    EXPECT_EQ(StrTrimRight(c.in), c.trim_right);
    EXPECT_EQ(StrTrimLeft(c.in), c.trim_left);
    EXPECT_EQ(StrIsBlank(c.in), c.blank);
  }
}

TEST(TextRoutines, PadAndCentre) {
  struct Case {
    const char* in;
    int width;
    std::string right;
    std::string left;
    std::string centre;
  };
  // "ABC" in 7 leaves four blanks, which centring splits evenly; "AB" leaves five, an odd number,
  // so both roundings are covered.
  const Case cases[] = {
      {"AB", 7, "AB" + Blanks(5), Blanks(5) + "AB", Blanks(2) + "AB" + Blanks(3)},
      {"ABC", 7, "ABC" + Blanks(4), Blanks(4) + "ABC", Blanks(2) + "ABC" + Blanks(2)},
      {"", 3, Blanks(3), Blanks(3), Blanks(3)},
      {"LONGER", 3, "LONGER", "LONGER", "LONGER"},  // never cut
      {"SAME", 4, "SAME", "SAME", "SAME"},
      {"X", 0, "X", "X", "X"},
      {"X", -4, "X", "X", "X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " in " + std::to_string(c.width));
    EXPECT_EQ(StrPad(c.in, c.width, true), c.right);
    EXPECT_EQ(StrPad(c.in, c.width, false), c.left);
    EXPECT_EQ(StrCentre(c.in, c.width), c.centre);
  }
  // Widths beyond what a text holds stop at 255.
  EXPECT_EQ(StrPad("A", 1000, true).size(), 255u);
  EXPECT_EQ(StrCentre("A", 1000).size(), 255u);
  EXPECT_EQ(IntToStr(7, 1000).size(), 255u);
}

TEST(TextRoutines, ShortenMiddle) {
  // The "t" and the space after the \x82 escapes are not hex digits, so each escape ends after its
  // two digits and stays one byte.
  const std::string long_path =
      "/home/collector/My Catalogue \x82t\x82 2026/old/with spaces/data/KEEPSAKE";
  struct Case {
    std::string in;
    int room;
    std::string out;
  };
  // For room 50 the head takes 6 and the gap 3, leaving a tail of 41 characters. Its first slash
  // lies at 11, so the 30 characters from "/old" on are kept and the result has 39.
  const Case cases[] = {
      {"/home/a/KEEPSAKE", 16, "/home/a/KEEPSAKE"},  // fits: unchanged
      {"/home/a/KEEPSAKE", 40, "/home/a/KEEPSAKE"},
      {long_path, 30, "/home/.../data/KEEPSAKE"},  // the end begins on a component
      {long_path, 23, "/home/.../data/KEEPSAKE"},
      {long_path, 50, "/home/.../old/with spaces/data/KEEPSAKE"},
      {"/a/bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 12, "/a/...bbbbbb"},
      {"no-slashes-at-all-in-this-long-name", 10, "no-...name"},
      {"ABCDEFG", 4, "DEFG"},  // too little room for the gap: the end
      {"ABCDEFG", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " in " + std::to_string(c.room));
    const std::string out = StrShortenMiddle(c.in, c.room);
    EXPECT_EQ(out, c.out);
    // The room is held to 0 or more before the cast, so that a negative room in a new case would
    // demand an empty result.
    EXPECT_LE(out.size(), static_cast<size_t>(std::max(c.room, 0)));
  }
}

TEST(TextRoutines, InsertLead) {
  struct Case {
    char c;
    const char* in;
    const char* out;
  };
  // The last two rows have no non-blank character to insert before, so the new one lands at the
  // end of the text.
  const Case cases[] = {
      {'$', "  12.50", "  $12.50"}, {'$', "12", "$12"}, {'-', "   ", "   -"}, {'*', "", "*"},
  };
  for (const Case& c : cases) EXPECT_EQ(StrInsertLead(c.c, c.in), c.out) << c.in;
}

TEST(TextRoutines, StrToIntToleratesBlanksAndNeverFails) {
  struct Case {
    const char* in;
    int32_t out;
  };
  // The two limits sit side by side: 2147483648 is refused as a positive number but accepted with
  // a minus. In "- 3" the blank is gone before the sign is read, while "--1" fails because its
  // second sign is not a digit.
  const Case cases[] = {
      {" 1 2 ", 12},         {"12a", 0},           {"", 0},
      {"   ", 0},            {"-45", -45},         {"+7", 7},
      {"- 3", -3},           {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},     {"99999999999999999999", 0},
      {"1.5", 0},            {"-", 0},             {"+", 0},
      {"--1", 0},            {"0x10", 0},          {"007", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.in), c.out) << '"' << c.in << '"';
}

TEST(TextRoutines, StrToRealReadsTheDecimalSeparator) {
  struct Case {
    const char* in;
    char separator;
    double out;
  };
  // A "." still works when the separator is ",", because only the separator is replaced; "3,5"
  // read with "." keeps its comma and gives 0. The rows "inf", "nan" and "1e999" make sure that no
  // infinity or non-number gets out.
  const Case cases[] = {
      {"3,5", ',', 3.5},     {" 3 . 5 ", '.', 3.5}, {"3.5", ',', 3.5},   {"3,5", '.', 0.0},
      {"-2.25", '.', -2.25}, {"+4", '.', 4.0},      {".5", '.', 0.5},    {"5.", '.', 5.0},
      {"1E3", '.', 1000.0},  {"2.5e-1", '.', 0.25}, {"", '.', 0.0},      {"  ", ',', 0.0},
      {"1.2.3", '.', 0.0},   {"12x", '.', 0.0},     {"e5", '.', 0.0},    {"1e", '.', 0.0},
      {".", '.', 0.0},       {"1e999", '.', 0.0},   {"inf", '.', 0.0},   {"nan", '.', 0.0},
      {"1,234.5", '.', 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(StrToReal(c.in, c.separator), c.out) << '"' << c.in << "\" with " << c.separator;
  }
}

TEST(TextRoutines, IntAndRealToText) {
  EXPECT_EQ(IntToStr(42, 5), "   42");
  // A width smaller than the text has no effect: "-42" keeps its three characters in width 2.
  EXPECT_EQ(IntToStr(-42, 2), "-42");
  EXPECT_EQ(IntToStr(INT32_MIN, 0), "-2147483648");

  struct Case {
    double v;
    int width;
    int decimals;
    char separator;
    const char* out;
  };
  // Several rows aim at the carry: 9.995 and 999.96 gain a whole digit, and 5e-7 with 6 decimals
  // rounds up from a fraction of zeros to 0.000001. The row with -2 decimals is treated as 0
  // decimals.
  const Case cases[] = {
      {3.5, 6, 2, ',', "  3,50"},
      {3.5, 6, 2, '.', "  3.50"},
      {-1.005, 0, 1, '.', "-1.0"},
      {2.5, 1, 0, '.', "3"},  // halves away from zero
      {-2.5, 0, 0, '.', "-3"},
      {2.675, 0, 2, '.', "2.68"},  // rounded as written, not as stored
      {0.125, 0, 2, ',', "0,13"},
      {9.995, 0, 2, '.', "10.00"},
      {999.96, 6, 1, '.', "1000.0"},
      {1234.5678, 10, 3, '.', "  1234.568"},
      {-0.001, 5, 2, '.', " 0.00"},
      {0.0, 0, 0, '.', "0"},
      {7, 3, -2, '.', "  7"},
      {1e20, 0, 1, '.', "100000000000000000000.0"},
      {1e-7, 0, 3, '.', "0.000"},
      {5e-7, 0, 6, '.', "0.000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToStr(c.v, c.width, c.decimals, c.separator), c.out) << c.v;
  }
  // Held to 30 decimals.
  EXPECT_EQ(RealToStr(0.1, 0, 99, '.'), "0.1" + std::string(29, '0'));
  EXPECT_EQ(RealToStr(std::numeric_limits<double>::infinity(), 5, 2, '.'), "  INF");
  // Infinities and non-numbers ignore the decimals but still go through the padding, as "  INF" in
  // width 5 shows.
  EXPECT_EQ(RealToStr(-std::numeric_limits<double>::infinity(), 0, 2, '.'), "-INF");
  EXPECT_EQ(RealToStr(std::numeric_limits<double>::quiet_NaN(), 0, 2, '.'), "NAN");
}

TEST(TextRoutines, MaxAndMinLong) {
  EXPECT_EQ(MaxLong(-3, 2), 2);
  EXPECT_EQ(MinLong(-3, 2), -3);
  // The extreme pair would show a comparison done by subtraction, since INT32_MIN - INT32_MAX does
  // not fit in 32 bits.
  EXPECT_EQ(MaxLong(INT32_MIN, INT32_MAX), INT32_MAX);
  EXPECT_EQ(MinLong(INT32_MIN, INT32_MAX), INT32_MIN);
}

// A scratch directory, and the process's current directory moved into it for
// the life of the fixture.
class TextFileTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/zr_text_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The old directory has to be noted before the move at the end of SetUp, or TearDown could not
    // go back.
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::create_directory(dir_ / "sub");
    std::filesystem::create_directory(dir_ / "empty");
    std::ofstream(dir_ / "ITEMS.DAT") << "x";
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The process leaves the scratch directory before it is removed, so that later tests do not
    // run with a current directory that no longer exists.
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

TEST_F(TextFileTests, DirExists) {
  const std::string d = dir_.string();
  struct Case {
    std::string path;
    bool exists;
  };
  // The file row with "/" at its end matters because DirExists appends that slash itself: a plain
  // file must fail in both forms.
  const Case cases[] = {
      {d, true},
      {d + "/", true},
      {d + "/sub", true},
      {d + "/sub/", true},
      {d + "/empty", true},
      {"sub", true},  // relative to the current directory
      {"", true},     // "/" appended: the root
      {"/", true},
      {d + "/ITEMS.DAT", false},
      {d + "/ITEMS.DAT/", false},
      {d + "/missing", false},
      {d + "/missing/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DirExists(c.path), c.exists) << '"' << c.path << '"';
}

TEST_F(TextFileTests, FileExistsLooksInTheCurrentDirectory) {
  struct Case {
    std::string name;
    bool exists;
  };
  // The last row carries a directory part, so the name is looked up there and not in the current
  // directory.
  const Case cases[] = {
      {"ITEMS.DAT", true},
      {"  ITEMS.DAT  ", true},
      {"items.dat", false},  // names are case-sensitive
      {"sub", false},        // a directory is not a file
      {"", false},
      {"    ", false},
      {"MISSING.DAT", false},
      {(dir_ / "ITEMS.DAT").string(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.name), c.exists) << '"' << c.name << '"';
}

TEST(TextRoutines, ClearScreenLineBlanksOneRowAndMovesTheCursor) {
  platform::VirtualClock clock{platform::LocalTime{}};
  platform::HeadlessConsole console(&clock, "");
  uint16_t* cells = console.Cells();
  // Three rows are filled so that the cleared row 2 has a neighbour on either side. Their
  // attribute 0x1F differs from the 0x07 used for clearing, so a changed attribute can be told
  // from an old one.
  for (int i = 0; i < platform::kScreenColumns * 3; ++i) cells[i] = 0x1F00 | 'x';
  ClearScreenLine(console, 2, 0x07);
  int column = 0;
  int row = 0;
  console.GetCursor(&column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  for (int c = 1; c <= platform::kScreenColumns; ++c) {
    EXPECT_EQ(console.CharAt(c, 1), 'x');
    EXPECT_EQ(console.CharAt(c, 2), ' ');
    EXPECT_EQ(console.AttributeAt(c, 2), 0x07);
    EXPECT_EQ(console.CharAt(c, 3), 'x');
  }
  // Rows off the screen change nothing.
  ClearScreenLine(console, 0, 0x07);
  // Rows() + 1 is the first row below the screen; together with row 0 it tests both edges of the
  // range.
  ClearScreenLine(console, console.Rows() + 1, 0x07);
  console.GetCursor(&column, &row);
  EXPECT_EQ(row, 2);
}

TEST(TextRoutines, DefaultValidatorsAndHook) {
  EXPECT_TRUE(ValidateAny("", 0));
  EXPECT_TRUE(ValidateAny("anything", 5));
  struct Case {
    const char* text;
    bool valid;
  };
  // Only the first character counts, so "No" passes, while " Y" and the lower-case "y" do not.
  const Case cases[] = {{"Y", true}, {"No", true}, {"N", true}, {"y", false},
                        {"", false}, {" Y", false}, {"X", false}};
  for (const Case& c : cases) EXPECT_EQ(ValidateYesNo(c.text), c.valid) << c.text;
  NoOp();
}

}  // namespace
}  // namespace zr::screen
