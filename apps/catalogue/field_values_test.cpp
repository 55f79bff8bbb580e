/*
 * Runs typed text through StoreFieldValue and StoreMemoLines and compares what lands in the record
 * or memo with the expected stored characters. PlainFieldValue and PlainMemoLines then turn stored
 * values back into editable text, which shows that the two directions agree. Single values are
 * checked from one table of accepted and refused inputs. Memos are checked for wrapping, padding
 * and the limit of 136 lines. A refused field value must leave its record unchanged, while a
 * refused memo ends up blank.
 */
#include "apps/catalogue/field_values.h"

#include <gtest/gtest.h>

#include <string>

namespace zr::catalogue {
namespace {

// One typed input with its expected outcome; ok decides how the last member is read.
struct ValueCase {
  Field field;
  std::string input;
  bool ok;
  std::string stored;  // when ok: the stored characters; else a part of the reason
};

// Each case starts from a cleared record, so no result depends on the case before it.
TEST(FieldValues, StoreAppliesThePictureRules) {
  // Text loses trailing spaces before it is measured, so 40 letters and 3 spaces fit in 40
  // characters, but leading spaces count: "  Mint" is 6 characters plus 4 of padding. Numbers are
  // normalised and right-aligned in 10: "0012.00" becomes 12 because its decimals are zero, while
  // "12.50" is refused. The minus sign takes one of the 10 places, so -999999999 fits and
  // -1000000000 does not. Dates drop their slashes but keep blanks in position, so "12/  /1990" is
  // stored as "12  1990", and "1/5/1990" is refused for its one-digit parts.
  const ValueCase cases[] = {
      {Field::kTypeOfItem, "antique", true, "ANTIQUE" + std::string(33, ' ')},
      {Field::kSourceMfr, "caf\x82 \x84t\x82", true, "CAF\x90 \x8ET\x90" + std::string(32, ' ')},
      {Field::kDescription, "Mixed case stays", true, "Mixed case stays" + std::string(24, ' ')},
      {Field::kDescription, std::string(40, 'd') + "   ", true, std::string(40, 'd')},
      {Field::kDescription, std::string(41, 'd'), false, "too long (41 characters, at most 40)"},
      {Field::kCondition, "  Mint", true, "  Mint    "},
      {Field::kCondition, "Very good+", true, "Very good+"},
      {Field::kCondition, "Very good++", false, "at most 10"},
      {Field::kCurrentValue, "", true, "         0"},
      {Field::kCurrentValue, " 125 ", true, "       125"},
      {Field::kCurrentValue, "-42", true, "       -42"},
      {Field::kCurrentValue, "+7", true, "         7"},
      {Field::kCurrentValue, "0012.00", true, "        12"},
      {Field::kCurrentValue, "-0", true, "         0"},
      {Field::kCurrentValue, "9999999999", true, "9999999999"},
      {Field::kCurrentValue, "-999999999", true, "-999999999"},
      {Field::kOriginalCost, "10000000000", false, "does not fit"},
      {Field::kOriginalCost, "-1000000000", false, "does not fit"},
      {Field::kOriginalCost, "12.50", false, "decimals"},
      {Field::kOriginalCost, "1,200", false, "not a number"},
      {Field::kOriginalCost, "12a", false, "not a number"},
      {Field::kOriginalCost, "-", false, "not a number"},
      {Field::kDatePurchased, "12/25/1990", true, "12251990"},
      {Field::kDatePurchased, "25121990", true, "25121990"},
      {Field::kDatePurchased, "", true, "        "},
      {Field::kDatePurchased, "12/  /1990", true, "12  1990"},
      {Field::kDatePurchased, "12/25/", true, "1225    "},
      {Field::kDatePurchased, "1990-12-25", false, "malformed date"},
      {Field::kDatePurchased, "12/25/90x", false, "malformed date"},
      {Field::kDatePurchased, "12/25/19901", false, "malformed date"},
      {Field::kDatePurchased, "1/5/1990", false, "malformed date"},
  };
  for (const ValueCase& c : cases) {
    ItemRecord r;
    r.Clear();
    // Copied after Clear, so the comparison below covers all 255 bytes and not just the field
    // under test.
    const ItemRecord before = r;
    std::string reason;
    const bool ok = StoreFieldValue(c.field, c.input, &r, &reason);
    // The reason is part of the message, so an unexpected refusal explains itself in the test
    // output.
    EXPECT_EQ(ok, c.ok) << InfoOf(c.field).name << " [" << c.input << "] " << reason;
    // When the outcome differs from the expected one, neither branch runs, because stored would
    // then be read with the wrong meaning.
    if (ok && c.ok) {
      EXPECT_EQ(r.Text(c.field), c.stored) << InfoOf(c.field).name << " [" << c.input << "]";
    } else if (!ok && !c.ok) {
      // Only a fragment of the reason is matched, which leaves the rest of the wording free to
      // change.
      EXPECT_NE(reason.find(c.stored), std::string::npos) << reason;
      EXPECT_TRUE(r == before) << "a refused value leaves the record as it was";
    }
  }
}

// Reading back strips the padding a field was stored with: the cleared number is nine spaces and a
// 0, and comes back as "0".
TEST(FieldValues, PlainValueUndoesTheStoredForm) {
  ItemRecord r;
  r.Clear();
  EXPECT_EQ(PlainFieldValue(r, Field::kCurrentValue), "0");
  EXPECT_EQ(PlainFieldValue(r, Field::kDatePurchased), "") << "a blank date has no slashes";
  EXPECT_EQ(PlainFieldValue(r, Field::kNotes), "");
  std::string reason;
  ASSERT_TRUE(StoreFieldValue(Field::kDatePurchased, "12/25/1990", &r, &reason));
  ASSERT_TRUE(StoreFieldValue(Field::kOriginalCost, "-17", &r, &reason));
  // Leading spaces belong to the text; only the padding on the right is dropped when the value is
  // read.
  ASSERT_TRUE(StoreFieldValue(Field::kNotes, "  two leading", &r, &reason));
  // The record holds the 8 characters 12251990; the slashes are put back on reading.
  EXPECT_EQ(PlainFieldValue(r, Field::kDatePurchased), "12/25/1990");
  EXPECT_EQ(PlainFieldValue(r, Field::kOriginalCost), "-17");
  EXPECT_EQ(PlainFieldValue(r, Field::kNotes), "  two leading");
  // A partly typed date keeps its shape so that it reads back the same.
  ASSERT_TRUE(StoreFieldValue(Field::kDatePurchased, "12/  /1990", &r, &reason));
  EXPECT_EQ(PlainFieldValue(r, Field::kDatePurchased), "12/  /1990");
}

// Ends each line with a bar, so blank lines show up in a comparison: {"", "", "third"} gives
// "||third|", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "|";
  return out;
}

// Memo lines are numbered from 1 and held at 30 characters each, padded with spaces; reading them
// back removes the padding.
TEST(FieldValues, MemoLinesAreKeptWrappedAndLimited) {
  MemoText memo;
  std::string reason;
  // The blank third line must survive because text follows it, and the spaces typed after "fourth"
  // must not come back.
  const std::vector<std::string> five = {"first", "second", "", "fourth   ", "fifth"};
  ASSERT_TRUE(StoreMemoLines(five, &memo, &reason));
  EXPECT_EQ(memo.Line(1), "first" + std::string(25, ' '));
  EXPECT_EQ(memo.Line(3), std::string(30, ' '));
  EXPECT_EQ(memo.Line(4), "fourth" + std::string(24, ' '));
  EXPECT_EQ(Joined(PlainMemoLines(memo)), "first|second||fourth|fifth|");

  // In the first case "in" ends at character 28 and "Bath" would end at 33, so the break falls
  // between them. On the next line "original" would end at character 31, one too many. In the last
  // case the only spaces are the leading ones; the line is not broken there but filled to 30 with
  // 27 letters, leaving 13.
  struct WrapCase {
    std::string line;
    // The expected lines in the form Joined gives them.
    std::string lines;
  } wraps[] = {
      // A long line wraps at its last space within 30 characters.
      {"Bought at the estate sale in Bath together with its original box",
       "Bought at the estate sale in|Bath together with its|original box|"},
      // A word longer than a line is cut at the width.
      {std::string(35, 'w'), std::string(30, 'w') + "|" + std::string(5, 'w') + "|"},
      // A space right after 30 characters is the break itself.
      {std::string(30, 'a') + " b", std::string(30, 'a') + "|b|"},
      {"   " + std::string(40, 'x'),
       "   " + std::string(27, 'x') + "|" + std::string(13, 'x') + "|"},
  };
  // The same memo is reused, so each store must replace the whole of the earlier text.
  for (const WrapCase& w : wraps) {
    ASSERT_TRUE(StoreMemoLines(std::vector<std::string>{w.line}, &memo, &reason));
    EXPECT_EQ(Joined(PlainMemoLines(memo)), w.lines);
  }

  // 136 lines fit; text on line 137 does not, trailing blank lines do.
  std::vector<std::string> lines;
  for (int i = 1; i <= 136; ++i) lines.push_back("line " + std::to_string(i));
  std::vector<std::string> padded = lines;
  // This makes 139 entries, but the last three hold no text and so do not count against the limit.
  padded.insert(padded.end(), {"", "   ", ""});
  ASSERT_TRUE(StoreMemoLines(padded, &memo, &reason)) << reason;
  EXPECT_EQ(memo.Line(136).substr(0, 8), "line 136");
  lines.push_back("line 137");
  // The memo still holds the 136 lines stored above, so the blank check below shows that a refusal
  // wipes the earlier text.
  EXPECT_FALSE(StoreMemoLines(lines, &memo, &reason));
  EXPECT_NE(reason.find("137 lines"), std::string::npos) << reason;
  EXPECT_TRUE(memo.IsBlank());

  // An empty list is a valid memo, not an error, and reads back as no lines at all.
  ASSERT_TRUE(StoreMemoLines({}, &memo, &reason));
  EXPECT_TRUE(memo.IsBlank());
  EXPECT_TRUE(PlainMemoLines(memo).empty());
  ASSERT_TRUE(StoreMemoLines(std::vector<std::string>{"", "", "third"}, &memo, &reason));
  EXPECT_EQ(Joined(PlainMemoLines(memo)), "||third|") << "leading blank lines are kept";
}

}  // namespace
}  // namespace zr::catalogue
