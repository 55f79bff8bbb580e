// qx-passwd: sets the menu program's master password and adds operators to
// the password file. No password is built into the menu program: the master
// logon (operator CHIEF) is refused until one has been set here.
//
//   qx-passwd master                 the master password, read from the
//                                    standard input (one line)
//   qx-passwd add NAME LEVEL         an operator of level 0..9 in the
//                                    password file, password from the
//                                    standard input; an operator of that
//                                    name is replaced
//   options: --system NAME  the password file's system name (KEEPSAKE)
//
// The password is never taken from the command line (where other users
// could see it) and never printed. Passwords are kept scrambled, which is
// not encryption (see passwords.h): the files must be protected by their
// permissions; the password file is made readable by its owner only.
//
// The master password goes into the settings file of the menu program
// (QX.SET in the settings directory: $ZRSETTINGS, else this program's
// directory when writable, else ~/.config/keepsake); the password file lies
// in this program's directory, beside qx.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/platform/env.h"

namespace zr::qx {

// args without the program name; program_directory is where qx lives.
int RunPasswdCli(const std::vector<std::string>& args, const platform::Environment& environment,
                 const std::string& program_directory, std::istream& in, std::ostream& out,
                 std::ostream& err);

}  // namespace zr::qx
