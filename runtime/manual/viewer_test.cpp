/*
 * Plays scripted key presses against a manual built in memory and checks what the viewer draws;
 * further down, the layout and coded-text functions are called directly with tables of input and
 * expected output. A script mixes keys with named snapshots, so a test first runs its script
 * through OpenViewer and afterwards reads the text and attributes of each snapshot. Scripts must
 * leave every open menu, index or overview and then the viewer itself before the checks can run.
 * Columns and rows in the checks are screen positions counted from 1, so a character at offset n
 * in a window row lies in column 2 + n.
 */
#include "runtime/manual/viewer.h"

#include <gtest/gtest.h>

#include "runtime/manual/manual_test_rig.h"
#include "runtime/screen/keyboard.h"

namespace zr::manual {
namespace {

using testing::NumberedPages;
using testing::Page;
using testing::Rig;

namespace key = screen::key;
using namespace std::string_literals;

// The page window's inside starts at screen column 2, row 2; the status
// window's two rows are screen rows 23 and 24 on a 25-row screen.
constexpr int kStatusRow = 23;
constexpr int kKeyHelpRow = 24;
// Put in front of an expected text, the bar pins it to the first column inside the frame. A blank
// after the text shows that nothing else follows it directly.
const std::string kBar = "\u2502";  // the frame's vertical line

format::ManualImage LongPages() {
  // Six pages in three chapters; page 1 has 30 lines.
  format::ManualImage image = NumberedPages(6);
  image.pages[0].lines.clear();
  for (int i = 1; i <= 30; ++i) image.pages[0].lines.push_back("Line " + std::to_string(i));
  // Page numbers count from 1. Chapter 3 starts on page 5 and also holds page 6, which lets the
  // tests tell the last chapter's start from the last page.
  image.chapter_first_pages = {1, 3, 5};
  return image;
}

TEST(Viewer, PageOfThreeLinesShowsThemAndItsCrossReferencesInTheMenu) {
  // B picks the second menu entry by its label. The index then opens with that entry's text as its
  // search, and Enter goes to the page of the selected reference.
  Rig rig("<snapshot page><F7><snapshot menu>B<snapshot index><Enter><snapshot chosen><Esc>");
  format::ManualImage image = NumberedPages(3);
  // The bar at the end leaves an empty part behind it, which must not become a third menu entry.
  image.pages[0] = Page({"one", "two", "three"}, "Alpha | Beta|");
  image.index = {"Alpha,2", "Beta,3"};
  rig.LoadManual(image);
  rig.manual.OpenViewer();

  EXPECT_NE(rig.Row("page", 2).find(kBar + "one "), std::string::npos);
  EXPECT_NE(rig.Row("page", 3).find(kBar + "two "), std::string::npos);
  EXPECT_NE(rig.Row("page", 4).find(kBar + "three "), std::string::npos);
  // The page has three lines, so the fourth window row must be blank across all 78 inside columns.
  EXPECT_EQ(rig.Row("page", 5), kBar + std::string(78, ' ') + kBar);
  EXPECT_TRUE(rig.ShotContains("menu", " A - Alpha "));
  EXPECT_TRUE(rig.ShotContains("menu", " B - Beta "));
  // The chosen part becomes the index search: Beta's reference is selected.
  EXPECT_NE(rig.Row("index", kStatusRow).find("Search For\"Beta\" "), std::string::npos);
  // «A», Alpha, «B» and Beta take rows 2 to 5. The 3 is at offset 5 of its line, hence column 2 +
  // 5 = 7.
  EXPECT_EQ(rig.Attribute("index", 7, 5), kSelectedColour);  // "3" of Beta,3
  EXPECT_NE(rig.Row("chosen", 2).find("Page text 3"), std::string::npos);
}

TEST(Viewer, EmptyCrossReferenceLineSaysSo) {
  // Enter dismisses the message and returns to the page; Esc then closes the viewer.
  Rig rig("<F7><snapshot sorry><Enter><Esc>");
  rig.LoadManual(NumberedPages(2));
  rig.manual.OpenViewer();
  EXPECT_TRUE(rig.ShotContains("sorry", std::string(kNoCrossReferences)));
}

TEST(Viewer, CarriedColourGoesOnToLaterLinesAndPagesButNotAfterAPlainColourCode) {
  Rig rig("<snapshot first><PgDn><snapshot second><Esc>");
  format::ManualImage image = NumberedPages(2);
  // The s suffix keeps the zero byte inside the third line, where a plain C string would end. A
  // 255 2 code colours the rest of its line and what comes after; a 255 0 code holds for its own
  // line. Neither takes up a cell.
  image.pages[0] = Page({"Red\xFF\x02\x4Ehere"s, "next"s, "\xFF\x00\x2A" "own"s, "after"s});
  rig.LoadManual(image);
  rig.manual.OpenViewer();
  EXPECT_EQ(rig.Attribute("first", 2, 2), kStartTextColour);  // "R"
  // The three code bytes fill no cell, so "h" comes straight after "Red", in column 2 + 3 = 5.
  EXPECT_EQ(rig.Attribute("first", 5, 2), 0x4E);              // "h"
  EXPECT_EQ(rig.Attribute("first", 2, 3), 0x4E);              // "next"
  EXPECT_EQ(rig.Attribute("first", 2, 4), 0x2A);              // "own"
  EXPECT_EQ(rig.Attribute("first", 20, 4), 0x2A);             // its padding
  // The line before was drawn in 2Ah, but the carried colour is still 4Eh and comes back here.
  EXPECT_EQ(rig.Attribute("first", 2, 5), 0x4E);              // "after"
  // Turning the page does not reset the carried colour to kStartTextColour.
  EXPECT_EQ(rig.Attribute("second", 2, 2), 0x4E);             // the next page
}

TEST(Viewer, IndexHeadingsReferencesAndEnterOnTheChosenPage) {
  // Down goes from Alpha's row to Beta's, passing the heading between them, and Right moves on to
  // Beta's second reference. In "Beta,7,9" the references are at offsets 5 and 7, so columns 7 and
  // 9.
  Rig rig("<F9><snapshot index><Down><Right><snapshot right><Enter><snapshot page9><Esc>");
  format::ManualImage image = NumberedPages(9);
  image.index = {"Alpha,3", "Beta,7,9"};
  rig.LoadManual(image);
  rig.manual.OpenViewer();

  EXPECT_NE(rig.Row("index", 2).find(kBar + "\u00ABA\u00BB "), std::string::npos);
  EXPECT_NE(rig.Row("index", 3).find(kBar + "Alpha,3 "), std::string::npos);
  EXPECT_NE(rig.Row("index", 4).find(kBar + "\u00ABB\u00BB "), std::string::npos);
  EXPECT_NE(rig.Row("index", 5).find(kBar + "Beta,7,9 "), std::string::npos);
  EXPECT_EQ(rig.Attribute("index", 2, 2), kListColour);
  EXPECT_EQ(rig.Attribute("index", 8, 3), kSelectedColour);  // the first reference, 3
  EXPECT_NE(rig.Row("index", kKeyHelpRow).find("Tab - Swap Columns, Enter - Select"),
            std::string::npos);
  EXPECT_EQ(rig.Attribute("right", 9, 5), kSelectedColour);  // 9
  EXPECT_EQ(rig.Attribute("right", 7, 5), kListColour);      // 7 no longer
  EXPECT_EQ(rig.Attribute("right", 8, 3), kListColour);
  EXPECT_NE(rig.Row("page9", 2).find("Page text 9"), std::string::npos);
  // The index replaces the key help with its own, so the page's help has to be drawn again when
  // the index closes.
  EXPECT_NE(rig.Row("page9", kKeyHelpRow).find("P(n), C(n), Ctrl P, F1-Help"),
            std::string::npos);
}

TEST(Viewer, LongIndexLineGoesOnInTheNextRowAndRightFollowsIt) {
  // The first Esc leaves the index, the second the viewer.
  Rig rig("<F9><Right><snapshot split><Esc><Esc>");
  format::ManualImage image = NumberedPages(40);
  // 33 characters and ",12,40" make 39, exactly the column width of 78 / 2. A line as long as the
  // column is already split, though it would just fit.
  const std::string entry(33, 'x');
  image.index = {entry + ",12,40", "Other,2"};
  rig.LoadManual(image);
  rig.manual.OpenViewer();
  // Heading on row 2, the line's first part on row 3, its rest on row 4.
  EXPECT_NE(rig.Row("split", 3).find(kBar + entry + ",12 "), std::string::npos);
  EXPECT_NE(rig.Row("split", 4).find(kBar + "  ,40 "), std::string::npos);
  // The rest is shown after two spaces, so "40" is at offset 3, column 5. Right treats both rows
  // as one line when it looks for the next reference.
  EXPECT_EQ(rig.Attribute("split", 5, 4), kSelectedColour);  // "40"
}

TEST(Viewer, TypingInTheIndexSearchesForTheFirstLineAtOrAfterTheText) {
  // One script visits the index twice. Lower case "b" has to find "Bar" and "bE" has to find
  // "Beta", so the comparison ignores case while the status row shows the text as typed.
  Rig rig("<F9>b<snapshot b>E<snapshot be><Enter><snapshot chosen>"
          "<F9>c<Backspace><snapshot emptied><Down><snapshot down><Esc><Esc>");
  format::ManualImage image = NumberedPages(4);
  image.index = {"Alpha,1", "Bar,2", "Beta,3", "Cat,4"};
  rig.LoadManual(image);
  rig.manual.OpenViewer();
  // Rows: «A» Alpha «B» Bar Beta «C» Cat, from screen row 2.
  EXPECT_EQ(rig.Attribute("b", 6, 5), kSelectedColour);  // Bar,2
  EXPECT_NE(rig.Row("b", kStatusRow).find("Search For\"b\" "), std::string::npos);
  EXPECT_EQ(rig.Attribute("be", 7, 6), kSelectedColour);  // Beta,3
  EXPECT_EQ(rig.Attribute("be", 6, 5), kListColour);
  EXPECT_NE(rig.Row("be", kStatusRow).find("Search For\"bE\" "), std::string::npos);
  EXPECT_NE(rig.Row("chosen", 2).find("Page text 3"), std::string::npos);
  // A Backspace that empties the text searches for the empty text: the
  // first index line, with the status words kept; another key clears them.
  EXPECT_EQ(rig.Attribute("emptied", 8, 3), kSelectedColour);  // Alpha,1
  // After "c" the selection was on Cat. Emptying the text must move it back to the top and restore
  // the old cell's colour.
  EXPECT_EQ(rig.Attribute("emptied", 6, 8), kListColour);      // Cat,4 no longer
  EXPECT_NE(rig.Row("emptied", kStatusRow).find("Search For\"\" "), std::string::npos);
  EXPECT_EQ(rig.Row("down", kStatusRow).find("Search For"), std::string::npos);
}

TEST(Viewer, TabSwapsColumnsAndPgDnTurnsTheIndexScreen) {
  // Tab goes to the same row of the other column, and a second Tab comes back.
  Rig rig("<F9><Down><Tab><snapshot tab><Tab><snapshot back><PgDn><snapshot next><PgUp>"
          "<snapshot first><Esc><Esc>");
  format::ManualImage image = NumberedPages(2);
  for (int i = 100; i < 150; ++i) image.index.push_back("E" + std::to_string(i) + ",2");
  rig.LoadManual(image);
  rig.manual.OpenViewer();
  // Column 1: the heading and 17 lines (a line needs three rows left);
  // column 2: 18 lines. The second screen goes on with E135.
  EXPECT_NE(rig.Row("tab", 4).find(kBar + "E101,2 "), std::string::npos);
  // Column 1 ends with E116, so column 2 starts with E117 on row 2 and has E119 on row 4. It has
  // no heading, because the first letter is unchanged.
  EXPECT_NE(rig.Row("tab", 4).find(" E119,2 "), std::string::npos);
  // Column 2 begins at screen column 2 + 39 = 41, and the reference at offset 5 is in column 46.
  EXPECT_EQ(rig.Attribute("tab", 46, 4), kSelectedColour);
  EXPECT_EQ(rig.Attribute("tab", 7, 4), kListColour);
  EXPECT_EQ(rig.Attribute("back", 7, 4), kSelectedColour);
  // The heading letter is carried over to the next screen, so E135 takes the first row without
  // another «E».
  EXPECT_NE(rig.Row("next", 2).find(kBar + "E135,2 "), std::string::npos);
  EXPECT_EQ(rig.Attribute("next", 7, 2), kSelectedColour);
  EXPECT_NE(rig.Row("first", 2).find("\u00ABE\u00BB"), std::string::npos);
  // PgUp selects the first reference of the screen, E100 on row 3, and not the E101 that was
  // selected before PgDn.
  EXPECT_EQ(rig.Attribute("first", 7, 3), kSelectedColour);
}

TEST(Viewer, OverviewPgDnShowsTheNextScreenFromItsFirstRow) {
  Rig rig("<F8><PgDn><snapshot next><Enter><snapshot chosen><Esc>");
  format::ManualImage image = NumberedPages(3);
  for (int i = 0; i < 30; ++i) {
    // With one chapter throughout there are no empty rows, so entries 0 to 19 fill the first
    // screen. From entry 20 on the page is 3, so the chosen page proves that Enter used the new
    // screen's selection.
    image.overview.push_back({"1", "Entry " + std::to_string(i), i < 20 ? "1" : "3"});
  }
  rig.LoadManual(image);
  rig.manual.OpenViewer();
  EXPECT_NE(rig.Row("next", 2).find(kBar + "Entry 20...."), std::string::npos);
  // The ten entries left take rows 2 to 11; the rows below must be cleared of the first screen's
  // text.
  EXPECT_EQ(rig.Row("next", 12), kBar + std::string(78, ' ') + kBar);
  EXPECT_EQ(rig.Attribute("next", 78, 2), kSelectedColour);
  EXPECT_NE(rig.Row("chosen", 2).find("Page text 3"), std::string::npos);
}

// On screen the entries take rows 2, 3, 5 and 6, with row 4 empty before chapter 2. Every entry
// has its own page, so the page reached tells which row was selected.
format::ManualImage WithOverview() {
  format::ManualImage image = NumberedPages(4);
  image.overview = {{"1", "Getting Started", "1"},
                    {"1", "  Welcome", "2"},
                    {"2", "Items", "3"},
                    {"2", "  Adding", "4"}};
  return image;
}

TEST(Viewer, OverviewLeavesARowBeforeANewChapterAndUpDownSkipIt) {
  // The second Down goes from row 3 to row 5 and Up returns to row 3. Two more Downs end on row 6,
  // "  Adding", which leads to page 4.
  Rig rig("<F8><snapshot ov><Down><Down><snapshot skip><Up><snapshot up><Down><Down>"
          "<Enter><snapshot chosen><Esc>");
  rig.LoadManual(WithOverview());
  rig.manual.OpenViewer();
  EXPECT_NE(rig.Row("ov", 2).find(kBar + "Getting Started....."), std::string::npos);
  EXPECT_NE(rig.Row("ov", 3).find(kBar + "  Welcome....."), std::string::npos);
  EXPECT_EQ(rig.Row("ov", 4), kBar + std::string(78, ' ') + kBar);
  EXPECT_NE(rig.Row("ov", 5).find(kBar + "Items....."), std::string::npos);
  EXPECT_NE(rig.Row("ov", 5).find(".....    3 " + kBar), std::string::npos);
  // The selected row's page number, columns 74..77 of the window.
  EXPECT_EQ(rig.Attribute("ov", 78, 2), kSelectedColour);
  EXPECT_EQ(rig.Attribute("ov", 75, 2), kSelectedColour);
  // The page number is right-aligned in five characters, columns 74 to 78, but the highlight
  // covers the last four. Columns 74 and 79 check both of its edges.
  EXPECT_EQ(rig.Attribute("ov", 74, 2), kListColour);
  EXPECT_EQ(rig.Attribute("ov", 79, 2), kListColour);
  EXPECT_EQ(rig.Attribute("skip", 78, 5), kSelectedColour);
  EXPECT_EQ(rig.Attribute("up", 78, 3), kSelectedColour);
  EXPECT_NE(rig.Row("chosen", 2).find("Page text 4"), std::string::npos);
}

TEST(Viewer, EnterKeepsTheOverviewPositionAndEscPutsTheOldOneBack) {
  // Enter on row 3 stores the position. The later Down moves to row 5, but Esc drops that move, so
  // the next F8 starts on row 3 again.
  Rig rig("<F8><Down><Enter><F8><snapshot kept><Down><Esc><F8><snapshot back><Esc><Esc>");
  rig.LoadManual(WithOverview());
  rig.manual.OpenViewer();
  EXPECT_EQ(rig.Attribute("kept", 78, 3), kSelectedColour);
  EXPECT_EQ(rig.Attribute("back", 78, 3), kSelectedColour);
  EXPECT_EQ(rig.Attribute("back", 78, 5), kListColour);
}

TEST(Viewer, PageKeysMoveThroughPagesChaptersAndLines) {
  // Keys go straight to HandleKey, each with its flag for extended codes; the typed script answers
  // the prompts of P and C. The scroll is the line on the first row, from 1. Ctrl End goes to the
  // start of the last chapter, page 5, not to page 6. From page 6, Ctrl PgUp goes to page 3, the
  // start of the chapter before, not to page 5.
  struct Case {
    const char* what;
    std::vector<std::pair<uint8_t, bool>> keys;
    const char* typed;  // answers of the prompts
    int page;
    int scroll;
  } cases[] = {
      {"Down scrolls", {{key::kDown, true}, {key::kDown, true}}, "", 1, 3},
      {"Up stops at the top", {{key::kDown, true}, {key::kUp, true}, {key::kUp, true}}, "", 1, 1},
      {"Down stops at the last line", {{key::kEnd, true}, {key::kDown, true}}, "", 1, 11},
      {"Home", {{key::kEnd, true}, {key::kHome, true}}, "", 1, 1},
      {"PgDn and PgUp", {{key::kPgDn, true}, {key::kPgDn, true}, {key::kPgUp, true}}, "", 2, 1},
      {"PgUp on the first page", {{key::kPgUp, true}}, "", 1, 1},
      {"PgDn on the last page", {{key::kCtrlEnd, true}, {key::kPgDn, true}, {key::kPgDn, true}},
       "", 6, 1},
      {"Ctrl PgDn", {{key::kCtrlPgDn, true}, {key::kCtrlPgDn, true}}, "", 5, 1},
      {"Ctrl PgDn on the last chapter", {{key::kCtrlEnd, true}, {key::kCtrlPgDn, true}}, "", 5, 1},
      {"Ctrl PgUp", {{key::kCtrlEnd, true}, {key::kPgDn, true}, {key::kCtrlPgUp, true}}, "", 3, 1},
      {"Ctrl Home", {{key::kPgDn, true}, {key::kPgDn, true}, {key::kCtrlHome, true}}, "", 1, 1},
      {"Ctrl End", {{key::kCtrlEnd, true}}, "", 5, 1},
      {"P jumps to a page", {{'p', false}}, "4<Enter>", 4, 1},
      {"P with a page beyond the last does nothing", {{'P', false}}, "7<Enter>", 1, 1},
      {"C jumps to a chapter", {{'c', false}}, "2<Enter>", 3, 1},
      {"C with chapter 0 does nothing", {{'C', false}}, "0<Enter>", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps the page and scroll of one case from becoming the start of the
    // next.
    Rig rig(c.typed);
    rig.LoadManual(LongPages());
    // OpenViewer is bypassed here, so the manual has to be loaded before the viewer is built on
    // it.
    ASSERT_TRUE(rig.manual.Load(""));
    Viewer viewer(rig.manual);
    ASSERT_TRUE(viewer.Open());
    // A key that can do nothing, such as PgUp on page 1, still returns true; false would mean that
    // the viewer closes.
    for (const auto& [code, extended] : c.keys) EXPECT_TRUE(viewer.HandleKey(code, extended));
    EXPECT_EQ(rig.manual.view().page, c.page);
    EXPECT_EQ(rig.manual.view().scroll, c.scroll);
    EXPECT_FALSE(viewer.HandleKey(key::kEsc, false));
  }
}

TEST(Viewer, StatusRowShowsChapterPageAndTheMoreTextArrows) {
  Rig rig("<snapshot top><Down><snapshot middle><End><snapshot end><PgDn><snapshot short><Esc>");
  rig.LoadManual(LongPages());
  rig.manual.OpenViewer();
  const std::string top = rig.Row("top", kStatusRow);
  // Position 0 requires the chapter text to start right at the frame. The number is right-aligned
  // in three characters.
  EXPECT_EQ(top.find(kBar + " Chapter   1, [3]"), 0u);
  EXPECT_NE(top.find("Page   1, [6]  " + kBar), std::string::npos);
  // An arrow takes the place of the outer blank on its side of kMoreText. On the first line there
  // is text below but none above, so the left side stays blank.
  EXPECT_NE(top.find("  More Text On This Page \u2193"), std::string::npos);
  EXPECT_NE(rig.Row("middle", kStatusRow).find("\u2191 More Text On This Page \u2193"),
            std::string::npos);
  EXPECT_NE(rig.Row("end", kStatusRow).find("\u2191 More Text On This Page  "), std::string::npos);
  EXPECT_NE(rig.Row("end", 2).find(kBar + "Line 11 "), std::string::npos);
  EXPECT_NE(rig.Row("end", 21).find(kBar + "Line 30 "), std::string::npos);
  // Page 2 fits in the window, so the words from page 1 must be removed.
  EXPECT_EQ(rig.Row("short", kStatusRow).find("More Text"), std::string::npos);
  EXPECT_NE(rig.Row("short", kStatusRow).find("Page   2, [6]"), std::string::npos);
  EXPECT_NE(rig.Row("top", kKeyHelpRow)
                .find("\u2191\u2193 PgUp, PgDn, Home, End, Ctrl Home, Ctrl End, P(n), C(n), "
                      "Ctrl P, F1-Help"),
            std::string::npos);
}

TEST(Viewer, F1ShowsTheManualCommands) {
  // Enter closes the help and Esc the viewer.
  Rig rig("<F1><snapshot help><Enter><Esc>");
  rig.LoadManual(NumberedPages(1));
  rig.manual.OpenViewer();
  EXPECT_TRUE(rig.ShotContains("help", " Manual Commands "));
  EXPECT_TRUE(rig.ShotContains("help", "Leave the Online Manual."));
}

TEST(Viewer, NextOpeningShowsThePageShownLast) {
  // The first Esc ends the first OpenViewer, and the second call goes on with the rest of the
  // script. The page must therefore be kept in the manual between the two calls.
  Rig rig("<PgDn><Esc><snapshot again><Esc>");
  rig.LoadManual(NumberedPages(3));
  rig.manual.OpenViewer();
  rig.manual.OpenViewer();
  EXPECT_NE(rig.Row("again", 2).find("Page text 2"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Layouts

TEST(IndexLayout, SplitsAtTheLastCommaNearTheColumnsEndOrSevenBeforeIt) {
  // With 39 columns, the first line's last comma is at offset 36, so 36 characters stay. The third
  // line's comma lies beyond the column and the fourth's, at offset 20, is too far back; both are
  // cut after 31 characters. The rest comes back without the two leading spaces, which appear in
  // the laid-out row.
  struct Case {
    std::string line;
    std::string part;
    std::string rest;
  } cases[] = {
      {std::string(33, 'x') + ",12,40", std::string(33, 'x') + ",12", ",40"},
      {std::string(32, 'x') + ",1,2345", std::string(32, 'x') + ",1", ",2345"},
      {std::string(45, 'y') + ",5", std::string(31, 'y'), std::string(14, 'y') + ",5"},
      {std::string(20, 'z') + "," + std::string(20, 'z'), std::string(31, 'z').replace(20, 1, ","),
       std::string(10, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string part;
    std::string rest;
    SplitIndexLine(c.line, 39, &part, &rest);
    EXPECT_EQ(part, c.part);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(IndexLayout, PageReferencesAreTheTextsAfterCommas) {
  // In "Memo, 12 ,40" the start skips the blank after the comma, giving 6, not 5. Longer numbers
  // are cut to four characters, and two commas in a row give no empty reference.
  struct Case {
    const char* row;
    std::vector<std::string> texts;
    std::vector<int> starts;
  } cases[] = {
      {"Beta,7,9", {"7", "9"}, {5, 7}},
      {"Memo, 12 ,40", {"12", "40"}, {6, 10}},
      {"Long,123456", {"1234"}, {5}},
      {"  ,40", {"40"}, {3}},
      {"None", {}, {}},
      {"Empty,,3", {"3"}, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const std::vector<PageReference> refs = PageReferences(c.row);
    // Stops the test on a wrong count, since the loop below indexes the expected lists by the
    // result's size.
    ASSERT_EQ(refs.size(), c.texts.size());
    for (size_t i = 0; i < refs.size(); ++i) {
      EXPECT_EQ(refs[i].text, c.texts[i]);
      EXPECT_EQ(refs[i].start, c.starts[i]);
    }
  }
}

TEST(IndexLayout, ScreensKeepThreeRowsForALineAndCarryTheHeading) {
  testing::TempDir dir;
  format::ManualImage image = NumberedPages(1);
  for (char c = 'A'; c <= 'F'; ++c) {
    image.index.push_back(std::string(1, c) + "one,1");
    image.index.push_back(std::string(1, c) + "two,1");
  }
  testing::WriteManual(dir.File("M"), image);
  ManualFile file;
  ASSERT_EQ(file.Open(dir.File("M")), 0);
  // The size is noted before file.size() is used below as the end of the index section.
  ASSERT_TRUE(file.NoteSize());
  std::array<uint8_t, format::kHeaderSize> head{};
  ASSERT_TRUE(file.Read(0, head));
  const int64_t index = format::DecodeHeader(head).index_offset;
  // Five rows a column: a line is read only on rows 1 to 3.
  const IndexScreen first = LayOutIndexScreen(file, {index, ' '}, file.size(), 20, 5);
  std::vector<std::string> texts;
  for (const IndexRow& row : first.rows) texts.push_back(row.text);
  // The heading and two lines use rows 1 to 3 of a column. A further line would start on row 4
  // with two rows left, so both rows stay blank and B begins column 2.
  const std::vector<std::string> expected = {
      "\xAE" "A\xAF", "Aone,1", "Atwo,1", " ", " ",
      "\xAE" "B\xAF", "Bone,1", "Btwo,1", " ", " "};
  EXPECT_EQ(texts, expected);
  EXPECT_FALSE(first.ended);
  // The next screen is told the last heading shown, B. Its first line starts with C, which
  // differs, so it gets a heading.
  EXPECT_EQ(first.next.heading, 'B');
  const IndexScreen second = LayOutIndexScreen(file, first.next, file.size(), 20, 5);
  EXPECT_EQ(second.rows[0].text, "\xAE" "C\xAF");
  std::vector<ScreenStart> screens;
  ASSERT_TRUE(CountIndexScreens(file, index, file.size(), 20, 5, &screens));
  // Twelve lines at four a screen make three screens. The third starts with E, while its stored
  // letter is D, the last heading before it.
  EXPECT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[2].heading, 'D');
}

TEST(OverviewLayout, TitleDotsAndPageNumberFillTheWidth) {
  // Title and dots fill 78 - 6 = 72 columns, followed by five for the page and a blank. A long
  // title is cut to 71 characters so that one dot remains, and a long page number keeps its first
  // five digits.
  struct Case {
    const char* title;
    const char* page;
    std::string text;
  } cases[] = {
      {"Items", "3", "Items" + std::string(66, '.') + ".    3 "},
      {"", "12", std::string(72, '.') + "   12 "},
      {"A title much longer than the room that the overview row has for titles at all",
       "123456", "A title much longer than the room that the overview row has for titles .12345 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(OverviewText(c.title, c.page, 78), c.text);
    EXPECT_EQ(OverviewText(c.title, c.page, 78).size(), 78u);
  }
}

TEST(CrossReferences, PartsAreTrimmedCutAndAtMost23) {
  EXPECT_EQ(CrossReferenceParts(""), std::vector<std::string>{});
  EXPECT_EQ(CrossReferenceParts(" | "), std::vector<std::string>{});
  // Blanks around a part are dropped, and the empty part after the last bar is left out.
  EXPECT_EQ(CrossReferenceParts(" Alpha |Beta| "), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(CrossReferenceParts(std::string(50, 'q')),
            std::vector<std::string>{std::string(40, 'q')});
  std::string many;
  for (int i = 0; i < 30; ++i) many += "T" + std::to_string(i) + "|";
  // Of 30 parts the first 23, T0 to T22, are kept and the others dropped.
  const std::vector<std::string> parts = CrossReferenceParts(many);
  ASSERT_EQ(parts.size(), 23u);
  EXPECT_EQ(parts.back(), "T22");
}

TEST(CodedText, WidthCutAndCarriedColour) {
  // A repeat code of 10 dashes is 10 cells wide; cutting it to 4 lowers its count to 4 and keeps
  // it a code. Colour codes add no width, so "ab" and "cd" with one between them still fit in 4
  // cells. With two 255 2 codes the last one is carried, 22h. Literals are broken after some codes
  // because a following b or c would be read as another hex digit.
  struct Case {
    std::string text;
    int width;
    std::string cut4;
    int carried;  // -1: none
  } cases[] = {
      {"plain", 5, "plai", -1},
      {"ab\xFF\x02\x4E" "cd", 4, "ab\xFF\x02\x4E" "cd", 0x4E},
      {"\xFF\x00\x2A" "xy"s, 2, "\xFF\x00\x2A" "xy"s, -1},
      {"\xFF\x01\x0A-", 10, "\xFF\x01\x04-", -1},
      {"a\xFF\x02\x11" "b\xFF\x02\x22" "c", 3, "a\xFF\x02\x11" "b\xFF\x02\x22" "c", 0x22},
      {"ab\xFF\x02", 2, "ab", -1},  // a code cut short ends the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CodedWidth(c.text), c.width);
    EXPECT_EQ(CutCoded(c.text, 4), c.cut4);
    uint8_t colour = 0;
    EXPECT_EQ(CarriedColour(c.text, &colour), c.carried >= 0);
    // The colour is compared just for texts that carry one; for the others the return value is the
    // whole result.
    if (c.carried >= 0) {
      EXPECT_EQ(colour, c.carried);
    }
  }
}

}  // namespace
}  // namespace zr::manual
