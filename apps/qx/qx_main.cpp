// qx: the menu front end of the catalogue, started by the launcher startqx.
#include "apps/qx/program.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  return zr::qx::RunQx(argc, argv);
}
