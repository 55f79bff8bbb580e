/*
 * Checks the routines that repeat, trim, pad, centre, shorten and insert into texts. Each test
 * walks a local table that pairs an input with its expected results, and a few single checks cover
 * the 255-character limit. The routines hand back new strings and the tests share no state, so a
 * case can be added or moved without affecting the others.
 */
#include "runtime/screen/strings.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/screen/number_text.h"

namespace zr::screen {
namespace {

// n must not be negative, because the cast to size_t would turn it into a huge length; the tables
// pass 2 to 5.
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
  // The five blanks around "AB" in width 7 split into 5 / 2 = 2 on the left and the remaining 3 on
  // the right.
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
  const std::string long_path =
      "/home/collector/My Catalogue \x82t\x82 2026/old/with spaces/data/KEEPSAKE";
  struct Case {
    std::string in;
    int room;
    std::string out;
  };
  // With room 23 the head "/home/" takes 6 characters and the gap 3, which leaves 14, exactly
  // "/data/KEEPSAKE". Room 30 leaves 21, and dropping the piece " spaces" before the slash gives
  // the same text.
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
    // The length is a rule of its own: a result may be shorter than the room, as 23 characters for
    // room 30, but not longer.
    EXPECT_LE(out.size(), static_cast<size_t>(std::max(c.room, 0)));
  }
}

TEST(TextRoutines, InsertLead) {
  struct Case {
    char c;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {'$', "  12.50", "  $12.50"}, {'$', "12", "$12"}, {'-', "   ", "   -"}, {'*', "", "*"},
  };
  for (const Case& c : cases) EXPECT_EQ(StrInsertLead(c.c, c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zr::screen
