/*
 * Connects a FieldState to the screen, the keyboard and the screen saver; the hooks and the
 * saver's clock callback hold references, so the objects they refer to must stay alive as long as
 * either can be called.
 */
#include "runtime/fields/field_state.h"

#include "runtime/fields/picture.h"
#include "runtime/screen/text.h"

namespace zr::fields {

void StartFieldUnit(FieldState& fields, screen::Screen& screen, screen::Keyboard& keyboard,
                    screen::ScreenSaver& saver, const std::string& parameter_file) {
  fields.beep = [&keyboard](int kind) { keyboard.Beep(kind); };
  fields.show_check_line = [&screen, &keyboard](std::string_view line) {
    // One cell per character.
    screen.WinWrite(LiteralText(screen::StrPad(line.substr(0, screen::kColumns), screen::kColumns, true)),
                    0x07, 1, 1, nullptr);
    keyboard.PauseForKey(3.0);
  };
  fields.pick_column = 8;
  fields.pick_row = 1;
  saver.Start([&fields] { return fields.dates.ClockText(2); });
  screen::ReadParameterFile(parameter_file, &fields.attributes, screen, keyboard);
}

}  // namespace zr::fields
