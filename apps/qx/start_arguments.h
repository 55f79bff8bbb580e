// The menu program's command line: the menu file or data directory given
// as the first argument, and "-AE<menu number>" with the title of the item
// to highlight in the argument after it.
//
// First argument: none, one that begins with "-", one that holds "ZRGV"
// (any case), or one that begins with "/" and is a switch name (LCD, CS, K,
// NOIDLE in any case) that names no existing path, leaves the data path at
// the current directory and names no menu file. Otherwise it is expanded to
// a full path; an extension (after the last "." of the last part) is
// removed unless the whole names a directory; ".MEN" is appended. When that
// file exists it is the menu file and its directory the data path. When it
// does not, the path without ".MEN" is taken as the data directory when it
// is one; otherwise its last part is the menu file's name and the part
// before it the data path, or the current directory when that is no
// directory either. The data path has no closing "/" unless it is the root.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::qx {

inline constexpr std::string_view kMenuExtension = ".MEN";

struct StartArguments {
  std::string data_path;
  std::string menu_file;  // empty: none named
  int start_menu = 0;     // from -AE; 0: none
  std::string start_title;
  bool has_start_title = false;
};

// args without the program name; cwd absolute.
StartArguments ParseStartArguments(const std::vector<std::string>& args, const std::string& cwd);

// A directory path without its closing "/" (the root stays "/").
std::string WithoutClosingSlash(std::string path);

}  // namespace zr::qx
