// The names of every environment variable a program of the suite reads.
//
// This list is the suite's own record of its environment: the manual page
// of the catalogue's files and environment (man/keepsake.5.scd) describes
// each of these names and no others, and a test holds the two, and the
// names the sources look up, to the same list. A program that reads a new
// variable adds its name here and describes it on that page.
#pragma once

#include <string_view>

namespace zr::platform {

inline constexpr std::string_view kEnvironmentNames[] = {
    // Support files and settings.
    "ZRPATH", "PATH", "ZRSETTINGS", "XDG_CONFIG_HOME", "HOME",
    // The menu front end and its launcher.
    "ESPATH", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "QXSTN", "QX_LAUNCHER_MESSAGE", "QX_PROGRAM",
    "COMSPEC",
    // The record store.
    "ZRSHARED",
    // Printers.
    "ZRPRN", "ZRLPT1", "ZRLPT2", "ZRPRNCODE",
    // The terminal.
    "TERM", "NO_COLOR", "ZRBLINK", "ZRSOUND", "STY", "TMUX", "ZRIMAGES", "COLORTERM",
    // Country settings (through the locale).
    "LANG", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME",
    // Temporary files.
    "TMPDIR",
    // Scripted runs and tests.
    "ZR_CONSOLE", "ZR_KEYS", "ZR_SNAPSHOT", "ZR_CONSOLE_ROWS", "ZR_CLOCK", "ZR_DATE",
    "ZR_DISK_ROOM", "ZR_CRASH_AFTER_WRITES", "ZR_KILL_AT_STEP", "ZR_STEP_LOG",
};

}  // namespace zr::platform
