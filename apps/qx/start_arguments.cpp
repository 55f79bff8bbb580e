/*
 * Works out from the argument list which data path, menu file and highlighted item to start with.
 * The first argument alone settles path and file, provided IsSwitch lets it through; a second pass
 * over the whole list then looks for -AE. The file system is asked along the way, so the same
 * arguments can give different results as files come and go.
 */
#include "apps/qx/start_arguments.h"

#include <algorithm>
#include <cctype>

#include "apps/qx/launch_request.h"
#include "runtime/platform/path.h"

namespace zr::qx {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsSwitch(const std::string& arg) {
  if (arg.empty()) return true;
  if (arg[0] == '-') return true;
  const std::string upper = Upper(arg);
  if (upper.find("ZRGV") != std::string::npos) return true;
  if (arg[0] == '/') {
    const std::string name = upper.substr(1);
    // The path test uses the argument as typed: "/k" stays a switch even if "/K" exists.
    const bool known = name == "LCD" || name == "CS" || name == "K" || name == "NOIDLE";
    return known && !platform::PathExists(arg);
  }
  return false;
}

}  // namespace

std::string WithoutClosingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

StartArguments ParseStartArguments(const std::vector<std::string>& args, const std::string& cwd) {
  StartArguments out;
  out.data_path = WithoutClosingSlash(cwd);
  if (!args.empty() && !IsSwitch(args[0])) {
    const std::string full = platform::FullPath(args[0], cwd);
    std::string stem = WithoutClosingSlash(full);
    if (!platform::IsDirectory(stem)) {
      const std::string name = platform::FileNamePart(stem);
      const size_t dot = name.rfind('.');
      // "MAIN.XYZ" has 8 characters with the dot at 4, so 4 are cut; a leading dot is no
      // extension, and ".abc" stays whole.
      if (dot != std::string::npos && dot > 0) stem.resize(stem.size() - (name.size() - dot));
    }
    const std::string candidate = stem + std::string(kMenuExtension);
    if (platform::IsRegularFile(candidate)) {
      out.data_path = WithoutClosingSlash(platform::DirectoryPart(candidate));
      out.menu_file = candidate;
    } else if (platform::IsDirectory(stem)) {
      out.data_path = stem;
    } else {
      const std::string parent = WithoutClosingSlash(platform::DirectoryPart(stem));
      const std::string name = platform::FileNamePart(stem);
      // Without an existing parent the data path keeps the current directory set at the top.
      if (!parent.empty() && platform::IsDirectory(parent)) out.data_path = parent;
      if (!name.empty()) {
        out.menu_file = platform::JoinPath(out.data_path, name + std::string(kMenuExtension));
      }
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (Upper(args[i]).rfind("-AE", 0) != 0) continue;
    int number = 0;
    for (char c : args[i].substr(3)) {
      if (c < '0' || c > '9') break;
      // Capping after each digit keeps the next product near 1000000, so a long digit string
      // cannot overflow int.
      number = std::min(number * 10 + (c - '0'), 100000);
    }
    // A later -AE overwrites number and title of an earlier one.
    out.start_menu = number;
    out.has_start_title = i + 1 < args.size();
    out.start_title = out.has_start_title ? DecodeTitle(args[i + 1]) : std::string();
  }
  return out;
}

}  // namespace zr::qx
