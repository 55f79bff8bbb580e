/*
 * Checks the mode functions as pure computations, so no terminal is needed. Mouse reporting is
 * tested over a table of environments, the on and off strings by searching them for each mode, and
 * raw mode by starting from flags it has to change.
 */
#include "runtime/platform/console/tty_modes.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

// Inside GNU screen a lone Esc only arrives with the next key once mouse
// reports are on, so they stay off there (STY set, or TERM=screen* outside
// tmux); tmux with TERM=screen keeps them.
TEST(TtyModes, MouseReportsStayOffInsideGnuScreen) {
  // The flags are in the order STY, TMUX, expected answer. The xterm-256color row with STY set
  // shows that STY alone decides, whatever TERM says.
  struct Case {
    const char* term;
    bool sty, tmux, wanted;
  } cases[] = {
      {"xterm-256color", false, false, true}, {"tmux-256color", false, true, true},
      {"screen-256color", false, true, true}, {"screen", false, false, false},
      {"screen.xterm-256color", false, false, false}, {"xterm-256color", true, false, false},
      {"linux", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.sty ? " STY" : "") + (c.tmux ? " TMUX" : ""));
    EXPECT_EQ(MouseReportsWanted(c.term, c.sty, c.tmux), c.wanted);
  }
}

TEST(TtyModes, EveryModeSwitchedOnIsSwitchedOffAgain) {
  // The screen capabilities stay empty, so the checks for 1049 see the built-in fallback, while
  // the keypad markers show that strings of the entry are passed through.
  TerminalDescription d;
  d.smkx = "<smkx>";
  d.rmkx = "<rmkx>";
  for (const bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "mouse" : "no mouse");
    const ModeSequences s = TerminalModeSequences(d, mouse);
    EXPECT_NE(s.on.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(s.off.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(s.on.find("<smkx>"), std::string::npos);
    EXPECT_NE(s.off.find("<rmkx>"), std::string::npos);
    for (const char* mode : {"1000", "1002", "1006"}) {
      const std::string on = std::string("\x1b[?") + mode + "h";
      const std::string off = std::string("\x1b[?") + mode + "l";
      // Comparing with mouse tests both directions: the mode must be there when wanted and absent
      // when not.
      EXPECT_EQ(s.on.find(on) != std::string::npos, mouse) << mode;
      EXPECT_EQ(s.off.find(off) != std::string::npos, mouse) << mode;
    }
    EXPECT_NE(s.on.find("\x1b[?2004h"), std::string::npos);
    EXPECT_NE(s.off.find("\x1b[?2004l"), std::string::npos);
    EXPECT_NE(s.on.find("\x1b[?1036h"), std::string::npos);
    // Mode 1036 ends in r, which restores the saved state, where the other modes are reset with l.
    EXPECT_NE(s.off.find("\x1b[?1036r"), std::string::npos);
  }
}

TEST(TtyModes, RawModeTurnsOffEchoSignalsFlowControlAndTranslation) {
  // The flags to be cleared start out set, since clearing a zeroed struct would prove nothing.
  struct termios cooked {};
  cooked.c_iflag = ICRNL | IXON | BRKINT;
  cooked.c_oflag = OPOST;
  cooked.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
  cooked.c_cflag = CS7 | PARENB;
  const struct termios raw = RawMode(cooked);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // Compares the whole size field, so bits left over from CS7 would show.
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cflag & PARENB, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
}

}  // namespace
}  // namespace zr::platform
