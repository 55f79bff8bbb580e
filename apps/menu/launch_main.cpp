// qx-launch: the shared block of the menu launcher (see launch_cli.h).
#include <iostream>

#include "apps/menu/launch_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zr::qx::RunLaunchCli(args, zr::platform::Environment::FromProcess(), std::cout,
                              std::cerr);
}
