// Path helpers: joining, splitting, full-path expansion and the directory
// tests the start-up and the support-file look-up need.
//
// Paths use "/" as separator and have no drive letters; the root is "/".
// Paths are never cut and never change case: only the texts a program tests
// for switches are upper-cased, and those are copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::platform {

inline constexpr char kPathSeparator = '/';

// dir and name with exactly one separator between them ("" dir gives name).
std::string JoinPath(std::string_view dir, std::string_view name);

// Everything up to and including the last separator ("" when there is none):
// "/data/" for "/data/KEEPSK1.DAT" and for "/data/".
std::string DirectoryPart(std::string_view path);
// Everything after the last separator ("" when the path ends in one).
std::string FileNamePart(std::string_view path);

// True for "/" (and any run of separators alone).
bool IsRootPath(std::string_view path);

// path made absolute against cwd (itself absolute) and tidied without asking
// the file system: repeated separators become one, "." parts go, ".." parts
// take away the part before them (never above the root). The last part need
// not exist. A trailing separator is kept; "" gives cwd.
std::string FullPath(std::string_view path, std::string_view cwd);

// The process's current directory ("/" when it cannot be read).
std::string CurrentDirectory();

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// Searches dir for its entries, as a directory search with the pattern
// "*.*" would: 0 when the directory can be read and has entries (every
// directory has "." and ".."), 18 (no more files) when it has none, and the
// system's error code for the failure otherwise (MapErrno of file.h: 2 not
// found, 3 not a directory, 5 access denied, ...). An empty dir means the
// current directory.
int SearchDirectory(const std::string& dir);
// Why dir cannot be searched, in the system's words ("No such file or
// directory"); empty when it can.
std::string SearchDirectoryProblem(const std::string& dir);

// Looks for the file name in dir: the exact name first, then a name that
// differs only in the case of ASCII letters (the first in byte order when
// several do). Only regular files count. Returns the path found.
std::optional<std::string> FindInDirectory(const std::string& dir, std::string_view name);

// Looks for a support file: first in cwd, then in each directory of dirs
// from left to right, with the FindInDirectory rule in each; the first hit
// wins. A name with a directory part is looked up in that directory only
// (relative to cwd when it is relative).
std::optional<std::string> FindAlongPath(std::string_view name, const std::string& cwd,
                                         const std::vector<std::string>& dirs);

// Makes a new, empty directory with a unique name beginning with prefix in
// the temporary directory ($TMPDIR, else /tmp); "" when it cannot.
std::string MakeTempDirectory(std::string_view prefix);

// Splits a list of directories at ':' (and also at ';' when
// accept_semicolon); empty entries are dropped.
std::vector<std::string> SplitPathList(std::string_view text, bool accept_semicolon);

}  // namespace zr::platform
