// The manual viewer: the page and status windows, the pages with their
// keys, the overview (F8), the index with its search (F9) and the cross
// references (F7); and the layouts of the overview and index screens, which
// the reading of the manual uses to count screens and printing uses with a
// screen of 66 rows.
//
// Page window: column 2, row 2, the screen's width - 2 by its height - 5,
// framed "─┐│┤─├│┌" in 1Fh and titled with the manual's title. Status
// window below it: two rows, framed "─┐│┘─└│┌", shadow 08h; row 1 the
// status (chapter, page, "More Text On This Page"), row 2 the key help.
//
// Index layout: two columns of width / 2 cells side by side; a letter
// heading «X» before the first line of each new first letter; a line as
// long as the column or longer is split at a comma near the column's end
// (or 7 columns before it) and goes on in the next row after two spaces. A
// page reference is the text after a comma, up to 4 characters, to the next
// comma, without spaces.
//
// Overview layout: each entry (chapter, title, page) one row: the title, a
// run of dots, and the page number right-aligned in 5 characters and a
// space, filling the window's width; a new chapter number starts after an
// empty row (except on a screen's first row).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/manual/manual.h"
#include "runtime/screen/window.h"

namespace zr::manual {

inline constexpr uint8_t kWindowColour = 0x1F;   // bright white on blue
inline constexpr uint8_t kKeyHelpColour = 0x1C;  // light red on blue
inline constexpr uint8_t kStatusColour = 0x1E;   // yellow on blue
inline constexpr uint8_t kListColour = 0x3F;     // bright white on cyan
inline constexpr uint8_t kSelectedColour = 0xF0;
inline constexpr uint8_t kStatusShadow = 0x08;
// The choice menu of the cross references and of printing.
inline constexpr uint8_t kMenuColour = 0x70;
inline constexpr uint8_t kMenuHotColour = 0x74;
inline constexpr uint8_t kMenuHighlightColour = 0x0F;

inline constexpr screen::BorderCharacters kPageFrame = {196, 191, 179, 180,
                                                        196, 195, 179, 218};
inline constexpr screen::BorderCharacters kStatusFrame = screen::kSingleFrame;

inline constexpr std::string_view kPageKeyHelp =
    "\x18\x19 PgUp, PgDn, Home, End, Ctrl Home, Ctrl End, P(n), C(n), Ctrl P, F1-Help";
inline constexpr std::string_view kListKeyHelp =
    "\x18\x19\x1A\x1B PgUp, PgDn, Tab - Swap Columns, Enter - Select, ESC - Abort";
inline constexpr std::string_view kMoreText = "  More Text On This Page  ";
inline constexpr std::string_view kNoCrossReferences = "Sorry, No Cross References on this Page";
inline constexpr std::string_view kPrintChoices =
    "Print Overview|Print Index|Print by Pages|Print by Chapters";
inline constexpr int kSearchLimit = 40;
inline constexpr int kReferenceLimit = 4;

// ---------------------------------------------------------------------------
// Layouts

// One row of an index screen.
struct IndexRow {
  enum class Kind { kBlank, kHeading, kLine };
  Kind kind = Kind::kBlank;
  std::string text;      // as written, before padding to the column
  int line = -1;         // the index line it shows (split rows share it)
  bool first = false;    // the first row of its line
};

// One index screen: 2 x rows rows, column 1's then column 2's.
struct IndexScreen {
  std::vector<IndexRow> rows;
  std::vector<int64_t> line_offsets;  // of the lines shown, by IndexRow::line
  ScreenStart next;                   // where the next screen begins
  bool ended = false;                 // no line of the section left
};

// Lays out the index screen that begins at start; the section ends at end.
// A read failure ends the screen early (the file keeps the failure).
IndexScreen LayOutIndexScreen(ManualFile& file, const ScreenStart& start, int64_t end,
                              int column_width, int rows);

// Splits an index line that is column_width long or longer: the part
// written on this row and the rest (with its comma) after two spaces.
void SplitIndexLine(std::string_view line, int column_width, std::string* part,
                    std::string* rest);

// A page reference within a row: where its characters begin (from 0) and
// how many are shown, and its value.
struct PageReference {
  int start = 0;
  int length = 0;
  std::string text;  // without spaces, at most 4 characters
};
std::vector<PageReference> PageReferences(std::string_view row_text);

// One overview screen of `rows` rows.
struct OverviewRow {
  bool empty = true;
  std::string text;  // the window's width long
  int page = 0;      // the number in the 4 characters from column width - 4
};
struct OverviewScreen {
  std::vector<OverviewRow> rows;
  int used = 0;  // rows laid out (the rest lie after the section's end)
  ScreenStart next;
  bool ended = false;
};
OverviewScreen LayOutOverviewScreen(ManualFile& file, int64_t start, int64_t end, int width,
                                    int rows);
// The row of one entry: title, dots and page number in `width` columns.
std::string OverviewText(std::string_view title, std::string_view page, int width);

// Lays out every screen of a section from its offset to end and gives where
// each begins. False when a read failed.
bool CountIndexScreens(ManualFile& file, int64_t start, int64_t end, int column_width,
                       int rows, std::vector<ScreenStart>* screens);
bool CountOverviewScreens(ManualFile& file, int64_t start, int64_t end, int width, int rows,
                          std::vector<ScreenStart>* screens);

// The cells a coded text fills (codes 255 0 a and 255 2 a none, 255 1 n c
// n cells), and the text cut to at most `cells` cells.
int CodedWidth(std::string_view text);
std::string CutCoded(std::string_view text, int cells);
// The colour of the last 255 2 a code of a line, when it has one.
bool CarriedColour(std::string_view text, uint8_t* colour);
// The characters a coded text shows, repeats written out, codes removed.
std::string PlainCoded(std::string_view text);

// Splits a cross-reference line at "|": parts trimmed, cut to 40, empty
// parts left out, at most 23.
std::vector<std::string> CrossReferenceParts(std::string_view line);

// Shows the parts as a one-column menu labelled "A - ", "B - ", ...,
// centred on the screen; gives the chosen part's number from 1, or 0 after
// Esc (or when the menu cannot be shown).
int ChooseFromMenu(const ManualContext& context, const std::vector<std::string>& parts);

// ---------------------------------------------------------------------------
// The viewer

class Viewer {
 public:
  explicit Viewer(Manual& manual);
  ~Viewer();  // disposes the windows
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  // Creates and opens both windows and shows the current page from its
  // first line. False when the windows cannot be made.
  bool Open();
  // Reads keys until Esc or a read failure.
  void Run();
  // Carries out one key of the page table; false when the viewer is to
  // close (Esc, or a read failure, which is reported by then).
  bool HandleKey(uint8_t key, bool extended);

