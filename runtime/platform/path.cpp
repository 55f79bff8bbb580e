/*
 * Handles paths in two ways: as plain text, which is joined, split and made absolute without
 * touching the disk, and by asking the file system what lies there. The lookups build on both:
 * FindAlongPath turns names into full paths and hands each directory to FindInDirectory, which
 * tries the exact name and then ignores ASCII case. DirectoryPart and FileNamePart split at the
 * last separator, and their results put together give the path back.
 */
#include "runtime/platform/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "runtime/platform/file.h"

namespace zr::platform {
namespace {

// Bytes outside a to z pass unchanged whatever the locale, so "é" and "É" in UTF-8 stay different.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// unique_ptr does not call this for a null pointer, so a failed opendir needs no special care.
struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  // With no directory, name is returned as it is, leading separators included. Otherwise they are
  // dropped: "/a/" and "/b" give "/a/b".
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != kPathSeparator) out.push_back(kPathSeparator);
  while (!name.empty() && name.front() == kPathSeparator) name.remove_prefix(1);
  out.append(name);
  return out;
}

std::string DirectoryPart(std::string_view path) {
  const size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string_view::npos) return std::string();
  // Keeps the separator, so "/b" gives "/" and stays apart from "b", which gives "".
  return std::string(path.substr(0, slash + 1));
}

std::string FileNamePart(std::string_view path) {
  const size_t slash = path.rfind(kPathSeparator);
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

bool IsRootPath(std::string_view path) {
  if (path.empty()) return false;
  for (char c : path) {
    if (c != kPathSeparator) return false;
  }
  return true;
}

std::string FullPath(std::string_view path, std::string_view cwd) {
  // An empty path means cwd itself; if that is empty too, the next call gets "/" and the recursion
  // ends.
  if (path.empty()) return FullPath(cwd, "/");
  std::string whole;
  if (path.front() != kPathSeparator) {
    whole.assign(cwd);
    whole.push_back(kPathSeparator);
  }
  whole.append(path);
  const bool trailing = whole.back() == kPathSeparator;

  // Works on the text alone: ".." drops the part before it even if that is a link on disk.
  // "../x/./y/" from "/a/b" becomes "/a/x/y/", with the closing separator kept.
  std::vector<std::string_view> parts;
  std::string_view rest(whole);
  while (!rest.empty()) {
    const size_t slash = rest.find(kPathSeparator);
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so "/../x" gives "/x".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out.push_back(kPathSeparator);
    out.append(part);
  }
  if (out.empty() || trailing) out.push_back(kPathSeparator);
  return out;
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  while (true) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    // Only a buffer that is too small is worth another try. The size doubles from 256 up to 2 MiB;
    // if that fails as well, the root stands in.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a link to nothing exists here, while IsDirectory and
  // IsRegularFile, which use stat, say false for it.
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int SearchDirectory(const std::string& dir) {
  DirHandle handle(opendir(dir.empty() ? "." : dir.c_str()));
  if (!handle) return MapErrno(errno);
  // readdir returns null both at the end and on an error, and errno tells the two apart if it was
  // 0 before. "." and ".." count as entries where the system lists them.
  errno = 0;
  if (readdir(handle.get()) != nullptr) return 0;
  return errno == 0 ? 18 : MapErrno(errno);
}

// Takes the same steps as SearchDirectory but gives the error's text; a directory that yields no
// entry is no problem here and gives "".
std::string SearchDirectoryProblem(const std::string& dir) {
  DirHandle handle(opendir(dir.empty() ? "." : dir.c_str()));
  if (!handle) return ErrnoText(errno);
  errno = 0;
  if (readdir(handle.get()) == nullptr && errno != 0) return ErrnoText(errno);
  return std::string();
}

std::optional<std::string> FindInDirectory(const std::string& dir, std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::string exact = JoinPath(dir, name);
  if (IsRegularFile(exact)) return exact;
  DirHandle handle(opendir(dir.empty() ? "." : dir.c_str()));
  if (!handle) return std::nullopt;
  std::optional<std::string> best_name;
  while (const dirent* entry = readdir(handle.get())) {
    const std::string_view entry_name(entry->d_name);
    if (!SameIgnoringAsciiCase(entry_name, name)) continue;
    if (!IsRegularFile(JoinPath(dir, entry_name))) continue;
    // The lowest name in byte order wins, so the result does not depend on the order in which
    // readdir lists them: for "readme", "README" is taken before "Readme".
    if (!best_name || entry_name < *best_name) best_name = std::string(entry_name);
  }
  if (!best_name) return std::nullopt;
  return JoinPath(dir, *best_name);
}

std::optional<std::string> FindAlongPath(std::string_view name, const std::string& cwd,
                                         const std::vector<std::string>& dirs) {
  // A name with a separator says where to look, so dirs is not searched. One that ends in a
  // separator has an empty file name part and is not found.
  if (name.find(kPathSeparator) != std::string_view::npos) {
    const std::string full = FullPath(name, cwd);
    return FindInDirectory(DirectoryPart(full), FileNamePart(full));
  }
  if (auto hit = FindInDirectory(cwd, name)) return hit;
  for (const std::string& dir : dirs) {
    // Relative entries count from cwd, and the first directory with a match ends the search.
    if (auto hit = FindInDirectory(FullPath(dir, cwd), name)) return hit;
  }
  return std::nullopt;
}

std::string MakeTempDirectory(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = JoinPath(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", prefix);
  pattern += "XXXXXX";
  // mkdtemp writes the name it chose over the X's in pattern and makes the directory for the owner
  // alone.
  if (mkdtemp(pattern.data()) == nullptr) return std::string();
  return pattern;
}

std::vector<std::string> SplitPathList(std::string_view text, bool accept_semicolon) {
  std::vector<std::string> out;
  size_t start = 0;
  // Goes one past the end so that the last entry is closed like the others; end is tested first,
  // so text[i] is not read there. Empty entries are dropped: "a::b:" gives "a" and "b".
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    if (end || text[i] == ':' || (accept_semicolon && text[i] == ';')) {
      if (i > start) out.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace zr::platform
