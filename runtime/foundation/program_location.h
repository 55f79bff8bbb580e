// Where the running program's file lies, split into its parts.
#pragma once

#include <string>
#include <string_view>

namespace zr::foundation {

struct ProgramLocation {
  std::string path;       // full path of the program file
  std::string directory;  // up to and including the last "/"
  std::string name;       // file name without extension, upper-cased
  std::string extension;  // from the last "." of the file name ("" when none)
};

// Splits a full program path. A file name that begins with its only "."
// has no extension. Only ASCII letters are upper-cased.
ProgramLocation SplitProgramPath(std::string_view path);

// text with the ASCII letters upper-cased.
std::string AsciiUpper(std::string_view text);

}  // namespace zr::foundation
