/*
 * Lets the user pick a character from a grid or type one. PickGridCharacter alone defines the
 * layout, giving 0 for a blank cell; drawing, cursor movement and the final result all ask it, so
 * they cannot disagree. PickCharacter draws the grid once, then loops on keys, moving a highlight
 * between filled cells. The cell it ends on is kept in the FieldState as the next start, except
 * after Esc.
 */
#include "runtime/fields/pick_character.h"

#include <string>

#include "runtime/fields/context_help.h"
#include "runtime/fields/fixed_help.h"
#include "runtime/screen/number_text.h"

namespace zr::fields {
namespace {

namespace key = screen::key;

struct GridCell {
  int column;
  uint8_t character;
};

// The box-drawing rows: the four families as small boxes, and the blocks.
constexpr GridCell kRow1[] = {{8, 196}, {20, 179}, {32, 186}, {44, 205}, {56, 254}};
// Rows 3, 5 and 7 line up as boxes of three by three pieces. The first family has its left, middle
// and right pieces in columns 6, 8 and 10.
constexpr GridCell kRow3[] = {{6, 218},  {8, 194},  {10, 191}, {18, 213}, {20, 209},
                              {22, 184}, {30, 214}, {32, 210}, {34, 183}, {42, 201},
                              {44, 203}, {46, 187}, {56, 220}};
constexpr GridCell kRow5[] = {{6, 195},  {8, 197},  {10, 180}, {18, 198}, {20, 216},
                              {22, 181}, {30, 199}, {32, 215}, {34, 182}, {42, 204},
                              {44, 206}, {46, 185}, {54, 221}, {56, 219}, {58, 222}};
constexpr GridCell kRow7[] = {{6, 192},  {8, 193},  {10, 217}, {18, 212}, {20, 207},
                              {22, 190}, {30, 211}, {32, 208}, {34, 189}, {42, 200},
                              {44, 202}, {46, 188}, {56, 223}};

template <size_t N>
uint8_t Find(const GridCell (&cells)[N], int column) {
  for (const GridCell& cell : cells) {
    if (cell.column == column) return cell.character;
  }
  // No table holds character 0, so 0 can mean that the column is blank.
  return 0;
}

// The character under the cell, 0 when blank.
bool Blank(int column, int row) { return PickGridCharacter(column, row) == 0; }

}  // namespace

uint8_t PickGridCharacter(int column, int row) {
  if (column < 1 || column > kPickGridColumns || row < 1 || row > kPickGridRows) return 0;
  switch (row) {
    case 1:
      return Find(kRow1, column);
    case 3:
      return Find(kRow3, column);
    case 5:
      return Find(kRow5, column);
    case 7:
      return Find(kRow7, column);
    default:
      break;
  }
  // This makes rows 2, 4, 6 and 8 blank, and every odd column below them.
  if (row < 9 || column % 2 != 0) return 0;
  const int index = column / 2;  // 1 for column 2
  // Codes run on from row to row: column 2 gives 1, 128, 160, 192 and 224 in rows 9 to 13. Past
  // index 31, row 9 is blank and row 13 gives 127 instead of 255. Codes 32 to 126 have no cell, as
  // they are picked by typing.
  switch (row) {
    case 9:
      return index <= 31 ? static_cast<uint8_t>(index) : 0;
    case 10:
      return static_cast<uint8_t>(127 + index);
    case 11:
      return static_cast<uint8_t>(159 + index);
    case 12:
      return static_cast<uint8_t>(191 + index);
    case 13:
      return index <= 31 ? static_cast<uint8_t>(223 + index) : 127;
    default:
      return 0;
  }
}

// Returns false after Esc or when the window cannot be created, and then leaves *picked and the
// stored start cell as they were.
bool PickCharacter(const FieldContext& context, uint8_t attribute, uint8_t help_attribute,
                   uint8_t* picked) {
  screen::Screen& screen = context.screen;
  if (attribute == 0) attribute = kPickDefaultAttribute;
  screen::Window* window = screen.WinCreate({.column = kPickWindowColumn,
                                             .row = kPickWindowRow,
                                             .width = kPickGridColumns,
                                             .height = kPickGridRows,
                                             .fill_attribute = attribute,
                                             .border_attribute = attribute,
                                             .shadow_attribute = kBoxShadow,
                                             .border = screen::kSingleFrame,
                                             .title_position = 1});
  if (window == nullptr) return false;
  for (int row = 1; row <= kPickGridRows; ++row) {
    std::string line;
    for (int column = 1; column <= kPickGridColumns; ++column) {
      const uint8_t c = PickGridCharacter(column, row);
      line.push_back(static_cast<char>(c == 0 ? ' ' : c));
    }
    screen.WinWrite(line, attribute, 1, row, window);
  }
  screen.WinSetOpen(window, true);

  int column = context.fields.pick_column;
  int row = context.fields.pick_row;
  // The stored cell may be blank; column 8, row 1 holds 196. Since moves also end on filled cells
  // only, the highlight never stands on a blank.
  if (Blank(column, row)) {
    column = 8;
    row = 1;
  }
  uint8_t k = 0;
  bool extended = false;
  for (;;) {
    const uint8_t here = PickGridCharacter(column, row);
    // Shows the code of the current cell as a number, one row above the window's first row; the
    // null window means screen coordinates.
    screen.WinWrite(screen::IntToStr(here, 3), 0, window->column, window->row - 1, nullptr);
    const std::string cell(1, static_cast<char>(here));
    screen.WinWrite(cell, kPickHighlightAttribute, column, row, window);
    k = context.keyboard.KbdRead();
    extended = context.keyboard.extended() != 0;
    // The cell gets its normal colour back before the key is acted on, so no highlight is left
    // behind after a move.
    screen.WinWrite(cell, attribute, column, row, window);
    // Plain and extended keys are told apart first because k alone does not say which kind it is.
    // Enter, Esc and the characters 32 to 126 end the loop; other plain keys are ignored.
    if (!extended) {
      if (k == key::kEnter || k == key::kEsc || (k >= 32 && k <= 126)) break;
      continue;
    }
    // Tested outside the switch, where break leaves the loop; inside it, break would end just the
    // switch.
    if (k == key::kF2) break;
    switch (k) {
      case key::kF1: {
        screen::WindowHandle help = PickCharHelp(screen);
        // A help_attribute of 0 keeps the window's own fill.
        if (help && help_attribute != 0) screen.WinSetFill(help_attribute, help.get());
        if (help) ContextHelp(context, help.get());
        help.reset();
        break;
      }
      case key::kUp:
        if (row >= 2) {
          // Skips blank cells up to the edge and stays put if the edge is blank too. From column
          // 6, row 3, rows 2 and 1 are both blank, so Up does nothing.
          int r = row - 1;
          while (r > 1 && Blank(column, r)) --r;
          if (!Blank(column, r)) row = r;
        }
        break;
      case key::kDown:
        if (row <= kPickGridRows - 1) {
          // From column 8, row 7, Down passes the blank row 8 and lands on row 9.
          int r = row + 1;
          while (r < kPickGridRows && Blank(column, r)) ++r;
          if (!Blank(column, r)) row = r;
        }
        break;
      case key::kLeft:
        if (column >= 2) {
          int c = column - 1;
          while (c > 1 && Blank(c, row)) --c;
          if (!Blank(c, row)) column = c;
        }
        break;
      case key::kRight:
        if (column <= kPickGridColumns - 1) {
          // From column 46, row 3, Right skips 47 to 55 and lands on 56.
          int c = column + 1;
          while (c < kPickGridColumns && Blank(c, row)) ++c;
          if (!Blank(c, row)) column = c;
        }
        break;
      default:
        break;
    }
  }
  screen.WinDispose(window);
  if (!extended && k == key::kEsc) return false;
  // A typed character also stores the cell the highlight was on, not a cell for that character.
  context.fields.pick_column = column;
  context.fields.pick_row = row;
  // F2 is the one extended key that leaves the loop, so extended means F2 here.
  if (extended) {
    *picked = kPickF2Character;
  } else if (k == key::kEnter) {
    *picked = PickGridCharacter(column, row);
  } else {
    *picked = k;
  }
  return true;
}

}  // namespace zr::fields
