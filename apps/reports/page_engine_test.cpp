/*
 * Runs the real layouts through the page engine with records from memory and checks the collected
 * pages line by line. RunReport joins the pieces: it builds the layout, feeds FakeRecords to the
 * engine and returns what Pages gathered. Page 0 is the report header, so data starts at page 1,
 * and a line index is one less than the line number. The last groups of tests call CutMemoLines
 * and PrintedLine directly, and one run is stopped by its output.
 */
#include "apps/reports/page_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/reports/layouts.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/locale.h"

namespace zr::reports {
namespace {

using catalogue::Field;

struct Item {
  std::string type;
  std::string description;
  std::string memo;
};

// Starts before the first item, so Text and Memo may be called only after Next has returned true.
class FakeRecords final : public RecordSource {
 public:
  explicit FakeRecords(std::vector<Item> items) : items_(std::move(items)) {}
  bool Next() override { return ++at_ < static_cast<int>(items_.size()); }
  bool HasNext() override { return at_ + 1 < static_cast<int>(items_.size()); }
  std::string Text(Field f) override {
    const Item& item = items_[static_cast<size_t>(at_)];
    switch (f) {
      case Field::kTypeOfItem: return item.type;
      case Field::kDescription: return item.description;
      // Numbers are given as stored, right-aligned in 10 characters, which puts their last digit
      // in the last column of the field.
      case Field::kCurrentValue: return "       120";
      case Field::kOriginalCost: return "        80";
      case Field::kCondition: return "GOOD";
      default: return "";
    }
  }
  std::string Memo(Field) override { return items_[static_cast<size_t>(at_)].memo; }

 private:
  std::vector<Item> items_;
  int at_ = -1;
};

// Groups lines into pages. EndOfPage only marks the page as done and the next line opens a new
// one, so the last page is not followed by an empty entry.
class Pages final : public PageOutput {
 public:
  explicit Pages(int stop_after = -1) : stop_after_(stop_after) {}
  bool WriteLine(std::string_view text, char) override {
    if (pages.empty() || page_done) {
      pages.emplace_back();
      page_done = false;
    }
    pages.back().emplace_back(text);
    // The line is stored before the answer is given. With stop_after 30, the 30th call counts to
    // 30, answers false and still leaves 30 lines behind. A negative limit never stops.
    return stop_after_ < 0 || ++written_ < stop_after_;
  }
  bool EndOfPage() override {
    page_done = true;
    return true;
  }
  std::vector<std::vector<std::string>> pages;
  bool page_done = false;

 private:
  int stop_after_;
  int written_ = 0;
};

class PageEngineTest : public ::testing::Test {
 protected:
  PageEngineTest() : clock_(platform::LocalTime{}), fields_(platform::CountryInfo{}, clock_) {}

  Pages RunReport(LayoutKind kind, int length, std::vector<Item> items, bool screen = false) {
    // Kept in the fixture because the engine holds only a reference to it.
    layout_ = MakeLayout(kind);
    PageEngine engine(fields_, layout_, length, screen, "05/01/2024");
    FakeRecords records(std::move(items));
    Pages pages;
    EXPECT_TRUE(engine.Run(records, pages));
    return pages;
  }

