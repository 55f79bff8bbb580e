/*
 * Draws the recovery program's selection screen, lets the user choose files and answer the purge
 * question, and then turns the same window into the processing display. Open makes window_, which
 * the other methods draw into, so it comes first; Select then loops on the keyboard and writes its
 * results straight into the caller's table and answer. The grid's look comes from GridCharacter
 * alone, both when it is drawn and when Mark takes its arrows away again.
 */
#include "apps/salvo/main_window.h"

#include <array>
#include <vector>

#include "runtime/fields/picture.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text.h"

namespace zr::salvo {

namespace {

namespace key = screen::key;

// The grid holds 4 by 4 cells: vertical lines every 13 columns from 22 to 74, horizontal ones
// every 2 rows from 11 to 19. A cell thus has one text row of 12 columns, the longest file name,
// and the 16 cells match kMaxDataFiles.
constexpr int kGridLeft = 22;
constexpr int kGridRight = 74;
constexpr int kGridTop = 11;
constexpr int kGridBottom = 19;
constexpr uint8_t kWarningColour = 0x4B;
constexpr uint8_t kGridColour = 0x1F;

// Rows 1 to 10 and 20 to 23 of the selection screen; the grid rows are drawn
// apart.
constexpr std::array<std::string_view, 8> kIntroduction = {
    "   This module will enable you to purge all deleted records, and/or rebuild",
    "   any  damaged  index  files.   You  may  restrict the recovery process to",
    "   specific files if desired.",
    "",
    "    NOTE :- Be sure to have at least  one  backup of your data BEFORE you",
    "            continue with this process.  You may have to restore the data",
    "            files  if  this process fails.  If you do not have any recent",
    "            backups of your data files, press ESC and make some now.",
};
constexpr std::string_view kPurgeQuestion =
    "        Press \"Y\" or \"N\" to select:--  Purge Deleted Records (Y/N)";
constexpr std::string_view kContinueLine =
    "                    Press Esc to Abort or F10 to Continue.";

// The legends left of the grid, by window row.
std::string_view Legend(int row) {
  switch (row) {
    case 11:
      return "   Selected Files";
    case 13:
      return " Use \x18\x19\x1A\x1B to move";
    case 14:
      return " between Files.";
    case 15:
      return " Press S to Select &";
    case 16:
      return " Unselect Files.";
    case 18:
      return " Selected/UnSelected";
    default:
      return "";
  }
}

// The listed files' places in the table, in table order.
std::vector<size_t> ListedFiles(const FileTable& table) {
  // Positions rather than copies, so that Select changes the entries of the caller's table.
  std::vector<size_t> listed;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].listed) listed.push_back(i);
  }
  return listed;
}

}  // namespace

bool MainWindow::Open() {
  screen::Screen& screen = context_.screen;
  window_ = screen.WinCreate(0, 2, 2, kMainWidth, kMainHeight, kMainFill, kMainFrame, 0,
                             screen::kSingleFrame, 1, kMainTitle);
  if (window_ == nullptr) return false;
  for (size_t i = 0; i < kIntroduction.size(); ++i) {
    Write(1, static_cast<int>(i) + 1, kIntroduction[i]);
  }
  DrawGrid();
  Write(1, kPurgeRow, kPurgeQuestion);
  Write(1, 23, kContinueLine);
  // Painting comes after writing, since Write gives its text kMainFill and would undo the colours.
  // Rows 5 to 8 hold the backup note.
  for (int row = 5; row <= 8; ++row) screen.WinPaint(69, kWarningColour, 5, row, window_);
  for (int row = kGridTop; row <= kGridBottom; ++row) {
    screen.WinPaint(kGridRight - kGridLeft + 1, kGridColour, kGridLeft, row, window_);
  }
  // Columns 2 to 9 hold "Selected" and 11 to 20 "UnSelected", so the legend shows what the two
  // name colours mean.
  screen.WinPaint(8, kSelectedColour, 2, 18, window_);
  screen.WinPaint(10, kUnselectedColour, 11, 18, window_);
  screen.WinPaint(3, kWarningColour, 27, 23, window_);
  screen.WinPaint(3, kWarningColour, 43, 23, window_);
  screen.WinSetOpen(window_, true);
  return true;
}

void MainWindow::Close() {
  if (window_ != nullptr) context_.screen.WinDispose(window_);
}

uint8_t MainWindow::GridCharacter(int column, int row) const {
  if (column < kGridLeft || column > kGridRight || row < kGridTop || row > kGridBottom) {
    return ' ';
  }
  // Column 35, row 13 lies on both kinds of line and inside the frame, so it gives the cross, 197.
  // Column 35, row 12 is on a vertical line only and gives 179.
  const bool on_column = (column - kGridLeft) % 13 == 0;
  const bool on_row = (row - kGridTop) % 2 == 0;
  if (!on_row) return on_column ? 179 : ' ';
  if (!on_column) return 196;
  const bool left = column == kGridLeft;
  const bool right = column == kGridRight;
  if (row == kGridTop) return left ? 218 : right ? 191 : 194;
  if (row == kGridBottom) return left ? 192 : right ? 217 : 193;
  return left ? 195 : right ? 180 : 197;
}

