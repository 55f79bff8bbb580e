/*
 * Draws a grid of 16-bit cells, character in the low byte and attribute in the high byte, as ANSI
 * sequences appended to a string. Render compares each cell with the copy in shown_ and, for those
 * that differ, calls MoveTo, SetAttribute and PutGlyph in that order. MoveTo must come first
 * because it may reprint cells in the attribute still in force. attribute_, column_ and row_
 * mirror the terminal's state, so the output has to reach the terminal complete and in order for
 * the next call to be right.
 */
#include "runtime/platform/console/screen_writer.h"

#include <algorithm>
#include <cstring>

#include "runtime/platform/cp437.h"

namespace zr::platform {
namespace {

// A gap of at most this many unchanged cells in the current attribute is
// rewritten rather than jumped over (a jump costs 4 bytes or more).
constexpr int kShortGap = 3;

void AppendNumber(int n, std::string* out) { *out += std::to_string(n); }

}  // namespace

// DOS keeps blue in bit 0 and red in bit 2, ANSI the other way round, so those two bits swap: blue
// 1 becomes 4, brown 6 becomes 3. The intensity bit is dropped and left to the caller.
int AnsiColour(int dos_colour) {
  const int c = dos_colour & 7;
  return (c & 2) | ((c & 1) << 2) | ((c & 4) >> 2);
}

// Begins with a reset (0), so the result does not depend on the attribute before it. With sixteen
// colours, 0x1F has foreground 15 and background 1, which gives 0;97;44.
std::string SgrFor(uint8_t attribute, const WriterOptions& options) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 7;
  const bool blink = attribute & 0x80;
  std::string s = "\x1b[0";
  if (options.colours == ColourMode::kMonochrome) {
    if (fg & 8) s += ";1";
    // Without colour, a light grey background turns into reverse video, and foreground 1 on black
    // into underline.
    if (bg == 7) {
      s += ";7";
    } else if (bg == 0 && fg == 1) {
      s += ";4";
    }
    if (blink) s += ";5";
    s += "m";
    return s;
  }
  const int fg_ansi = AnsiColour(fg);
  const int bg_ansi = AnsiColour(bg);
  if (options.colours == ColourMode::kSixteen) {
    s += ';';
    AppendNumber((fg & 8 ? 90 : 30) + fg_ansi, &s);
    s += ';';
    AppendNumber((blink && options.blink_as_bright ? 100 : 40) + bg_ansi, &s);
    if (blink && !options.blink_as_bright) s += ";5";
  } else {
    if (fg & 8) s += ";1";
    s += ';';
    AppendNumber(30 + fg_ansi, &s);
    s += ';';
    AppendNumber(40 + bg_ansi, &s);
    if (blink && !options.blink_as_bright) s += ";5";
  }
  s += 'm';
  return s;
}

void ScreenWriter::SetAttribute(uint8_t attribute, std::string* out) {
  if (attribute_ == attribute) return;
  *out += SgrFor(attribute, options_);
  attribute_ = attribute;
}

void ScreenWriter::PutGlyph(uint16_t cell, std::string* out) {
  auto ch = static_cast<uint8_t>(cell & 0xFF);
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  // The mask leaves out the intensity and blink bits, so those variants of black on black are
  // blanked too.
  if (options_.colours == ColourMode::kMonochrome && (attribute & 0x77) == 0) {
    ch = ' ';  // black on black shows nothing
  }
  AppendCp437AsUtf8(ch, out);
}

void ScreenWriter::MoveTo(int column, int row, const uint16_t* cells,
                          std::string* out) {
  if (row_ == row && column_ == column) return;
  if (row_ == row && column_ >= 0 && column > column_) {
    const int gap = column - column_;
    // Going from column 10 to 12 reprints cells 10 and 11 if both have the current attribute;
    // otherwise it sends a jump of 2. Reprinting is harmless, as cells to the left in the row are
    // already up to date.
    bool rewrite = gap <= kShortGap;
    for (int c = column_; rewrite && c < column; ++c) {
      if ((cells[row * kScreenColumns + c] >> 8) != attribute_) rewrite = false;
    }
    if (rewrite) {
      for (int c = column_; c < column; ++c) {
        PutGlyph(cells[row * kScreenColumns + c], out);
      }
    } else {
      *out += "\x1b[";
      if (gap > 1) AppendNumber(gap, out);
      *out += 'C';
    }
  } else {
    *out += "\x1b[";
    // Omitted parameters count as 1, so the home position needs no numbers and row 4, column 0 is
    // sent as 5 alone.
    if (row > 0 || column > 0) AppendNumber(row + 1, out);
    if (column > 0) {
      *out += ';';
      AppendNumber(column + 1, out);
    }
    *out += 'H';
  }
  column_ = column;
  row_ = row;
}

void ScreenWriter::Render(const uint16_t* cells, int rows,
                          const CursorState& cursor, std::string* out) {
  if (rows < 1) rows = 1;
  if (rows > kMaxScreenRows) rows = kMaxScreenRows;
  // A changed row count forces a full redraw, just as having no valid earlier frame does.
  const bool redraw = !valid_ || rows != shown_rows_;
  // The common case of a wait loop: nothing changed at all.
  if (!redraw && cursor_known_ && cursor.shape == shown_shape_ &&
      cursor.column == last_cursor_.column && cursor.row == last_cursor_.row &&
      std::memcmp(cells, shown_.data(), sizeof(uint16_t) * rows * kScreenColumns) == 0) {
    return;
  }
  last_cursor_ = cursor;
  if (redraw) {
    *out += "\x1b[0m\x1b[H\x1b[2J";
    attribute_ = -1;
    // The sequence above has homed the cursor, so the position is known to be 0, 0.
    column_ = 0;
    row_ = 0;
  }
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kScreenColumns; ++c) {
      const int i = r * kScreenColumns + c;
      const uint16_t cell = cells[i];
      if (!redraw && shown_[i] == cell) continue;
      // Recorded before the corner is skipped; otherwise the corner would count as changed in each
      // frame and the early return could not be taken.
      shown_[i] = cell;
      // Writing the last cell of the last row makes some terminals scroll.
      if (options_.skip_bottom_right && r == rows - 1 && c == kScreenColumns - 1) {
        continue;
      }
      MoveTo(c, r, cells, out);
      SetAttribute(static_cast<uint8_t>(cell >> 8), out);
      PutGlyph(cell, out);
      if (c + 1 < kScreenColumns) {
        column_ = c + 1;
      } else {
        column_ = -1;  // at the margin: where the next cell goes varies
        row_ = -1;
      }
    }
  }
  valid_ = true;
  shown_rows_ = rows;

  const bool hidden = cursor.shape == CursorShape::kHidden;
  if (!hidden) {
    // Cursor positions count from 1, while cells and MoveTo count from 0. Clamping keeps a
    // position outside the screen on its edge.
    const int column = std::clamp(cursor.column, 1, kScreenColumns) - 1;
    const int row = std::clamp(cursor.row, 1, rows) - 1;
    MoveTo(column, row, cells, out);
  }
  // The shape is sent only when it changes, and after the move, so a cursor being shown again
  // appears in its final place.
  if (!cursor_known_ || cursor.shape != shown_shape_) {
    switch (cursor.shape) {
      case CursorShape::kHidden: *out += options_.cursor_hidden; break;
      case CursorShape::kNormal: *out += options_.cursor_normal; break;
      case CursorShape::kInsert: *out += options_.cursor_insert; break;
    }
    shown_shape_ = cursor.shape;
    cursor_known_ = true;
  }
}

}  // namespace zr::platform
