// The recovery program's main window: the explanation, the selection grid
// of the data files with the purge question, and, once processing starts,
// one progress row per data file.
//
// The window is framed, at column 2, row 2, 78 columns by 23 rows, in 0x3F
// with the frame in 0x3E, titled "─ File Recovery ─". The grid holds 4 x 4
// cells of 12 characters drawn with single box lines from column 22 to 74 on
// rows 11 to 19; listed file n (from 1) has its cell at column
// ((n - 1) mod 4) * 13 + 23, row ((n - 1) div 4) * 2 + 12. A selected file's
// name shows in 0x70, an unselected one in 0x1F. The current file is marked
// by four blinking arrows (0x9F) in the grid lines around its cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "apps/salvo/file_table.h"
#include "runtime/fields/editor.h"
#include "runtime/screen/window.h"

namespace zr::salvo {

inline constexpr std::string_view kMainTitle = "\xC4 File Recovery \xC4";
inline constexpr std::string_view kProcessingTitle = "Fix Module for KEEPSAKE";
inline constexpr std::string_view kProcessingHeader =
    "Data File    Processed        Status..........................................";
inline constexpr std::string_view kAbortHint = "Press any key to abort ...";
inline constexpr int kMainWidth = 78;
inline constexpr int kMainHeight = 23;
inline constexpr uint8_t kMainFill = 0x3F;
inline constexpr uint8_t kMainFrame = 0x3E;
inline constexpr uint8_t kSelectedColour = 0x70;
inline constexpr uint8_t kUnselectedColour = 0x1F;
inline constexpr uint8_t kMarkerColour = 0x9F;
inline constexpr int kPurgeColumn = 68;
inline constexpr int kPurgeRow = 21;

// Column and row of the cell of listed file n (from 1).
inline constexpr int CellColumn(int n) { return ((n - 1) % 4) * 13 + 23; }
inline constexpr int CellRow(int n) { return ((n - 1) / 4) * 2 + 12; }

class MainWindow {
 public:
  explicit MainWindow(const fields::FieldContext& context) : context_(context) {}
  ~MainWindow() { Close(); }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Opens the window with its texts, grid and colours. False when the
  // window cannot be made.
  bool Open();
  void Close();
  screen::Window* window() const { return window_; }

  // The selection: Y and N answer the purge question, S toggles the current
  // file, the arrows move between listed files, F10 goes on (true), Esc
  // leaves (false). *purge_answer ("Y" at start) holds the answer.
  bool Select(FileTable* table, char* purge_answer);

  // Retitles the window for processing, clears it and writes the header on
  // row 1.
  void BeginProcessing();
  // Writes text at (column, row) of the window in the window's colour.
  void Write(int column, int row, std::string_view text);
  // Blanks row of the window.
  void ClearRow(int row);

 private:
  void DrawGrid();
  // The grid line character at (column, row) of the window (a blank off
  // the lines).
  uint8_t GridCharacter(int column, int row) const;
  void ShowName(const DataFileEntry& entry, int n);
  void Mark(int n, bool on);
  void ShowPurgeAnswer(char answer);

  fields::FieldContext context_;
  screen::Window* window_ = nullptr;
};

}  // namespace zr::salvo
