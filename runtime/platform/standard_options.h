// The options every program of the suite answers the same way, before it
// does anything else (before the terminal is opened, before any file):
//
//   --version  one line "NAME VERSION [(commit HASH)]" on the standard
//              output, exit code 0;
//   --help     the program's usage text on the standard output, exit code 0.
//
// Either counts wherever it stands among the arguments, up to a "--"
// argument (after which everything is an operand); the first one found
// wins. A usage error is one line on the standard error, exit code 2.
//
//   if (auto code = platform::AnswerStandardOptions("zrdump", kUsage, args, std::cout))
//     return *code;
//   ...
//   if (bad) return platform::UsageError("zrdump", "unknown option " + arg, std::cerr);
#pragma once

#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

inline constexpr int kUsageErrorExitCode = 2;

// When args hold --version or --help: writes the answer to out and returns
// the exit code (0, or 1 when out cannot be written, said on err as
// FinishStandardOutput says it; for std::cout through FinishStandardOutput
// itself). Otherwise nullopt.
std::optional<int> AnswerStandardOptions(std::string_view program_name, std::string_view usage,
                                         const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err = std::cerr);

// For every program that prints on the standard output, just before it
// ends: flushes the standard output (the C++ stream and the C stream under
// it) and looks whether all that was written arrived. When something did
// not (a full disk, /dev/full, a closed pipe), writes "NAME: cannot write
// the standard output: REASON" as one line to err and returns 1 in place
// of an exit code 0; another exit code is returned as it is. What could not
// be written is dropped then, so a second call says nothing more.
int FinishStandardOutput(std::string_view program_name, int exit_code, std::ostream& err = std::cerr);

// Writes "NAME: PROBLEM (NAME --help shows the usage)" as one line to err
// and returns kUsageErrorExitCode.
int UsageError(std::string_view program_name, std::string_view problem, std::ostream& err);

// A command-line program's name and usage text, written once for both
// answers:
//
//   constexpr platform::ProgramUsage kUsage{"keepsake-find", "usage: ..."};
//   if (auto code = kUsage.Answer({argv + 1, argv + argc}, std::cout)) return *code;
//   if (bad) return kUsage.Error("unknown option " + arg);
struct ProgramUsage {
  std::string_view program_name;
  std::string_view text;

  // AnswerStandardOptions with this program's name and text.
  std::optional<int> Answer(const std::vector<std::string>& args, std::ostream& out) const {
    return AnswerStandardOptions(program_name, text, args, out);
  }
  // UsageError for this program, on the standard error.
  int Error(std::string_view problem) const;
};

// Whether arg looks like a long option ("--x...", not "--" alone).
bool IsLongOption(std::string_view arg);

}  // namespace zr::platform
