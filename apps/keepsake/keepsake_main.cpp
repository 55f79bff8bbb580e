// keepsake: the data-entry program of the catalogue.
#include "apps/keepsake/program/program.h"

int main(int argc, char** argv) { return zr::keepsake::RunKeepsake(argc, argv); }