  // Declared before fields_, whose constructor receives it; members are built in this order.
  platform::VirtualClock clock_;
  fields::FieldState fields_;
  Layout layout_;
};

std::vector<Item> Items(int n) {
  std::vector<Item> items;
  for (int i = 0; i < n; ++i) items.push_back({"TYPE " + std::to_string(i + 1), "Thing", ""});
  return items;
}

// Without a record no group header or detail is placed, content_ stays false and no data page
// follows, not even for the column report with its headings.
TEST_F(PageEngineTest, NoRecordsGivesOnlyTheReportHeaderPage) {
  for (LayoutKind kind : {LayoutKind::kRecordSheet, LayoutKind::kColumn}) {
    Pages pages = RunReport(kind, 60, {});
    ASSERT_EQ(pages.pages.size(), 1u);
    EXPECT_EQ(pages.pages[0].size(), 60u);
    EXPECT_EQ(pages.pages[0][1], "                              Printed: 05/01/2024");
  }
}

TEST_F(PageEngineTest, RecordSheetOfSixtyLinesSplitsTheFourthBlock) {
  Pages pages = RunReport(LayoutKind::kRecordSheet, 60, Items(4));
  ASSERT_EQ(pages.pages.size(), 3u);
  const auto& header = pages.pages[0];
  EXPECT_EQ(header[0], "                            THE KEEPSAKERY DATABASE");
  EXPECT_EQ(header[2], std::string(77, static_cast<char>(205)));
  // Printer output loses trailing blanks, so unused lines arrive as empty strings.
  for (int i = 3; i < 60; ++i) EXPECT_EQ(header[static_cast<size_t>(i)], "") << i;

  const auto& first = pages.pages[1];
  ASSERT_EQ(first.size(), 60u);
  EXPECT_EQ(first[1], " Type of Item    TYPE 1");
  EXPECT_EQ(first[8], " Current Value          120");
  EXPECT_EQ(first[17], std::string(76, '.'));
  EXPECT_EQ(first[19], " Type of Item    TYPE 2");
  EXPECT_EQ(first[55], " Type of Item    TYPE 4");   // line 56: block 4, line 2
  EXPECT_EQ(first[58], " Year/Period");             // line 59: block 4, line 5
  EXPECT_EQ(first[59], "                                   Page    1");
  const auto& second = pages.pages[2];
  EXPECT_EQ(second[0], " Notes");                // block 4, line 6
  EXPECT_EQ(second[2], " Condition       GOOD");  // block 4, line 8
  EXPECT_EQ(second[12], std::string(76, '.'));
  EXPECT_EQ(second[13], "");
  EXPECT_EQ(second[59], "                                   Page    2");
}

TEST_F(PageEngineTest, ColumnReportRepeatsHeadingsOnEveryDataPage) {
  // 24 lines: headings 1-3, records from line 4, footer 24; 20 body lines
  // after the headings hold six blocks and two lines of a seventh.
  Pages pages = RunReport(LayoutKind::kColumn, 24, Items(8));
  ASSERT_EQ(pages.pages.size(), 3u);
  for (size_t p = 1; p < 3; ++p) {
    EXPECT_EQ(pages.pages[p][0], "TYPE OF ITEM");
    EXPECT_EQ(pages.pages[p][1],
              "DESCRIPTION                               CONDITION  CURR VALUE  ORIG COST");
    // The report header page does not advance the number, so the index of a data page equals its
    // printed number.
    EXPECT_EQ(pages.pages[p][23], "                                   Page    " +
                                      std::to_string(p));
  }
  const auto& first = pages.pages[1];
  EXPECT_EQ(first[3], "TYPE 1");
  EXPECT_EQ(first[4], "Thing                                     GOOD              120         80");
  EXPECT_EQ(first[21], "TYPE 7");
  EXPECT_EQ(first[22], "Thing                                     GOOD              120         80");
  // The page ended inside block 7, so the headings come first and the block's blank last line
  // follows them.
  EXPECT_EQ(pages.pages[2][3], "");  // block 7, line 3
  EXPECT_EQ(pages.pages[2][4], "TYPE 8");
}

TEST_F(PageEngineTest, ScreenPagesKeepTheirFullWidthAndSplitEveryBlock) {
  Pages pages = RunReport(LayoutKind::kRecordSheet, 100, Items(1), true);
  ASSERT_EQ(pages.pages.size(), 2u);  // the length stays 100 unless the run says 24
  // Screen lines keep their blanks, so even a short label line is 79 characters long.
  EXPECT_EQ(pages.pages[1][1].size(), 79u);
  // 24 lines: 23 body lines hold the first block and five lines of the
  // second, which goes on at the top of the next page.
  Pages screen = RunReport(LayoutKind::kRecordSheet, 24, Items(2), true);
  ASSERT_EQ(screen.pages.size(), 3u);
  EXPECT_EQ(screen.pages[1][22], " Year/Period" + std::string(79 - 12, ' '));
  EXPECT_EQ(screen.pages[2][0].substr(0, 6), " Notes");
  // 44 characters reach just to the last digit of the page number, leaving out the trailing
  // blanks.
  EXPECT_EQ(screen.pages[2][23].substr(0, 44), "                                   Page    2");
}

TEST_F(PageEngineTest, MemoIsCutAfterFiveLinesAndContinuesOnTheNextPage) {
  const std::string memo =
      "The first line of the memo is here and the second follows it closely "
      "with a third and a fourth and a fifth line, and then a sixth line that "
      "never shows on any page at all";
  // Page length 34: body lines 1-33; the second block starts at line 19, its
  // memo at line 31: three memo lines fit, the last two go to lines 1 and 2
  // of the next page, under which the block ends.
  Pages pages = RunReport(LayoutKind::kRecordSheet, 34,
                          {{"A", "one", memo}, {"B", "two", memo}});
  // Cut with the same widths the engine takes from the picture "30*5", so the expected lines match
  // its own. The cutting rules themselves are checked in the CutMemoLines tests.
  const std::vector<std::string> lines = CutMemoLines(memo, 30, 30);
  // Guards the reads up to lines[5] below, and makes sure there is a sixth line to leave out.
  ASSERT_GT(lines.size(), 5u);
  const auto& first = pages.pages[1];
  EXPECT_EQ(first[12], PrintedLine(" Memo            " + lines[0], false));
  EXPECT_EQ(first[16], PrintedLine("                 " + lines[4], false));
  EXPECT_EQ(first[32], PrintedLine("                 " + lines[2], false));
  ASSERT_EQ(pages.pages.size(), 3u);
  EXPECT_EQ(pages.pages[2][0], PrintedLine("                 " + lines[3], false));
  EXPECT_EQ(pages.pages[2][1], PrintedLine("                 " + lines[4], false));
  EXPECT_EQ(pages.pages[2][2], std::string(76, '.'));
  for (const auto& page : pages.pages) {
    for (const auto& line : page) EXPECT_EQ(line.find(lines[5]), std::string::npos);
  }
}

TEST(CutMemoLines, CutsAtWordEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"short memo   ", {"short memo"}},
      {"abcdefghij klmnop", {"abcdefghij", " klmnop"}},  // cut before a blank
      {"abcdefghijkl mn", {"abcdefghij", "kl mn"}},  // a word without a blank is cut
      {"abcd efghij", {"abcd", "efghij"}},
      {"abcd efgh ij", {"abcd efgh ", "ij"}},
      {"abcdefghij  kl", {"abcdefghij", "  kl"}},  // cut at a blank: nothing moves
  };
  // Width 10 without a stored width, so only blanks decide. A cut that touches a blank on either
  // side stays where it is: "abcd efgh ij" keeps the blank at the end of its first line, while
  // "abcdefghij klmnop" carries it to the start of the second.
  for (const Case& c : cases) EXPECT_EQ(CutMemoLines(c.text, 10), c.lines) << c.text;
}

