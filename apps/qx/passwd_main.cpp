// qx-passwd: the master password and the password file (see passwd_cli.h).
#include <iostream>

#include "apps/qx/passwd_cli.h"
#include "runtime/platform/standard_options.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  return zr::platform::FinishStandardOutput(
      "qx-passwd", zr::qx::RunPasswdCli(args, zr::platform::Environment::FromProcess(), std::cin,
                                        std::cout, std::cerr));
}