void MainWindow::DrawGrid() {
  for (int row = kGridTop; row <= kGridBottom; ++row) {
    // Padded to 21 characters so that the first grid character falls on column 22, also on rows
    // without a legend.
    std::string line = screen::StrPad(Legend(row), kGridLeft - 1, true);
    for (int column = kGridLeft; column <= kGridRight; ++column) {
      line.push_back(static_cast<char>(GridCharacter(column, row)));
    }
    Write(1, row, line);
  }
}

void MainWindow::Write(int column, int row, std::string_view text) {
  if (window_ == nullptr) return;
  context_.screen.WinWrite(fields::LiteralText(text), kMainFill, column, row, window_);
}

void MainWindow::ClearRow(int row) { Write(1, row, std::string(kMainWidth, ' ')); }

void MainWindow::ShowName(const DataFileEntry& entry, int n) {
  // Padding to 12 characters gives the whole cell the colour, which is the one sign of whether the
  // file is selected.
  context_.screen.WinWrite(fields::LiteralText(screen::StrPad(entry.name.substr(0, 12), 12, true)),
                           entry.selected ? kSelectedColour : kUnselectedColour,
                           CellColumn(n), CellRow(n), window_);
}

void MainWindow::Mark(int n, bool on) {
  struct Place {
    int column;
    int row;
    uint8_t arrow;
  };
  const int c = CellColumn(n);
  const int r = CellRow(n);
  // The arrows stand on the cell's four edges and point inwards at the name: down from the top,
  // right from the left side, and so on.
  const std::array<Place, 4> places = {{{c + 5, r - 1, 0x1F},
                                        {c - 1, r, 0x10},
                                        {c + 12, r, 0x11},
                                        {c + 5, r + 1, 0x1E}}};
  for (const Place& p : places) {
    const uint8_t ch = on ? p.arrow : GridCharacter(p.column, p.row);
    context_.screen.WinWrite(fields::LiteralText(std::string(1, static_cast<char>(ch))),
                             on ? kMarkerColour : kGridColour, p.column, p.row, window_);
  }
}

void MainWindow::ShowPurgeAnswer(char answer) {
  fields::ShowField(context_.fields, context_.screen, kPurgeColumn, kPurgeRow,
                    std::string(1, answer), 'C', "U", 0, 0, 0, window_);
}

bool MainWindow::Select(FileTable* table, char* purge_answer) {
  const std::vector<size_t> listed = ListedFiles(*table);
  ShowPurgeAnswer(*purge_answer);
  for (size_t i = 0; i < listed.size(); ++i) {
    ShowName((*table)[listed[i]], static_cast<int>(i) + 1);
  }
  const int count = static_cast<int>(listed.size());
  int current = 1;
  // With no listed file nothing is marked and S does nothing, but the purge answer, Esc and F10
  // still work.
  if (count > 0) Mark(current, true);
  screen::Keyboard& keyboard = context_.keyboard;
  for (;;) {
    const uint8_t k = keyboard.KeyUpper(keyboard.KbdRead());
    const bool extended = keyboard.extended() != 0;
    int target = current;
    if (!extended && (k == 'Y' || k == 'N')) {
      *purge_answer = static_cast<char>(k);
      ShowPurgeAnswer(*purge_answer);
    } else if (!extended && k == 'S' && count > 0) {
      DataFileEntry& entry = (*table)[listed[static_cast<size_t>(current - 1)]];
      // Changed in the table at once, so it stays changed even when Esc ends the dialogue.
      entry.selected = !entry.selected;
      ShowName(entry, current);
    } else if (!extended && k == key::kEsc) {
      return false;
    } else if (extended && k == key::kF10) {
      return true;
    } else if (extended && k == key::kRight) {
      target = current + 1;
    } else if (extended && k == key::kLeft) {
      target = current - 1;
    } else if (extended && k == key::kDown) {
      target = current + 4;
    } else if (extended && k == key::kUp) {
      target = current - 4;
    }
    // A move to a cell without a file is ignored: with 6 files, Down from 3 aims at 7 and the mark
    // stays. Right from 4 goes on to 5, the start of the next row.
    if (target != current && target >= 1 && target <= count) {
      // The old arrows go first: cells side by side share an edge, so clearing afterwards would
      // wipe one of the new arrows.
      Mark(current, false);
      current = target;
      Mark(current, true);
    }
  }
}

void MainWindow::BeginProcessing() {
  if (window_ == nullptr) return;
  // The title is set on the window directly, so it is cut to the title limit here.
  window_->title = std::string(kProcessingTitle.substr(0, screen::kTitleLimit));
  context_.screen.WinClear(window_);
  Write(1, 1, kProcessingHeader);
}

}  // namespace zr::salvo
