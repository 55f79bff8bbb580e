// What the terminfo entry of a terminal says, read once through ncurses.
#pragma once

#include <string>

#include "runtime/platform/console/key_decoder.h"

namespace zr::platform {

struct TerminalDescription {
  std::string name;     // the TERM it was read for
  int colours = 0;      // "colors"; 0 when the entry has none
  bool am = false;        // am
  bool xenl = false;  // xenl
  std::string smcup;      // smcup
  std::string rmcup;      // rmcup
  std::string smkx;            // smkx
  std::string rmkx;           // rmkx
  std::string rmam;          // rmam
  std::string smam;           // smam
  std::string civis;        // civis
  std::string cnorm;        // cnorm
  std::string cvvis;  // cvvis
  bool cursor_shapes = false;       // Ss (the ESC [ n SP q sequence)
  std::string bel;                 // bel
  KeyCapabilities keys;             // every key capability it defines
};

// Reads the entry for term (as the TERM variable names it). fd is the
// terminal, or -1 when there is none (tests). False with a message when the
// entry cannot be found.
bool ReadTerminalDescription(const std::string& term, int fd,
                             TerminalDescription* out, std::string* error);

}  // namespace zr::platform
