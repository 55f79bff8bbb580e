// zrdump: shows a data or index file of the record store, or checks data
// files and their indexes (zrdump --help says how).
#include <iostream>
#include <string>
#include <vector>

#include "runtime/store/check.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zr::store::ZrdumpMain(args, std::cout, std::cerr);
}
