/*
 * Answers --version and --help from the argument list and formats usage errors. The caller passes
 * in the streams and gets back an exit code, or nullopt to carry on; ProgramUsage::Error ties the
 * error path to std::cerr.
 */
#include "runtime/platform/standard_options.h"

#include <iostream>

#include "runtime/platform/version.h"

namespace zr::platform {

std::optional<int> AnswerStandardOptions(std::string_view program_name, std::string_view usage,
                                         const std::vector<std::string>& args, std::ostream& out) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--version") {
      out << VersionLine(program_name) << '\n';
    } else if (arg == "--help") {
      out << usage;
      if (!usage.empty() && usage.back() != '\n') out << '\n';
    } else {
      continue;
    }
    // Buffered output may fail only when flushed, so the flush must come before the stream's state
    // decides between 0 and 1.
    out.flush();
    return out ? 0 : 1;
  }
  return std::nullopt;
}

int UsageError(std::string_view program_name, std::string_view problem, std::ostream& err) {
  // The message is built whole and then inserted into err once.
  std::string line(program_name);
  line += ": ";
  // One line whatever the problem holds: control characters of an argument
  // are shown escaped, never sent to a terminal as they are.
  for (const char c : problem) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      line += "\\x";
      // High half first: byte 0x1b gives 1, then b, shown as \x1b.
      line += kHex[byte >> 4];
      line += kHex[byte & 0xf];
    } else {
      line += c;
    }
  }
  line += " (";
  line += program_name;
  line += " --help shows the usage)\n";
  err << line << std::flush;
  return kUsageErrorExitCode;
}

int ProgramUsage::Error(std::string_view problem) const {
  return UsageError(program_name, problem, std::cerr);
}

bool IsLongOption(std::string_view arg) { return arg.size() > 2 && arg.substr(0, 2) == "--"; }

}  // namespace zr::platform
