// keepsake: the data-entry program of the catalogue.
#include "apps/keepsake/program/program.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  return zr::keepsake::RunKeepsake(argc, argv);
}
