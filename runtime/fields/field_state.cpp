#include "runtime/fields/field_state.h"

#include "runtime/screen/text.h"

namespace zr::fields {

void StartFieldUnit(FieldState& fields, screen::Screen& screen, screen::Keyboard& keyboard,
                    screen::ScreenSaver& saver, const std::string& parameter_file) {
  fields.beep = [&keyboard](int kind) { keyboard.Beep(kind); };
  fields.show_check_line = [&screen, &keyboard](std::string_view line) {
    // One cell per character: each 255 written as the code "255 1 1 255".
    std::string coded;
    for (char c : screen::StrPad(line.substr(0, screen::kColumns), screen::kColumns, true)) {
      if (static_cast<uint8_t>(c) == 255) {
        coded += "\xFF\x01\x01\xFF";
      } else {
        coded.push_back(c);
      }
    }
    screen.WinWrite(coded, 0x07, 1, 1, nullptr);
    keyboard.PauseForKey(3.0);
  };
  fields.pick_column = 8;
  fields.pick_row = 1;
  saver.Start([&fields] { return fields.dates.ClockText(2); });
  screen::ReadParameterFile(parameter_file, &fields.attributes, screen, keyboard);
}

}  // namespace zr::fields
