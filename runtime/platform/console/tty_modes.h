// The terminal's modes while a program has it: raw mode for the line
// discipline, and the control sequences that switch the screen and the
// input modes on and off again.
//
// Raw mode: no echo, no signals from keys (Ctrl-C, Ctrl-Z and Ctrl-\ arrive
// as keys), no flow control, no CR translation, 8-bit characters, reads
// that never block. The sequences switch to the alternate screen, turn on
// the keypad keys, Alt as Esc prefix (ESC [?1036h, saved and restored),
// mouse reports (1000, 1002 and the SGR form 1006) where they are wanted,
// and bracketed paste, and turn off the automatic margins; the leaving
// sequence undoes every one of them and clears the alternate screen.
#pragma once

#include <termios.h>

#include <string>

#include "runtime/platform/console/terminfo.h"

namespace zr::platform {

// The line settings of raw mode, made from the settings found.
struct termios RawMode(const struct termios& saved);

// Whether to ask the terminal for mouse reports. Not inside GNU screen
// (it sets STY; or TERM is screen* outside tmux): with mouse reports on,
// screen holds a lone Esc back until the next key arrives and sends the
// two glued together, so Esc would never work there.
bool MouseReportsWanted(const std::string& term, bool in_screen, bool in_tmux);

struct ModeSequences {
  std::string on;   // what the program sends when it takes the terminal
  std::string off;  // what gives the terminal back as it was
};

ModeSequences TerminalModeSequences(const TerminalDescription& description, bool mouse);

}  // namespace zr::platform
