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
// The master password goes into the settings file of the menu program,
// QX.SET, and the operators into the password file <SYSTEM>.PWD, both in
// the settings directory ($ZRSETTINGS, else ~/.config/keepsake; see
// runtime/platform/settings_dir.h), both mode 0600.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/platform/env.h"

namespace zr::qx {

// args without the program name.
int RunPasswdCli(const std::vector<std::string>& args, const platform::Environment& environment,
                 std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace zr::qx
