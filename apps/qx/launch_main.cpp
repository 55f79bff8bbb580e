// qx-launch: the shared block of the menu launcher (see launch_cli.h).
#include <iostream>

#include "apps/qx/launch_cli.h"
#include "runtime/platform/standard_options.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  return zr::platform::FinishStandardOutput(
      "qx-launch",
      zr::qx::RunLaunchCli(args, zr::platform::Environment::FromProcess(), std::cout, std::cerr));
}
