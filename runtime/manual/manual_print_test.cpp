/*
 * Checks the printing from two sides. Some tests play a key script through the viewer's Ctrl P
 * dialogs and compare the file that comes out; others call the print functions directly, with a
 * Collector that records the writes, or check the small helpers against tables of cases. A
 * scripted test loads its manual, enters the rig's directory and then opens the viewer, which uses
 * up the keys. A direct print test must call Load("") first, because the print functions work from
 * tables already read.
 */
#include "runtime/manual/manual_print.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/manual/manual_test_rig.h"
#include "runtime/manual/viewer.h"

namespace zr::manual {
namespace {

using namespace std::string_literals;
using testing::NumberedPages;
using testing::Page;
using testing::Rig;

// Runs a test in the rig's directory, where the files printed to land.
class InDirectory {
 public:
  // File names typed into the prompt are relative, so the current directory decides where they
  // land. Declare this after the rig: it is then destroyed first, and the old directory is back
  // before the rig goes.
  explicit InDirectory(const std::filesystem::path& dir)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// 77 columns less 7 for the label and 4 for the number leave 66 spaces. The number may have at
// most 4 digits: the count of spaces is unsigned and would wrap.
std::string PageHeader(int page) {
  std::string number = std::to_string(page);
  return std::string(77 - 7 - 4, ' ') + "Page : " + std::string(4 - number.size(), ' ') + number;
}

std::string Padded(const std::string& text, size_t width = 78) {
  return text + std::string(width - text.size(), ' ');
}

// Collects what a print run writes; stops after `limit` writes when given.
struct Collector {
  std::vector<std::string> lines;  // each write, "<FF>" for a form feed
  int limit = -1;
  LineWriter Writer() {
    return [this](std::string_view text, bool line_end) {
      // With the default limit of -1 it never stops. A refused write is not recorded, so a stopped
      // run leaves exactly limit entries.
      if (limit >= 0 && static_cast<int>(lines.size()) >= limit) return false;
      lines.push_back(text == "\f" && !line_end ? "<FF>" : std::string(text));
      return true;
    };
  }
};

TEST(ManualPrint, PagesTwoToThreeGoToAFileWithTheirHeadersAndFormFeeds) {
  Rig rig("<Ctrl-P>C2<Enter>3<Enter><F5>OUT.TXT<Enter><wait 1s><Esc>");
  format::ManualImage image = NumberedPages(4);
  // The literal is split after \x4E because the c that follows would be read as another hex digit.
  // The colour code vanishes, the byte 7 becomes a space beside the one already there, and the
  // repeat code writes 5 dashes before the full stop.
  image.pages[1] = Page({"Second page", "\xFF\x02\x4E" "coloured\x07 bell"s, "\xFF\x01\x05-."s},
                        "Alpha|Beta");
  rig.LoadManual(image);
  InDirectory in(rig.dir.path());
  rig.manual.OpenViewer();
  const std::string expected = PageHeader(2) + "\n" + Padded("Second page") + "\n" +
                               Padded("coloured  bell") + "\n" + Padded("-----.") + "\n\f" +
                               PageHeader(3) + "\n" + Padded("Page text 3") + "\n\f";
  EXPECT_EQ(testing::ReadAll(rig.dir.File("OUT.TXT")), expected);
  EXPECT_TRUE(rig.manual.view().device.empty());
  EXPECT_EQ(rig.saver.delay(), screen::kDefaultScreenSaveDelay);
  EXPECT_EQ(rig.screen.hint_window(), nullptr);
}

TEST(ManualPrint, ChaptersPrintFromTheFirstPageOfTheFirstToTheLastPageOfTheLast) {
  // The beginning chapter's default is the current page number, here 1.
  Rig rig("<Ctrl-P>D<Enter>2<Enter><F5>CH.TXT<Enter><wait 1s><Esc>");
  format::ManualImage image = NumberedPages(6);
  // Chapter 3 starts at page 5, so chapters 1 to 2 end at page 5 - 1 = 4.
  image.chapter_first_pages = {1, 3, 5};
  rig.LoadManual(image);
  InDirectory in(rig.dir.path());
  rig.manual.OpenViewer();
  const std::string printed = testing::ReadAll(rig.dir.File("CH.TXT"));
  for (int page = 1; page <= 4; ++page) {
    EXPECT_NE(printed.find(PageHeader(page)), std::string::npos) << page;
  }
  EXPECT_EQ(printed.find(PageHeader(5)), std::string::npos);
}

TEST(ManualPrint, TheConsoleIsRefusedAndEscEndsThePrinting) {
  Rig rig("<Ctrl-P>A<F5>con<Enter><snapshot refused><Enter><Esc><Esc>");
  rig.LoadManual(NumberedPages(2));
  InDirectory in(rig.dir.path());
  rig.manual.OpenViewer();
  EXPECT_TRUE(rig.ShotContains("refused", std::string(kDeviceError)));
  EXPECT_FALSE(std::filesystem::exists(rig.dir.File("CON")));
  EXPECT_FALSE(std::filesystem::exists(rig.dir.File("con")));
}

TEST(ManualPrint, DeviceThatCannotBeOpenedIsReported) {
  Rig rig("<Ctrl-P>B<F5>NODIR/X.TXT<Enter><snapshot error><Enter><Esc>");
  rig.LoadManual(NumberedPages(2));
  InDirectory in(rig.dir.path());
  rig.manual.OpenViewer();
  EXPECT_TRUE(rig.ShotContains("error", std::string(kDeviceNotReady)));
  // The device failed to open, yet the delay is back: the run leaves early, after the screen saver
  // was switched off.
  EXPECT_EQ(rig.saver.delay(), screen::kDefaultScreenSaveDelay);
}

TEST(ManualPrint, KeyConfirmedWithEscDuringPrintingStopsTheRun) {
  // The key typed during printing, then Esc to the question.
  Rig rig("<Ctrl-P>C<Enter>3<Enter><F5>OUT.TXT<Enter>x<Esc><Esc>");
  rig.LoadManual(NumberedPages(3));
  InDirectory in(rig.dir.path());
  rig.manual.OpenViewer();
  // One line is out before the waiting key is noticed, and no form feed follows the stop.
  EXPECT_EQ(testing::ReadAll(rig.dir.File("OUT.TXT")), PageHeader(1) + "\n");
}

// The printed manual is UTF-8 with line feeds; ZRPRNCODE=437 gives the
// system's own bytes with CR LF.
TEST(ManualPrint, PrintedPagesAreUtf8UnlessCodePage437IsAsked) {
  for (const bool cp437 : {false, true}) {
    SCOPED_TRACE(cp437 ? "437" : "UTF-8");
    Rig rig("<Ctrl-P>C<Enter>1<Enter><F5>OUT.TXT<Enter><wait 1s><Esc>");
    if (cp437) rig.environment.Set("ZRPRNCODE", "437");
    format::ManualImage image = NumberedPages(1);
    image.pages[0] = Page({"Napol\x82on \xCD\xCD"}, "");
    rig.LoadManual(image);
    InDirectory in(rig.dir.path());
    rig.manual.OpenViewer();
    // Padding is counted before the conversion: the text is 11 characters, so 67 spaces follow in
    // both cases although the UTF-8 form takes 16 bytes.
    const std::string line = cp437 ? Padded("Napol\x82on \xCD\xCD") + "\r\n"
                                   : "Napol\xC3\xA9on \xE2\x95\x90\xE2\x95\x90" +
                                         std::string(78 - 11, ' ') + "\n";
    EXPECT_EQ(testing::ReadAll(rig.dir.File("OUT.TXT")),
              PageHeader(1) + (cp437 ? "\r\n" : "\n") + line + "\f");
  }
}

TEST(ManualPrint, EndingBeforeTheBeginningOrEscPrintsNothing) {
  // In turn: an ending page of 2 below the beginning 3, Esc at the first page question, Esc at the
  // menu, and Esc at the device question after both defaults were taken.
  for (const char* keys : {"<Ctrl-P>C3<Enter>2<Enter><Esc>", "<Ctrl-P>C<Esc><Esc>",
                           "<Ctrl-P><Esc><Esc>", "<Ctrl-P>C<Enter><Enter><Esc><Esc>"}) {
    SCOPED_TRACE(keys);
    Rig rig(keys);
    rig.LoadManual(NumberedPages(3));
    InDirectory in(rig.dir.path());
    rig.manual.OpenViewer();
    EXPECT_FALSE(std::filesystem::exists(rig.dir.File("PRN")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rig.dir.path()),
                            std::filesystem::directory_iterator()),
              1);  // the manual alone
  }
}

TEST(ManualPrint, OverviewGetsAFormFeedAfterEvery60LinesAndAtTheEnd) {
  Rig rig("");
  format::ManualImage image = NumberedPages(2);
  for (int i = 0; i < 30; ++i) image.overview.push_back({"1", "First " + std::to_string(i), "1"});
  for (int i = 0; i < 31; ++i) image.overview.push_back({"2", "Second " + std::to_string(i), "2"});
  rig.LoadManual(image);
  ASSERT_TRUE(rig.manual.Load(""));
  Collector out;
  ASSERT_TRUE(PrintOverview(rig.manual, out.Writer()));
  ASSERT_EQ(out.lines.size(), 62u + 2u);
  EXPECT_EQ(out.lines[0], OverviewText("First 0", "1", 78));
  EXPECT_EQ(out.lines[30], "");  // the row before the second chapter
  EXPECT_EQ(out.lines[31], OverviewText("Second 0", "2", 78));
  EXPECT_EQ(out.lines[60], "<FF>");
  EXPECT_EQ(out.lines.back(), "<FF>");
}

TEST(ManualPrint, IndexRowsArePrintedOneALineWithHeadingsAndSplitLines) {
  Rig rig("");
  format::ManualImage image = NumberedPages(2);
  const std::string entry(33, 'x');
  // 33 letters and ",12,40" make 39 characters, the width of one index column (78 / 2); the
  // expected rows show the last page number moved to a line of its own.
  image.index = {"Alpha,1", "Beta,2", entry + ",12,40"};
  rig.LoadManual(image);
  ASSERT_TRUE(rig.manual.Load(""));
  Collector out;
  ASSERT_TRUE(PrintIndex(rig.manual, out.Writer()));
  const std::vector<std::string> expected = {
      Padded("\xAE" "A\xAF", 39), Padded("Alpha,1", 39),  Padded("\xAE" "B\xAF", 39),
      Padded("Beta,2", 39),       Padded("\xAE" "x\xAF", 39), Padded(entry + ",12", 39),
      Padded("  ,40", 39),        "<FF>"};
  EXPECT_EQ(out.lines, expected);
}

TEST(ManualPrint, WriterThatStopsEndsTheRun) {
  Rig rig("");
  rig.LoadManual(NumberedPages(5));
  ASSERT_TRUE(rig.manual.Load(""));
  Collector out;
  // A page takes three writes here: header, text and form feed. The fourth is the header of page
  // 2, and the fifth is refused.
  out.limit = 4;
  EXPECT_FALSE(PrintPages(rig.manual, 1, 5, out.Writer()));
  EXPECT_EQ(out.lines.size(), 4u);
}

TEST(ManualPrint, PrintableText) {
  struct Case {
    std::string coded;
    std::string printed;
  } cases[] = {
      {"plain", "plain"},
      {"a\xFF\x02\x4E" "b", "ab"},
      {"\xFF\x00\x2A" "own"s, "own"},
      {"\xFF\x01\x03=|", "===|"},
      {"tab\there\x1B", "tab here "},
      {"\xC4\xB3 box", "\xC4\xB3 box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coded);
    EXPECT_EQ(PrintableText(c.coded), c.printed);
  }
}

TEST(ManualPrint, DeviceAnswers) {
  struct Case {
    const char* answer;
    bool valid;
  } cases[] = {
      {"PRN         ", true}, {"OUT.TXT", true},  {"CON", false},     {"CON         ", false},
      {"con:", false},        {"CONS", true},     {"MY FILE", false}, {" PRN", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(ValidDeviceAnswer(c.answer), c.valid);
  }
}

TEST(ManualPrint, ChapterRanges) {
  ManualTables tables;
  // 11 offsets stand for 10 pages, the last marking the end; likewise the 11 after the four
  // chapter starts is the page after the last. Chapters 2 to 3 run from 4 to 8 - 1 = 7.
  tables.page_offsets.assign(11, 16);  // 10 pages
  tables.chapter_entries = {1, 4, 4, 8, 11};
  struct Case {
    int first;
    int last;
    int first_page;
    int last_page;
  } cases[] = {
      {1, 1, 1, 3}, {1, 4, 1, 10}, {2, 2, 4, 4},  // an empty chapter keeps its first page
      {2, 3, 4, 7}, {4, 4, 8, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    int first = 0;
    int last = 0;
    ChapterPageRange(tables, c.first, c.last, &first, &last);
    EXPECT_EQ(first, c.first_page);
    EXPECT_EQ(last, c.last_page);
  }
}

}  // namespace
}  // namespace zr::manual
