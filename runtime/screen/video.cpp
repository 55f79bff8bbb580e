/*
 * Writes coded text, fills and copies into grids of 16-bit cells, each a character with its
 * attribute, and manages the console's rows and plain text output. The free functions work on
 * surfaces and spans handed to them and clip to their ends; the copying ones pass each attribute
 * through a map, either unchanged or reduced to monochrome. Video keeps the mode state and a
 * background image, which Init sets up from the console and the program's switches. LiteralText,
 * ScrPutText and TextWidth share one coding, in which byte 255 starts a code, so a change to it
 * concerns all three.
 */
#include "runtime/screen/video.h"

#include <algorithm>

#include "runtime/screen/keyboard.h"

namespace zr::screen {
namespace {

constexpr AttributeMap BuildIdentityMap() {
  AttributeMap map{};
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  return map;
}

// Reduces a colour attribute to black, normal, bright or reverse and keeps the blink bit. For
// example 0x1F (bright on blue) gives 0x0F, 0x30 (black on a colour) gives 0x70, and 0x9E gives
// 0x8F. Equal colours 1 to 6 on themselves give 0x08.
constexpr uint8_t MonochromeOf(int attribute) {
  const int blink = attribute & 0x80;
  const int background = (attribute >> 4) & 0x07;
  const int foreground = attribute & 0x0F;
  if (attribute == 0x80) return 0x88;
  int result = 0;
  if (background == 0) {
    result = foreground == 0 ? 0x00 : (foreground < 8 ? 0x07 : 0x0F);
  } else if (background == 7) {
    result = foreground == 7 ? 0x77 : 0x70;
  } else if (foreground == 0) {
    result = 0x70;
  } else if (foreground == background) {
    result = 0x08;
  } else {
    result = foreground < 8 ? 0x07 : 0x0F;
  }
  return static_cast<uint8_t>(result | blink);
}

constexpr AttributeMap BuildMonochromeMap() {
  AttributeMap map{};
  for (int i = 0; i < 256; ++i) map[i] = MonochromeOf(i);
  return map;
}

// Both tables are built at compile time, so the accessors can hand out references that stay valid
// for the whole run.
constexpr AttributeMap kIdentityMap = BuildIdentityMap();
constexpr AttributeMap kMonochromeMap = BuildMonochromeMap();

uint16_t Mapped(uint16_t cell, const AttributeMap& map) {
  return MakeCell(CellCharacter(cell), map[CellAttribute(cell)]);
}

}  // namespace

const AttributeMap& IdentityMap() { return kIdentityMap; }
const AttributeMap& MonochromeMap() { return kMonochromeMap; }

std::string LiteralText(std::string_view text) {
  std::string coded;
  coded.reserve(text.size());
  for (const char c : text) {
    if (c == '\0') {
      coded.push_back(' ');
    } else if (static_cast<uint8_t>(c) == 255) {
      // A bare 255 would start a code, so it is written as a repeat code: one copy of character
      // 255. ScrPutText leaves its code loop after a repeat, so that character is not taken for a
      // new code.
      coded += "\xFF\x01\x01\xFF";
    } else {
      coded.push_back(c);
    }
  }
  return coded;
}

Touched ScrPutText(int column, int row, uint8_t attribute, Direction direction,
                   Surface surface, std::string_view text) {
  Touched touched;
  if (column < 1 || row < 1 || surface.row_width < 1) return touched;
  const size_t limit = surface.cells.size();
  // Cells are addressed by one flat index, so text written across goes on at the start of the next
  // row when it passes the end of its own.
  size_t at = static_cast<size_t>(row - 1) * surface.row_width +
              static_cast<size_t>(column - 1);
  if (at >= limit || text.empty()) return touched;
  touched.first = at;
  const size_t step =
      direction == Direction::kAcross ? 1 : static_cast<size_t>(surface.row_width);
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };

  size_t i = 0;
  while (i < text.size()) {
    uint8_t character = byte(i++);
    int repeat = 1;
    while (character == 255) {
      // Up to three bytes are read after a 255, so a code cut short at the end of the text stops
      // the write instead of reading past it.
      if (text.size() - i < 3) return touched;
      const uint8_t code = byte(i++);
      if (code == 0 || code == 2) {
        // The new attribute stays in force for the rest of the text. The loop goes round again
        // because the character that follows may itself be 255 and start another code.
        attribute = byte(i++);
        character = byte(i++);
      } else if (code == 1) {
        // The bytes FF 01 05 and "*" write five asterisks; a count of 0 writes nothing.
        repeat = byte(i++);
        character = byte(i++);
        break;
      } else {
        character = code;
        break;
      }
    }
    for (int k = 0; k < repeat; ++k) {
      StoreCell(&surface.cells[at], character, attribute);
      ++touched.count;
      at += step;
      if (at >= limit) return touched;
    }
  }
  return touched;
}

void ScrFill(int count, uint8_t character, uint8_t attribute,
             std::span<uint16_t> cells, size_t first) {
  if (count <= 0 || first >= cells.size()) return;
  // The subtraction cannot wrap, because first was checked to lie inside the cells.
  const size_t n = std::min(static_cast<size_t>(count), cells.size() - first);
  std::fill_n(cells.begin() + first, n, MakeCell(character, attribute));
}

