// salvo: the recovery program of the catalogue.
#include "apps/salvo/program.h"

int main(int argc, char** argv) { return zr::salvo::RunSalvo(argc, argv); }
