// The lowest layer of the text screen: cells, surfaces, attribute maps, the
// coded-text writer and the copies between surfaces, and the program-wide
// screen state with the background image.
//
// A cell is 16 bits: the low byte the character (code page 437), the high
// byte the attribute (bits 0-3 foreground with bit 3 intensity, bits 4-6
// background, bit 7 blink). Positions are (column, row) counted from 1; the
// cell at (c, r) of a surface with rows W cells wide is cell (r - 1) * W +
// (c - 1).
//
// Surfaces: the screen (the console's screen memory, 80 x 50 cells, of which
// the first Rows() rows are shown), the background image (80 x 50 cells of
// this layer's own memory) and window buffers (window.h). Nothing here knows
// about windows.
//
// Coded text: the byte 255 introduces a code.
//   255 0 a, 255 2 a   from here on use attribute a
//   255 1 n c          character c in n consecutive cells
//   255 x (x other)    x as an ordinary character (255 255 shows 255)
// In every cell written, attribute 0 stores only the character (the cell
// keeps its attribute); otherwise character 0 stores only the attribute.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/console.h"

namespace zr::screen {

inline constexpr int kColumns = platform::kScreenColumns;  // 80
inline constexpr int kMaxRows = platform::kMaxScreenRows;  // 50
inline constexpr int kImageCells = kColumns * kMaxRows;    // 4000

inline constexpr uint16_t MakeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
}
inline constexpr uint8_t CellCharacter(uint16_t cell) {
  return static_cast<uint8_t>(cell & 0xFF);
}
inline constexpr uint8_t CellAttribute(uint16_t cell) {
  return static_cast<uint8_t>(cell >> 8);
}

// Stores one cell by the coded-text rules: attribute 0 keeps the cell's
// attribute, otherwise character 0 keeps the cell's character.
inline constexpr void StoreCell(uint16_t* cell, uint8_t character, uint8_t attribute) {
  if (attribute == 0) {
    *cell = MakeCell(character, CellAttribute(*cell));
  } else if (character == 0) {
    *cell = MakeCell(CellCharacter(*cell), attribute);
  } else {
    *cell = MakeCell(character, attribute);
  }
}

// A row-major array of cells with its row width. The surface's size is the
// limit of every write onto it.
struct Surface {
  std::span<uint16_t> cells;
  int row_width = kColumns;
};

// A 256-entry attribute translation.
using AttributeMap = std::array<uint8_t, 256>;

// Entry i = i.
const AttributeMap& IdentityMap();
// The translation for monochrome displays: colours become normal, bright,
// inverse or underline-like dark grey, with the blink bit kept.
const AttributeMap& MonochromeMap();

enum class Direction { kAcross, kDown };

// What a write touched: count cells from cell index first on, one after the
// other (kAcross) or one row apart (kDown).
struct Touched {
  size_t first = 0;
  size_t count = 0;
  bool empty() const { return count == 0; }
};

// A text as a coded text that shows every character as itself: the code
// byte 255 becomes the code for one cell of character 255 (255 1 1 255;
// a doubled 255 would end the text when it stands in its last two bytes),
// and character 0 (which would keep the cell's character) becomes a blank.
// The one way every layer writes literal text (fields::LiteralText is it).
std::string LiteralText(std::string_view text);

// Writes a coded text onto a surface from (column, row), across (running on
// into the next row) or down. Writing stops when the next cell would lie
// outside the surface; a start outside it writes nothing. A 255 followed by
// fewer than three bytes ends the text. The attribute is stored unchanged
// (callers writing onto the screen map it first).
Touched ScrPutText(int column, int row, uint8_t attribute, Direction direction,
                   Surface surface, std::string_view text);

// Stores count cells of (character, attribute) from cell index first on,
// untranslated, cut at the end of the cells.
void ScrFill(int count, uint8_t character, uint8_t attribute,
             std::span<uint16_t> cells, size_t first = 0);

// Copies width x height cells from source (starting at its first cell, and
// after each row skipping source_skip more cells) to destination at
// (column, row), attributes through map. Cells that would fall outside
// either side are left out. Nothing happens when width or height is 0.
void ScrCopyRect(int column, int row, int width, int height, int source_skip,
                 Surface destination, std::span<const uint16_t> source,
                 const AttributeMap& map);

// Copies count cells from (column, row) on, across or down, from source to
// the same place of destination (both with destination's row width),
// attributes through map. Cut at the end of either surface.
void ScrCopyRun(int column, int row, int count, Direction direction,
                Surface destination, std::span<const uint16_t> source,
                const AttributeMap& map);

// The number of cells a coded text occupies, as an 8-bit number: the text
// without its 255 2 a codes, each 255 1 n c counting n. 255 0 a is not
// recognised here and counts as three cells.
uint8_t TextWidth(std::string_view text);

// Swaps the three foreground colour bits with the three background bits,
// keeps bits 3 and 7, then flips bit 3 (1Fh gives 71h).
uint8_t AttrInvert(uint8_t attribute);

// The program-wide screen state.
struct ScreenState {
  uint16_t video_segment = 0xB800;  // B000h in monochrome mode 7
  int columns = kColumns;
  int rows = 25;
  int surface_size = kImageCells * 2;  // bytes of the background image
  int saved_mode = 3;                  // 7 on a monochrome terminal
  uint8_t saved_attribute = 0x07;
  bool lcd = false;   // start switch LCD
  bool snow = false;  // start switch CS or SNOW=Y; no effect on Linux
  bool monochrome_map = false;
  uint8_t background_character = ' ';
  uint8_t background_attribute = 0x0F;
};

// The screen state, the background image and the screen memory of one
// program. Owned by the layer object (window.h), which runs its start-up.
class Video {
 public:
  explicit Video(platform::Console& console);
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Start-up (the screen part of ScrInit): saves the mode, chooses the
  // attribute map and video segment (monochrome for mode 0, 2 or 7, or when
  // an argument upper-cased is "-LCD" or "/LCD"; "-CS" or "/CS" turns snow
  // checking on), fills the background image with the background character
  // and attribute, and reads columns and rows from the console.
  void Init(const std::vector<std::string>& args);
  // Puts the line count back to the one found at start-up.
  void Restore();
  // Switches between 25 rows and the console's tall line count and reads the
  // rows again (the caller redraws). Returns the rows now shown.
  int ToggleRows();

  platform::Console& console() { return console_; }
  ScreenState& state() { return state_; }
  const ScreenState& state() const { return state_; }
  int columns() const { return state_.columns; }
  int rows() const { return state_.rows; }
  const AttributeMap& map() const {
    return state_.monochrome_map ? MonochromeMap() : IdentityMap();
  }

  // The screen memory and the background image as surfaces (row width 80).
  Surface screen() { return {std::span<uint16_t>(console_.Cells(), kImageCells), kColumns}; }
  Surface background() { return {std::span<uint16_t>(background_), kColumns}; }
  std::span<const uint16_t> background_cells() const { return background_; }

  // Fills the whole background image with one cell.
  void FillBackground(uint8_t character, uint8_t attribute);
  // Writes text as the console's own output would: from the cursor on in
  // attribute 07h, "\n" ending a line, scrolling the shown rows up past the
  // last one; the cursor follows.
  void ConsoleWrite(std::string_view text);

 private:
  platform::Console& console_;
  ScreenState state_;
  std::vector<uint16_t> background_;
};

}  // namespace zr::screen