void ScrCopyRect(int column, int row, int width, int height, int source_skip,
                 Surface destination, std::span<const uint16_t> source,
                 const AttributeMap& map) {
  if (width <= 0 || height <= 0 || source_skip < 0) return;
  const int w = destination.row_width;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      // A source row is width + source_skip cells long, so the skip steps over the cells that lie
      // outside the rectangle.
      const size_t from = static_cast<size_t>(r) * (width + source_skip) + c;
      const int dc = column + c;
      const int dr = row + r;
      if (from >= source.size()) return;
      // Cells left of, right of or above the surface are passed over one by one, which keeps the
      // source in step while the visible part is copied.
      if (dc < 1 || dc > w || dr < 1) continue;
      const size_t to = static_cast<size_t>(dr - 1) * w + (dc - 1);
      // The destination index rises throughout the copy, so once it passes the end no later cell
      // can fit.
      if (to >= destination.cells.size()) return;
      destination.cells[to] = Mapped(source[from], map);
    }
  }
}

void ScrCopyRun(int column, int row, int count, Direction direction,
                Surface destination, std::span<const uint16_t> source,
                const AttributeMap& map) {
  if (column < 1 || row < 1 || count <= 0) return;
  const size_t w = destination.row_width;
  const size_t step = direction == Direction::kAcross ? 1 : w;
  size_t at = (row - 1) * w + (column - 1);
  // One index serves both sides: a run is copied to the same position it has in the source, so the
  // shorter of the two sets the limit.
  const size_t limit = std::min(destination.cells.size(), source.size());
  for (int k = 0; k < count && at < limit; ++k, at += step) {
    destination.cells[at] = Mapped(source[at], map);
  }
}

uint8_t TextWidth(std::string_view text) {
  std::string t(text);
  // Each search starts again at the front, so a code formed by a removal is
  // found too.
  for (size_t p; (p = t.find("\xFF\x02")) != std::string::npos;) {
    // Three bytes go, the code and its attribute; the character after them stays and is counted as
    // one.
    t.erase(p, 3);
  }
  int counts = 0;
  for (size_t p; (p = t.find("\xFF\x01")) != std::string::npos;) {
    // A repeat code adds its count and is then removed with its character: "A" followed by FF 01
    // 05 "*" gives 1 + 5 = 6.
    if (p + 2 < t.size()) counts += static_cast<uint8_t>(t[p + 2]);
    t.erase(p, 4);
  }
  return static_cast<uint8_t>(t.size() + counts);
}

uint8_t AttrInvert(uint8_t attribute) {
  // The three colour bits change places while blink and brightness stay, and then brightness is
  // flipped. 0x1F becomes 0x79 and then 0x71; a second call gives 0x1F again.
  const int swapped = ((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07) |
                      (attribute & 0x88);
  return static_cast<uint8_t>(swapped ^ 0x08);
}

Video::Video(platform::Console& console)
    : console_(console), background_(kImageCells, MakeCell(' ', 0x0F)) {}

void Video::Init(const std::vector<std::string>& args) {
  state_.saved_mode = console_.Monochrome() ? 7 : 3;
  state_.saved_attribute = 0x07;
  const int mode = state_.saved_mode;
  state_.monochrome_map = mode == 0 || mode == 2 || mode == 7;
  state_.video_segment = mode == 7 ? 0xB000 : 0xB800;
  for (const std::string& arg : args) {
    const std::string name = SwitchName(arg);
    if (name == "LCD") state_.lcd = true;
    if (name == "CS") state_.snow = true;
  }
  // This comes after the switches are read, so "LCD" forces the monochrome map even in a colour
  // mode.
  if (state_.lcd) state_.monochrome_map = true;
  state_.surface_size = kImageCells * 2;
  FillBackground(state_.background_character, state_.background_attribute);
  state_.columns = kColumns;
  state_.rows = console_.Rows();
}

void Video::Restore() {
  if (console_.Rows() != 25) console_.SetRows(25);
  state_.rows = console_.Rows();
}

int Video::ToggleRows() {
  const int wanted = console_.Rows() == 25 ? console_.TallRows() : 25;
  if (wanted != console_.Rows()) console_.SetRows(wanted);
  // The row count is read back from the console, so the state holds what the console reports and
  // not what was asked for.
  state_.rows = console_.Rows();
  return state_.rows;
}

void Video::FillBackground(uint8_t character, uint8_t attribute) {
  ScrFill(kImageCells, character, attribute, background_);
}

void Video::ConsoleWrite(std::string_view text) {
  int column = 1;
  int row = 1;
  console_.GetCursor(&column, &row);
  uint16_t* cells = console_.Cells();
  const int rows = std::clamp(console_.Rows(), 1, kMaxRows);
  // The cursor is held inside the grid before it is used, since it becomes an index into the
  // cells.
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, rows);
  const auto new_line = [&] {
    column = 1;
    if (row < rows) {
      ++row;
      return;
    }
    // On the last row the screen scrolls: all rows move up by one and the bottom row is blanked.
    // Copying forward is right here because the destination lies before the source.
    std::copy(cells + kColumns, cells + rows * kColumns, cells);
    std::fill_n(cells + (rows - 1) * kColumns, kColumns, MakeCell(' ', 0x07));
  };
  for (const char ch : text) {
    if (ch == '\n') {
      new_line();
      continue;
    }
    cells[(row - 1) * kColumns + (column - 1)] =
        MakeCell(static_cast<uint8_t>(ch), 0x07);
    // The line is changed as soon as the last column is filled, so on the bottom row that
    // character scrolls the screen at once, and a "\n" right after it leaves an empty row.
    if (++column > kColumns) new_line();
  }
  console_.SetCursor(column, row);
}

}  // namespace zr::screen
