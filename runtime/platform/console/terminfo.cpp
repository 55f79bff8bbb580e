/*
 * Loads the terminfo entry of a terminal type through ncurses, copies the wanted capabilities into
 * a TerminalDescription and frees the entry again. ncurses keeps the current entry in the global
 * cur_term, which the tiget calls read, so every lookup has to come after setupterm and before the
 * old entry is put back. The caller's description is filled in only on success.
 */
#include "runtime/platform/console/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace zr::platform {
namespace {

std::string StringCap(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr gives null for an absent capability and -1 for a name that is not a string
  // capability; both become an empty string.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return value;
}

bool FlagCap(const char* name) { return tigetflag(name) > 0; }

}  // namespace

bool ReadTerminalDescription(const std::string& term, int fd,
                             TerminalDescription* out, std::string* error) {
  if (term.empty()) {
    *error = "TERM is not set";
    return false;
  }
  int status = 0;
  // setupterm writes to its fd only to ask the window size; with no
  // terminal, standard error serves.
  TERMINAL* previous = cur_term;
  if (setupterm(term.c_str(), fd >= 0 ? fd : STDERR_FILENO, &status) != OK) {
    *error = "the terminal type \"" + term + "\" is not known to terminfo";
    if (previous != nullptr) set_curterm(previous);
    return false;
  }
  TerminalDescription d;
  d.name = term;
  // tigetnum answers -1 or -2 when there is no number, hence the floor of 0.
  d.colours = std::max(0, tigetnum("colors"));
  d.am = FlagCap("am");
  d.xenl = FlagCap("xenl");
  d.smcup = StringCap("smcup");
  d.rmcup = StringCap("rmcup");
  d.smkx = StringCap("smkx");
  d.rmkx = StringCap("rmkx");
  d.rmam = StringCap("rmam");
  d.smam = StringCap("smam");
  d.civis = StringCap("civis");
  d.cnorm = StringCap("cnorm");
  d.cvvis = StringCap("cvvis");
  d.cursor_shapes = !StringCap("Ss").empty();
  d.bel = StringCap("bel");
  for (const std::string& name : KeyCapabilityNames()) {
    std::string value = StringCap(name.c_str());
    if (!value.empty()) d.keys.emplace_back(name, std::move(value));
  }
  TERMINAL* loaded = cur_term;
  if (previous != nullptr) {
    set_curterm(previous);
  } else {
    set_curterm(nullptr);
  }
  // Freed only after cur_term points elsewhere, so the global never refers to freed memory.
  del_curterm(loaded);
  *out = std::move(d);
  return true;
}

}  // namespace zr::platform
