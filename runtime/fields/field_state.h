// The field-editing layer's program-wide state.
//
// One FieldState per program, built at the start of the field-editing layer
// (after the screen layer) and passed to the picture routines and the
// editors; a test builds a fresh one. It holds:
//   - the dates: country settings, compact-date positions, numeric
//     characters and century prefix (dates.h);
//   - the blank-display switch of FormatValue: off at start; the field
//     editor turns it off when a field edit begins and on when it ends;
//   - the field/picture consistency check switch: off, and no program of
//     this system turns it on;
//   - the current field colour (ShowField colour 0), which the record form
//     sets to the AV or IV attribute;
//   - the start cell of the Pick Character dialog (column 8, row 1);
//   - the display attributes AV, IV and EV of the parameter setup file;
//   - the editor state shared by all fields (EditorState below);
//   - the manual hook through which context help opens the online manual;
//   - the hooks through which the layer reaches the screen and keyboard:
//     the tone (the keyboard layer's Beep) and the consistency-check notice.
//     Empty hooks do nothing, so the picture routines work without a screen.
//
// StartFieldUnit wires the state to the screen and keyboard layers, starts
// the screen saver and reads the parameter setup file.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/fields/dates.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/locale.h"
#include "runtime/screen/attributes.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/screen/window.h"

namespace zr::fields {

// The extended keys that end a field edit at start-up: Ctrl-PgUp, F1 to F4,
// F6 to F10, Up, PgUp, Down, PgDn, Shift-F1 to Alt-F10 (212 to 241),
// Ctrl-End, Ctrl-PgDn and Ctrl-Home. Enter and Esc always end an edit.
inline std::bitset<256> DefaultFieldLeavingKeys() {
  namespace key = screen::key;
  std::bitset<256> keys;
  for (uint8_t k : {key::kCtrlPgUp, key::kF1, key::kF2, key::kF3, key::kF4, key::kF6, key::kF7,
                    key::kF8, key::kF9, key::kF10, key::kUp, key::kPgUp, key::kDown, key::kPgDn,
                    key::kCtrlEnd, key::kCtrlPgDn, key::kCtrlHome}) {
    keys.set(k);
  }
  for (int k = key::kShiftF1; k <= key::kAltF1 + 9; ++k) keys.set(static_cast<size_t>(k));
  return keys;
}

// The editor state shared by all fields (one set per program). The insert
// flag is not here: it is the cursor service's, so that the cursor shape
// always shows it.
struct EditorState {
  // The key that ended the last edit: Esc, Enter, an extended key, or 0 when
  // a one-character field was left automatically.
  uint8_t last_key = 0;
  // The number of the field being edited: Enter, Down and the automatic
  // leave add 1, Up subtracts 1 while above 1.
  int field_number = 1;
  // True when the last edit was left with Up.
  bool going_back = false;
  // True when the value after the last edit differs from the value before.
  bool changed = false;
  // The screen row the cursor stood on when the last edit ended (0 before
  // any edit). The editors put the cursor they found back on leaving, so
  // the Edit Menu box, shown after an edit ended with F1, goes by this row.
  int cursor_row = 0;
  // Called before each key is read, with the cursor's screen column and row
  // and the window of the field (null when none); the record form shows the
  // clock through it.
  std::function<void(int column, int row, const screen::Window* window)> idle_hook;
  // The extended keys that end an edit (indexed by key code).
  std::bitset<256> leaving_keys = DefaultFieldLeavingKeys();
  // Positions Tab and Shift-Tab step.
  int tab_step = 6;
  // A field whose edit text is one character long is left as soon as a
  // character has been accepted.
  bool one_character_auto_leave = true;
  // The result of the last DeviceWriteLine: 0, 999 (aborted) or the error.
  int device_result = 0;
};

// How context help reaches the online manual; both empty until the manual
// is loaded. available says whether a manual can be opened now; open shows
// it and returns when the user leaves it.
struct ManualHook {
  std::function<bool()> available;
  std::function<void()> open;
  bool IsAvailable() const { return available && open && available(); }
};

struct FieldState {
  FieldState(const platform::CountryInfo& country, const platform::Clock& clock)
      : dates(country, clock) {}

  Dates dates;
  bool blank_display = false;
  bool check_field_pictures = false;
  uint8_t field_colour = 0x70;
  int pick_column = 8;
  int pick_row = 1;
  screen::DisplayAttributes attributes;
  EditorState editor;
  ManualHook manual;

  // Sounds a tone of the given kind (1: the error tone, 897 Hz for 500 ms).
  std::function<void(int kind)> beep;
  // Shows one line of the consistency check on screen line 1 and waits up to
  // 3 seconds or for a key.
  std::function<void(std::string_view line)> show_check_line;

  void Beep(int kind) const {
    if (beep) beep(kind);
  }
};

// The field-unit start-up, run by every program after the screen layer's
// ScrInit: the tone and the consistency-check notice go to the keyboard and
// the screen (row 1, then a wait of up to 3 seconds or a key); the Pick
// Character dialog starts at column 8, row 1; the screen saver starts (delay
// 150, showing the time in clock format 2) as the keyboard's idle hook; and
// the parameter setup file is read (a bare name: the current directory).
void StartFieldUnit(FieldState& fields, screen::Screen& screen, screen::Keyboard& keyboard,
                    screen::ScreenSaver& saver,
                    const std::string& parameter_file = std::string(screen::kParameterFileName));

}  // namespace zr::fields
