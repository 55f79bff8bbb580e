// The field and memo editors: where every value of every form is typed.
//
// EditField edits one character or numeric field in place under its picture
// (picture.h); EditMemo edits a memo text of fixed-width lines inside a
// scrolling area. Both read keys through the keyboard layer, write through
// the window layer, keep the one insert/overwrite state of the program (the
// cursor service's insert flag), and end on a defined set of keys, which the
// caller reads from the editor state (FieldState::editor) right after the
// edit: the last key, the field number, the going-back and changed flags.
//
// The editors and the dialogs (dialogs.h) work through a FieldContext: the
// field layer's state and the screen, keyboard and cursor service of the
// program. A program builds one over its layers and hands it to every
// caller; a test builds one over a headless console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/fields/field_context.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::fields {

// The tones of the editors: a refused key, and the click of a step that
// cannot be made.
inline constexpr int kRefusalToneHz = 1000;
inline constexpr int kRefusalToneMs = 100;
inline constexpr int kClickToneHz = 6000;
inline constexpr int kClickToneMs = 10;

// Edits one field in place. type is 'N' for a numeric field, anything else a
// character field. column and row are relative to the window when one is
// given (its buffer's cells), screen positions otherwise. visible_width 0
// shows the whole field; a smaller width scrolls the field horizontally.
// colour is the attribute the field is shown in after the edit (0: the
// current field colour). On return *value holds the new value: for a
// numeric field the edit text read as a number, right-aligned in the
// picture's width with its decimals ("0" after Esc); for a character field
// the characters at the template positions of the picture (Esc keeps what
// was typed). The editor state's last key, field number, going-back flag
// and changed flag are updated.
void EditField(const FieldContext& context, int column, int row, std::string* value, char type,
               std::string_view picture, int visible_width, uint8_t colour,
               screen::Window* window);

// Edits a memo buffer in place. The buffer is treated as capacity characters
// (padded with spaces or cut to it), laid out in lines of width characters,
// of which lines are visible from (column, row) on (relative to the window
// when one is given). indicator, when given, is the caller's one-column
// scroll-indicator window right of the memo area, `lines` rows tall. The
// edit ends with Esc, Ctrl-PgUp, Ctrl-PgDn or another key of the
// field-leaving set other than the memo's own movement keys (Up, Down,
// PgUp, PgDn, Ctrl-Home, Ctrl-End); the set is the same afterwards as
// before. The editor state's last key is set.
void EditMemo(const FieldContext& context, std::string* buffer, int column, int row, int width,
              int lines, int capacity, screen::Window* window, screen::Window* indicator);

// The Edit Menu line, shown when an edit ended with F1: a box on the
// screen's second-last row (row 2 when the edit's cursor stood on one of the
// last four rows, EditorState::cursor_row) listing the editing keys, while
// ContextHelp shows the field's help window (or, with none, the box saying
// that no help is defined).
inline constexpr std::string_view kEditMenuTitle = " Edit Menu ";
inline constexpr std::string_view kEditMenuText =
    "Esc-Exit F10-Save&Exit F5-Clear Line (Memos : Ctrl+PgUp/PgDn-Prev/Next Field)";
inline constexpr uint8_t kEditMenuAttribute = 0x3F;
void ShowEditMenu(const FieldContext& context, screen::Window* help);

}  // namespace zr::fields
