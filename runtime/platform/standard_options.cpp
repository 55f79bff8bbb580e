#include "runtime/platform/standard_options.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "runtime/platform/file.h"
#include "runtime/platform/version.h"

namespace zr::platform {

namespace {

// "NAME: cannot write the standard output: REASON", REASON from the errno
// value of the failed write when it is still known.
void SayNotWritten(std::string_view program_name, int error, std::ostream& err) {
  err << program_name << ": cannot write the standard output: "
      << (error != 0 ? ErrnoText(error) : std::string("write error")) << '\n'
      << std::flush;
}

}  // namespace

std::optional<int> AnswerStandardOptions(std::string_view program_name, std::string_view usage,
                                         const std::vector<std::string>& args, std::ostream& out,
                                         std::ostream& err) {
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
    // The real standard output: its C stream is looked at too, and the
    // failure said once however often it is finished.
    if (&out == &std::cout) return FinishStandardOutput(program_name, 0, err);
    errno = 0;
    out.flush();
    if (out) return 0;
    SayNotWritten(program_name, errno, err);
    return 1;
  }
  return std::nullopt;
}

int FinishStandardOutput(std::string_view program_name, int exit_code, std::ostream& err) {
  errno = 0;
  std::cout.flush();
  const bool stream_failed = !std::cout;
  const int flushed = std::fflush(stdout);
  const int error = errno;
  if (!stream_failed && flushed == 0 && std::ferror(stdout) == 0) return exit_code;
  SayNotWritten(program_name, error, err);
  // What could not be written is dropped, so that a later finish (or the
  // end of the process) neither tries again nor says it twice.
  __fpurge(stdout);
  std::clearerr(stdout);
  std::cout.clear();
  return exit_code == 0 ? 1 : exit_code;
}

int UsageError(std::string_view program_name, std::string_view problem, std::ostream& err) {
  std::string line(program_name);
  line += ": ";
  // One line whatever the problem holds: control characters of an argument
  // are shown escaped, never sent to a terminal as they are.
  for (const char c : problem) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      line += "\\x";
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
