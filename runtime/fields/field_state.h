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
//   - the hooks through which the layer reaches the screen and keyboard:
//     the tone (the keyboard layer's Beep) and the consistency-check notice.
//     Empty hooks do nothing, so the picture routines work without a screen.
//
// StartFieldUnit wires the state to the screen and keyboard layers, starts
// the screen saver and reads the parameter setup file.
#pragma once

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
