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

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

inline constexpr int kUsageErrorExitCode = 2;

// When args hold --version or --help: writes the answer to out and returns
// the exit code (0, or 1 when out cannot be written). Otherwise nullopt.
std::optional<int> AnswerStandardOptions(std::string_view program_name, std::string_view usage,
                                         const std::vector<std::string>& args, std::ostream& out);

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
