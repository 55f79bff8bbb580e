// zrc: compiles the text sources of the support files (screens, help
// windows, menus, the manual, printer definitions) and turns such files back
// into sources.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/platform/file.h"
#include "runtime/platform/output_file.h"
#include "runtime/platform/standard_options.h"
#include "tools/zrc/compiler.h"
#include "runtime/platform/signals.h"

namespace {

using zr::zrc::ResourceKind;

bool ReadFile(const std::string& name, std::string* contents) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  contents->assign(std::istreambuf_iterator<char>(in),
                   std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes OUTPUT through the shared output-file helper: a regular file is
// written under a work name and renamed into place, so that it is either
// the complete new file or untouched; a device, a pipe or /dev/stdout is
// written into directly, never replaced.
bool WriteFileAtomically(const std::string& name,
                         const std::vector<uint8_t>& bytes,
                         std::string* error) {
  zr::platform::OutputFile out;
  int rc = out.Open(name);
  if (rc == 0) rc = out.Write(bytes.data(), bytes.size());
  if (rc == 0) rc = out.Commit();
  if (rc != 0) {
    *error = "cannot write " + name + ": " +
             (out.errno_value() != 0 ? zr::platform::ErrnoText(out.errno_value())
                                     : std::string("write failed"));
    out.Abandon();
    return false;
  }
  return true;
}

int Usage(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.size() > 1 && arg[0] == '-' && arg != "-o" && arg != "--decompile" &&
        arg != "--kind") {
      return zr::platform::UsageError("zrc", "unknown option " + arg, std::cerr);
    }
  }
  return zr::platform::UsageError("zrc", "use SOURCE -o OUTPUT or --decompile FILE [--kind KIND]",
                                  std::cerr);
}

int CompileCommand(const std::string& source_name,
                   const std::string& output_name) {
  std::string source;
  if (!ReadFile(source_name, &source)) {
    std::cerr << source_name << ": cannot read the file\n";
    return 1;
  }
  std::vector<uint8_t> bytes;
  ResourceKind kind;
  zr::zrc::CompileError error;
  if (!zr::zrc::Compile(source, &bytes, &kind, &error)) {
    std::cerr << source_name;
    if (error.line > 0) std::cerr << ":" << error.line;
    std::cerr << ": " << error.message << "\n";
    return 1;
  }
  std::string message;
  if (!WriteFileAtomically(output_name, bytes, &message)) {
    std::cerr << output_name << ": " << message << "\n";
    return 1;
  }
  return 0;
}

int DecompileCommand(const std::string& name, const std::string& kind_name) {
  std::optional<ResourceKind> kind = kind_name.empty()
                                         ? zr::zrc::KindFromFileName(name)
                                         : zr::zrc::KindFromName(kind_name);
  if (!kind) {
    std::cerr << name
              << ": the kind of file is not known from its name; give "
                 "--kind screen|menu|manual|printer\n";
    return 2;
  }
  std::string contents;
  if (!ReadFile(name, &contents)) {
    std::cerr << name << ": cannot read the file\n";
    return 1;
  }
  const std::vector<uint8_t> bytes(contents.begin(), contents.end());
  std::string source;
  std::string message;
  if (!zr::zrc::Decompile(bytes, *kind, &source, &message)) {
    std::cerr << name << ": " << message << "\n";
    return 1;
  }
  std::cout << source;
  // Say so when the source does not give the same bytes again (a file made
  // by another tool may use a layout the compiler does not write).
  std::vector<uint8_t> again;
  ResourceKind again_kind;
  zr::zrc::CompileError error;
  if (!zr::zrc::Compile(source, &again, &again_kind, &error) ||
      again != bytes) {
    std::cerr << name
              << ": note: this source compiles to different bytes than the "
                 "file holds\n";
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (auto code =
          zr::platform::AnswerStandardOptions("zrc", zr::zrc::HelpText(), args, std::cout)) {
    return *code;
  }
  if (args.size() == 1 && args[0] == "-h") {
    std::cout << zr::zrc::HelpText();
    return 0;
  }
  if (!args.empty() && args[0] == "--decompile") {
    if (args.size() == 2) return DecompileCommand(args[1], "");
    if (args.size() == 4 && args[2] == "--kind") {
      return DecompileCommand(args[1], args[3]);
    }
    return Usage(args);
  }
  if (args.size() == 3 && args[1] == "-o") {
    return CompileCommand(args[0], args[2]);
  }
  if (args.size() == 3 && args[0] == "-o") {
    return CompileCommand(args[2], args[1]);
  }
  return Usage(args);
}

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  return zr::platform::FinishStandardOutput("zrc", Run({argv + 1, argv + argc}));
}
