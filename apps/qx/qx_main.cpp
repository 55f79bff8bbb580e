// qx: the menu front end of the catalogue, started by the launcher startqx.
#include "apps/qx/program.h"

int main(int argc, char** argv) { return zr::qx::RunQx(argc, argv); }
