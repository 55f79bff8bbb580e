// salvo: the recovery program of the catalogue.
#include "apps/salvo/program.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  return zr::salvo::RunSalvo(argc, argv);
}
