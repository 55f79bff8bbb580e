// The terminal output of the screen memory: only what changed.
//
// ScreenWriter keeps the frame the terminal shows and, given the screen
// memory, produces the bytes that bring the terminal up to date: the cells
// that changed, reached with as few cursor moves and colour changes as it
// can, then the cursor's position, visibility and shape. It writes no
// bytes itself (the terminal console sends them), so its output can be
// measured and tested.
//
// Colours: attribute bits 0-3 foreground (bit 3 bright), 4-6 background,
// 7 blink; the DOS colour order is turned into the ANSI order by swapping
// the red and blue bits. With 16 colours bright foregrounds are SGR 90-97,
// with 8 they are bold; blink is SGR 5, or with blink_as_bright a bright
// background (SGR 100-107). Monochrome shows bright as bold, a light
// background as reverse video, blue-on-black as underline (as a monochrome
// display does) and black-on-black as blanks.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/platform/console.h"

namespace zr::platform {

enum class ColourMode { kMonochrome, kEight, kSixteen };

struct WriterOptions {
  ColourMode colours = ColourMode::kSixteen;
  bool blink_as_bright = false;  // ZRBLINK=bright
  // The terminal would scroll when its bottom-right cell is written (it has
  // automatic margins that cannot be switched off): leave that cell alone.
  bool skip_bottom_right = false;
  // What shows the cursor hidden, as the normal cursor and as the insert
  // (block) cursor; each is sent whole when the shape changes.
  std::string cursor_hidden = "\x1b[?25l";
  std::string cursor_normal = "\x1b[?25h\x1b[0 q";
  std::string cursor_insert = "\x1b[?25h\x1b[2 q";
};

// The SGR sequence that selects an attribute, from a reset on.
std::string SgrFor(uint8_t attribute, const WriterOptions& options);

// The ANSI colour number (0..7) of a DOS colour number (0..7).
int AnsiColour(int dos_colour);

struct CursorState {
  int column = 1;  // from 1
  int row = 1;
  CursorShape shape = CursorShape::kNormal;
};

class ScreenWriter {
 public:
  explicit ScreenWriter(WriterOptions options) : options_(options) {}

  // Appends to *out what makes the terminal show the first rows rows of
  // cells (80 a row) and the cursor.
  void Render(const uint16_t* cells, int rows, const CursorState& cursor,
              std::string* out);
  // False until the first Render and after Invalidate.
  bool valid() const { return valid_; }
  // Forgets what the terminal shows: the next Render clears and redraws.
  void Invalidate() { valid_ = false; }
  // Forgets where the terminal's cursor is and which colours are in force
  // (after other output, such as a picture, was sent in between).
  void ForgetPosition() {
    column_ = -1;
    row_ = -1;
    attribute_ = -1;
  }
  // Also forgets the cursor's visibility and shape.
  void InvalidateAll() {
    valid_ = false;
    cursor_known_ = false;
  }

 private:
  void MoveTo(int column, int row, const uint16_t* cells, std::string* out);
  void SetAttribute(uint8_t attribute, std::string* out);
  void PutGlyph(uint16_t cell, std::string* out);

  WriterOptions options_;
  std::array<uint16_t, kScreenCells> shown_{};
  bool valid_ = false;
  int shown_rows_ = 0;
  int column_ = -1;     // where the terminal's cursor is (from 0), -1 unknown
  int row_ = -1;
  int attribute_ = -1;  // the attribute in force, -1 unknown
  bool cursor_known_ = false;
  CursorState last_cursor_;  // the cursor asked for at the last Render
  CursorShape shown_shape_ = CursorShape::kNormal;
};

}  // namespace zr::platform
