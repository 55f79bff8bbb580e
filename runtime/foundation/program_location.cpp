/*
 * Splits a program's full path into directory, upper-cased name and extension, with ASCII case
 * rules that do not depend on the locale.
 */
#include "runtime/foundation/program_location.h"

#include "runtime/platform/path.h"

namespace zr::foundation {

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

ProgramLocation SplitProgramPath(std::string_view path) {
  ProgramLocation loc;
  loc.path = std::string(path);
  loc.directory = platform::DirectoryPart(path);
  const std::string file = platform::FileNamePart(path);
  const size_t dot = file.rfind('.');
  // A leading dot belongs to the name: ".hidden" stays whole, while "report-sheet.v2.exe" splits
  // at its last dot.
  if (dot == std::string::npos || dot == 0) {
    loc.name = AsciiUpper(file);
  } else {
    loc.name = AsciiUpper(std::string_view(file).substr(0, dot));
    loc.extension = file.substr(dot);
  }
  return loc;
}

}  // namespace zr::foundation
