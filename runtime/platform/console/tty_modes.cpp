/*
 * Computes what a caller needs to take over a terminal and give it back: line settings derived
 * from the saved ones, and a pair of strings that switch the modes on and off. Nothing is sent or
 * applied here. Strings from the terminfo entry come first, with fixed sequences where the screen,
 * margin or cursor ones are empty.
 */
#include "runtime/platform/console/tty_modes.h"

namespace zr::platform {
namespace {

// Meta sends escape (saved and restored) and bracketed paste; the mouse
// reports separately.
constexpr const char* kMetaOn = "\x1b[?1036s\x1b[?1036h";
constexpr const char* kMetaOff = "\x1b[?1036r";
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";

}  // namespace

struct termios RawMode(const struct termios& saved) {
  struct termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a field of several bits, so it is cleared before CS8 goes in.
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // With both at 0 a read returns at once, so a result of 0 bytes means no input yet.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool MouseReportsWanted(const std::string& term, bool in_screen, bool in_tmux) {
  if (in_screen) return false;
  return in_tmux || term.compare(0, 6, "screen") != 0;
}

ModeSequences TerminalModeSequences(const TerminalDescription& d, bool mouse) {
  const std::string alternate_on = d.smcup.empty() ? "\x1b[?1049h" : d.smcup;
  const std::string alternate_off = d.rmcup.empty() ? "\x1b[?1049l" : d.rmcup;
  // Automatic margins off, so that the bottom-right cell never scrolls; the
  // VT100 sequence where the entry does not name one.
  const std::string margins_off = d.rmam.empty() ? "\x1b[?7l" : d.rmam;
  const std::string margins_on = d.smam.empty() ? "\x1b[?7h" : d.smam;
  ModeSequences s;
  s.on = alternate_on + d.smkx + kMetaOn + (mouse ? kMouseOn : "") + kPasteOn + margins_off;
  s.off = "\x1b[0m";
  s.off += margins_on;
  s.off += d.cnorm.empty() ? "\x1b[?25h" : d.cnorm;
  if (d.cursor_shapes) s.off += "\x1b[0 q";
  s.off += kPasteOff;
  if (mouse) s.off += kMouseOff;
  s.off += kMetaOff;
  s.off += d.rmkx;
  // Clears before alternate_off, while the alternate screen is still the one showing.
  s.off += "\x1b[H\x1b[2J";
  s.off += alternate_off;
  return s;
}

}  // namespace zr::platform
