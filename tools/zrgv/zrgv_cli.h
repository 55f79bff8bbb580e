// The zrgv command line: makes a shared global variable space for the
// programs to receive, shows what a program would receive, frees it.
//
//   zrgv new [--level N] [--operator NAME] [--company TEXT] [--system NAME]
//            [--zero-terminated]
//       makes a block (mode 0600) and prints its argument, "ZRGV" and 8
//       characters. --zero-terminated stores the signature and the texts in
//       the zero-terminated form (string form 0x43), as some makers do.
//   zrgv show ARG   finds the block of ARG exactly as a receiving program
//                   does (the same checks and conversion) and prints its
//                   fields, or says why it was not accepted
//   zrgv free ARG   removes the block of ARG
//   zrgv --help     prints the usage
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zr::tools {

// Runs zrgv with args (without the program name); returns the exit code:
// 0 done, 1 the block could not be made, found or freed, 2 bad usage.
int RunZrgv(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zr::tools