TEST(CutMemoLines, TheEndOfAStoredLineIsAWordEnd) {
  // Stored lines of 10: "abcd efghi" fills its line; "jk lm" follows.
  const std::string text = "abcd efghijk lm     no";
  EXPECT_EQ(CutMemoLines(text, 10, 10), (std::vector<std::string>{"abcd efghi", "jk lm     ", "no"}));
  // Without the stored width, the cut between i and j lies inside a word and moves back to the
  // blank after "abcd", which shifts the later lines too.
  EXPECT_EQ(CutMemoLines(text, 10), (std::vector<std::string>{"abcd", "efghijk lm", "     no"}));
}

TEST(PrintedLine, PrinterLinesLoseTrailingBlanksAndControlCharacters) {
  // The literal is split because c is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(PrintedLine("ab\x01" "c   ", false), "ab c");
  EXPECT_EQ(PrintedLine(std::string(79, ' '), false), "");
  EXPECT_EQ(PrintedLine(std::string(79, ' '), true), std::string(79, ' '));
}

TEST_F(PageEngineTest, AFalseAnswerOfTheOutputStopsTheRun) {
  layout_ = MakeLayout(LayoutKind::kColumn);
  PageEngine engine(fields_, layout_, 24, false, "05/01/2024");
  FakeRecords records(Items(20));
  Pages pages(30);
  EXPECT_FALSE(engine.Run(records, pages));
  size_t lines = 0;
  for (const auto& page : pages.pages) lines += page.size();
  // 24 lines of the header page and 6 of the first data page: nothing is written after the false
  // answer.
  EXPECT_EQ(lines, 30u);
}

}  // namespace
}  // namespace zr::reports
