// Where the programs keep their settings records.
//
// A running program's file cannot be rewritten on Linux, so each program's
// settings records live in a file of their own, <PROGRAM NAME>.SET, in the
// settings directory: $ZRSETTINGS when set (and not empty), else the program
// directory when this process may write there, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/keepsake/.
#pragma once

#include <string>
#include <string_view>

#include "runtime/platform/env.h"

namespace zr::platform {

// The settings directory, ending in "/".
std::string SettingsDirectory(const Environment& environment, const std::string& program_directory);

// The per-user work directory, ending in "/": $ESPATH when set (a
// separator added), else ${XDG_RUNTIME_DIR}/keepsake/, else
// ${XDG_STATE_HOME:-$HOME/.local/state}/keepsake/. It is not made here:
// EnsureDirectory makes it with mode 0700.
std::string WorkDirectory(const Environment& environment);

// True when this process may create and change files in dir.
bool IsWritableDirectory(const std::string& dir);

// Creates dir and its missing parents (mode 0700 for the ones it creates,
// since settings may hold a scrambled password). True when dir is a
// directory afterwards.
bool EnsureDirectory(const std::string& dir);

}  // namespace zr::platform
