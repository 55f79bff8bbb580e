// The Pick Character dialog: a grid of every character of the display's
// code page (box-drawing families, blocks, control glyphs and the upper
// half) from which the user picks one to insert into a text field. The field
// editor opens it with Alt-F1.
//
// The grid has 13 rows of 65 cells; a blank cell is never a choice. The
// dialog remembers the cell last chosen for the rest of the program (the
// state's pick column and row, column 8 of row 1 at start-up).
#pragma once

#include <cstdint>

#include "runtime/fields/editor.h"

namespace zr::fields {

inline constexpr int kPickGridColumns = 65;
inline constexpr int kPickGridRows = 13;
inline constexpr int kPickWindowColumn = 7;
inline constexpr int kPickWindowRow = 3;
inline constexpr uint8_t kPickDefaultAttribute = 0x1F;
inline constexpr uint8_t kPickHighlightAttribute = 0xF0;
// What F2 picks: the double-line bottom-right corner.
inline constexpr uint8_t kPickF2Character = 188;

// The grid character at (column, row), from 1; 0 for a blank cell or a
// position outside the grid.
uint8_t PickGridCharacter(int column, int row);

// Runs the dialog. attribute 0 means 1Fh; a help_attribute other than 0
// recolours the fill of the dialog's help window. Gives true with the
// picked character in *picked (the grid character for Enter, the typed
// character for 32..126, 188 for F2), false when left with Esc or when the
// window cannot be made.
bool PickCharacter(const FieldContext& context, uint8_t attribute, uint8_t help_attribute,
                   uint8_t* picked);

}  // namespace zr::fields
