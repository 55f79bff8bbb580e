/*
 * Hands the arguments and the real standard streams to RunZrgv and passes its code through
 * FinishStandardOutput.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/zrgv/zrgv_cli.h"
#include "runtime/platform/standard_options.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  // RunZrgv expects the arguments without the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  return zr::platform::FinishStandardOutput("zrgv", zr::tools::RunZrgv(args, std::cout, std::cerr));
}
