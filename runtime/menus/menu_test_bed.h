// The layers a menu test (or the loader's fuzz target) runs over: a virtual
// clock, a headless console, the screen, keyboard, cursor service and field
// state, and a field context over them. Support files are found by name in
// one directory (or not at all when none is given).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/editor.h"
#include "runtime/fields/field_state.h"
#include "runtime/foundation/cursor_service.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/locale.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::menus::testing {

class MenuTestBed {
 public:
  explicit MenuTestBed(std::string support_directory = "", int terminal_rows = 50)
      : clock_(platform::LocalTime{}),
        console_(&clock_, "", platform::HeadlessOptions{terminal_rows, false, ""}),
        screen_(console_, clock_, Environment(std::move(support_directory))),
        keyboard_(console_, clock_),
        cursor_(console_),
        fields_(platform::CountryInfo{}, clock_),
        context_{fields_, screen_, keyboard_, cursor_} {
    screen_.ScrInit(nullptr);
    keyboard_.KbdInit({});
  }
  MenuTestBed(const MenuTestBed&) = delete;
  MenuTestBed& operator=(const MenuTestBed&) = delete;

  platform::VirtualClock& clock() { return clock_; }
  platform::HeadlessConsole& console() { return console_; }
  screen::Screen& screen() { return screen_; }
  screen::Keyboard& keyboard() { return keyboard_; }
  const fields::FieldContext& context() const { return context_; }

 private:
  static screen::ScreenEnvironment Environment(std::string directory) {
    screen::ScreenEnvironment environment;
    environment.find_support_file = [directory](std::string_view name) -> std::string {
      if (directory.empty()) return "";
      const std::filesystem::path path = std::filesystem::path(directory) / name;
      std::error_code ec;
      return std::filesystem::exists(path, ec) ? path.string() : std::string();
    };
    return environment;
  }

  platform::VirtualClock clock_;
  platform::HeadlessConsole console_;
  screen::Screen screen_;
  screen::Keyboard keyboard_;
  foundation::CursorService cursor_;
  fields::FieldState fields_;
  fields::FieldContext context_;
};

}  // namespace zr::menus::testing
