// qx-passwd: the master password and the password file (see passwd_cli.h).
#include <iostream>

#include "apps/menu/passwd_cli.h"
#include "runtime/platform/path.h"
#include "runtime/platform/process.h"

int main(int argc, char** argv) {
  // The range starts at argv + 1 because RunPasswdCli takes its arguments without the program
  // name; what it returns becomes the exit status of the process.
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string program = zr::platform::ProgramPath(argv[0]);
  return zr::qx::RunPasswdCli(args, zr::platform::Environment::FromProcess(),
                              zr::platform::DirectoryPart(program), std::cin, std::cout,
                              std::cerr);
}