  // Shows page (1 .. page count) with `scroll` on the first row.
  void ShowPage(int page, int scroll);
  // The overview and the index with search; each gives the page chosen, or
  // the current page after Esc.
  int RunOverview();
  int RunIndex(std::string search);
  void CrossReferences();

  // The windows, for the printing run and tests.
  screen::Window* page_window() const { return page_.get(); }
  screen::Window* status_window() const { return status_.get(); }
  // Rows of the current page and whether the viewer gave up after a read
  // failure.
  int line_count() const { return static_cast<int>(manual_.view().line_offsets.size()); }
  bool failed() const { return failed_; }

 private:
  // The page window is written in its buffer and shown once per change
  // (Show), so that a full page costs one update of the screen.
  void Put(std::string_view text, uint8_t attribute, int column, int row);
  void Paint(int count, uint8_t attribute, int column, int row);
  void Clear();
  void Scroll(bool up);
  void Show();
  // Shows a line of the page on a window row in the current colour.
  void ShowLine(const std::string& line, int row);
  void ShowStatus();
  void ShowKeyHelp(std::string_view help);
  void ClearStatusRow();
  // After a chosen page: the same page again from its scroll position, or
  // the new page from its first line.
  void GoToChosen(int page);
  bool CheckFile();

  Manual& manual_;
  const ManualContext& context_;
  screen::Screen& screen_;
  screen::WindowHandle page_;
  screen::WindowHandle status_;
  int width_ = 0;
  int height_ = 0;
  bool failed_ = false;
};

}  // namespace zr::manual
