// Where the programs keep their settings and the menu front end its work
// files, and how files that must stay private are written.
//
// Settings directory: each program's settings records live in a file of
// their own, <PROGRAM NAME>.SET, in $ZRSETTINGS when set (and not empty),
// else in ${XDG_CONFIG_HOME:-$HOME/.config}/keepsake/. Never the program
// directory: deleting a build tree or upgrading a package must not lose
// settings or passwords. The password file of the menu program lies there
// too.
//
// Work directory: the files the menu program and its launcher hand each
// other (chain file, loop batch, launch request) live in $ESPATH when set
// (a closing "/" is added when missing), else ${XDG_RUNTIME_DIR}/keepsake/,
// else ${XDG_STATE_HOME:-$HOME/.local/state}/keepsake/, so that an
// installation the user cannot write to works.
//
// Directories made here are made with mode 0700. Private files (settings,
// passwords, work files) are written with mode 0600 through a fresh name
// created with O_CREAT|O_EXCL|O_NOFOLLOW and renamed into place, so that a
// planted symlink is never followed and no half-written file is ever seen
// under the real name.
#pragma once

#include <string>
#include <string_view>

#include "runtime/platform/env.h"

namespace zr::platform {

// The settings directory, ending in "/".
std::string SettingsDirectory(const Environment& environment);

// The work directory of the menu front end and its launcher, ending in "/".
std::string WorkDirectory(const Environment& environment);

// Creates dir and its missing parents (mode 0700 for the ones it creates).
// True when dir is a directory afterwards.
bool EnsureDirectory(const std::string& dir);

// Writes bytes as the whole file at path, mode 0600, replacing what was
// there (a symlink at path is replaced, never followed). The directory must
// exist. The system's error number (0 when written): nothing is left under
// a temporary name on failure.
int WritePrivateFile(const std::string& path, std::string_view bytes);

// Takes group and other permissions away from the regular file at path
// (a symlink is not followed). False when the file cannot be had.
bool MakePrivate(const std::string& path);

// Reads the whole file at path when it is a regular file (not a symlink)
// owned by this user and neither readable nor writable by group or others;
// false otherwise (also when it is missing).
bool ReadPrivateFile(const std::string& path, std::string* bytes);

}  // namespace zr::platform
