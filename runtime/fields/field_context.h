// What the editors, the dialogs and the help boxes of the field layer work
// through: the field layer's state and the screen, keyboard and cursor
// service of the program. A program builds one over its layers and hands it
// to every caller; a test builds one over a headless console.
#pragma once

#include <cstdint>

#include "runtime/fields/field_state.h"
#include "runtime/foundation/cursor_service.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::fields {

// The services the editors and dialogs draw on. All must outlive the calls.
struct FieldContext {
  FieldState& fields;
  screen::Screen& screen;
  screen::Keyboard& keyboard;
  foundation::CursorService& cursor;

  EditorState& editor() const { return fields.editor; }
  // The program's insert/overwrite state (the cursor service's flag).
  bool insert() const { return cursor.insert(); }
};

// The shadow attribute every box of the field layer casts.
inline constexpr uint8_t kBoxShadow = 0x08;

}  // namespace zr::fields
