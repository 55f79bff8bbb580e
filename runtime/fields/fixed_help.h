// The three help windows whose texts are built into the library: the help
// of the Pick Character dialog, the list of the online manual's commands and
// the help of the Choose box. Each routine creates its window (closed) with
// the text written in the fill attribute, held by the handle it gives (empty
// when the window cannot be created); the caller shows it with ContextHelp
// (dialogs.h), and the window goes with the handle.
#pragma once

#include <array>
#include <string_view>

#include "runtime/screen/window.h"

namespace zr::fields {

screen::WindowHandle PickCharHelp(screen::Screen& screen);
screen::WindowHandle ManualCommandsHelp(screen::Screen& screen);
screen::WindowHandle ChooseHelp(screen::Screen& screen);

// The texts, one line per window row, each exactly as wide as its window
// (code page 437).
extern const std::array<std::string_view, 4> kPickCharHelpLines;
extern const std::array<std::string_view, 11> kManualCommandsLines;
extern const std::array<std::string_view, 6> kChooseHelpLines;

}  // namespace zr::fields
