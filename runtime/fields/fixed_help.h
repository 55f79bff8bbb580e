// The three help windows whose texts are built into the library: the help
// of the Pick Character dialog, the list of the online manual's commands and
// the help of the Choose box. Each routine creates its window (closed) with
// the text written in the fill attribute, or gives null when it cannot be
// created; the caller shows it with ContextHelp (dialogs.h) and disposes it
// with WinDispose.
#pragma once

#include <array>
#include <string_view>

#include "runtime/screen/window.h"

namespace zr::fields {

screen::Window* PickCharHelp(screen::Screen& screen);
screen::Window* ManualCommandsHelp(screen::Screen& screen);
screen::Window* ChooseHelp(screen::Screen& screen);

// The texts, one line per window row, each exactly as wide as its window
// (code page 437).
extern const std::array<std::string_view, 4> kPickCharHelpLines;
extern const std::array<std::string_view, 11> kManualCommandsLines;
extern const std::array<std::string_view, 6> kChooseHelpLines;

}  // namespace zr::fields
