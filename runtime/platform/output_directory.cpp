#include "runtime/platform/output_directory.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/platform/file.h"
#include "runtime/platform/kill_point.h"
#include "runtime/platform/path.h"

namespace zr::platform {

namespace {

// The marker file of a staging folder and the text it holds: a folder is
// taken for a leftover of this program only with both.
constexpr const char* kMarkerName = "marker";
constexpr std::string_view kMarkerText =
    "staging folder of a keepsake output; removed by the next run\n";
// The new output inside the staging folder.
constexpr const char* kSiteName = "site";
// Where the earlier output goes when the file system cannot exchange names.
constexpr const char* kEarlierName = "earlier";
// Up to this many files and folders are committed to the disk one by one.
constexpr int64_t kFewFiles = 256;
// Room left for ".staging-XXXXXX" in a name of at most 255 bytes.
constexpr size_t kNameRoom = 200;

int OpenDirectoryAt(int dir_fd, const char* name) {
  int fd;
  do {
    fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The names in the open folder dir_fd ("." and ".." left out); false when
// it cannot be read.
bool Entries(int dir_fd, std::vector<std::pair<std::string, unsigned char>>* names) {
  names->clear();
  const int fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    ::close(fd);
    return false;
  }
  ::rewinddir(d);
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names->emplace_back(e->d_name, e->d_type);
  }
  ::closedir(d);
  return true;
}

// Removes name in dir_fd and, for a folder, everything in it, never through
// a link and never on another file system than dev. True when all of it is
// gone.
bool RemoveTree(int dir_fd, const std::string& name, dev_t dev, unsigned char type = DT_UNKNOWN) {
  if (type != DT_DIR) {
    bool folder = false;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
      folder = S_ISDIR(st.st_mode);
    }
    if (!folder) {
      KillPoint("output folder: earlier file removed");
      return ::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT;
    }
  }
  const int fd = OpenDirectoryAt(dir_fd, name.c_str());
  if (fd < 0) return errno == ENOENT;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_dev != dev) {
    ::close(fd);
    return false;
  }
  std::vector<std::pair<std::string, unsigned char>> names;
  bool all = Entries(fd, &names);
  for (const auto& [child, child_type] : names) all = RemoveTree(fd, child, dev, child_type) && all;
  ::close(fd);
  if (!all) return false;
  return ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Removes a staging folder: what it holds first, its marker last, so that
// a removal cut short leaves a folder that the next run still knows.
bool RemoveStagingFolder(int parent_fd, const std::string& name, dev_t dev) {
  const int dir = OpenDirectoryAt(parent_fd, name.c_str());
  if (dir < 0) return errno == ENOENT;
  const bool inside = RemoveTree(dir, kSiteName, dev) && RemoveTree(dir, kEarlierName, dev);
  ::close(dir);
  return inside && RemoveTree(parent_fd, name, dev);
}

// Commits every file and folder under the open folder dir_fd, and the
// folder itself, to the disk (fsync each, never through a link).
bool SyncTree(int dir_fd) {
  std::vector<std::pair<std::string, unsigned char>> names;
  if (!Entries(dir_fd, &names)) return false;
  bool ok = true;
  for (const auto& [name, type] : names) {
    int fd;
    do {
      fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      ok = false;
    } else if (S_ISDIR(st.st_mode)) {
      ok = SyncTree(fd) && ok;
    } else if (::fsync(fd) != 0) {
      ok = false;
    }
    ::close(fd);
    if (!ok) return false;
  }
  return ::fsync(dir_fd) == 0;
}

// Locks the whole open file for writing without waiting; false when
// another open file holds a lock on it.
bool LockWhole(int fd) {
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  fl.l_pid = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

int WriteAll(File& file, std::string_view bytes, int64_t offset) {
  if (bytes.empty()) return 0;
  if (file.WriteAt(offset, bytes.data(), bytes.size()) != 0) {
    return file.last_errno() != 0 ? file.last_errno() : EIO;
  }
  return 0;
}

// The folder part and the name of a relative path ("" folder: the top).
std::pair<std::string, std::string> Split(const std::string& relative) {
  const size_t slash = relative.rfind('/');
  if (slash == std::string::npos) return {"", relative};
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace

OutputDirectory::OutputDirectory(OutputDirectoryRule rule) : rule_(std::move(rule)) {}

OutputDirectory::~OutputDirectory() { Abandon(); }

void OutputDirectory::CloseAll() {
  for (int* fd : {&site_fd_, &staging_fd_, &marker_fd_, &parent_fd_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void OutputDirectory::Abandon() {
  if (!staging_name_.empty() && parent_fd_ >= 0 && !keep_staging_) {
    RemoveStagingFolder(parent_fd_, staging_name_, device_);
    ::fsync(parent_fd_);
  }
  staging_name_.clear();
  staging_path_.clear();
  CloseAll();
}

int OutputDirectory::CheckEarlier(int dir_fd) {
  foreign_entry_.clear();
  std::vector<std::pair<std::string, unsigned char>> names;
  if (!Entries(dir_fd, &names)) return errno != 0 ? errno : EIO;
  if (names.empty()) return 0;
  struct stat st;
  if (rule_.marker.empty() ||
      ::fstatat(dir_fd, rule_.marker.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode)) {
    return ENOTEMPTY;
  }
  for (const auto& [name, type] : names) {
    if (!rule_.own_entry || !rule_.own_entry(name)) {
      foreign_entry_ = name;
      return ENOTEMPTY;
    }
  }
  return 0;
}

void OutputDirectory::RemoveLeftovers() {
  const std::string prefix = "." + name_.substr(0, kNameRoom) + ".staging-";
  std::vector<std::pair<std::string, unsigned char>> names;
  if (!Entries(parent_fd_, &names)) return;
  for (const auto& [name, type] : names) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st;
    if (::fstatat(parent_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || st.st_dev != device_) {
      continue;
    }
    const int dir = OpenDirectoryAt(parent_fd_, name.c_str());
    if (dir < 0) continue;
    const int marker = ::openat(dir, kMarkerName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (marker < 0) {
      // Made and then left before its marker was: removed only while empty.
      if (errno == ENOENT && ::unlinkat(parent_fd_, name.c_str(), AT_REMOVEDIR) == 0) {
        ++removed_leftovers_;
      }
      ::close(dir);
      continue;
    }
    char text[128];
    struct stat mst;
    const ssize_t n = ::fstat(marker, &mst) == 0 && S_ISREG(mst.st_mode)
                          ? ::pread(marker, text, sizeof text, 0)
                          : -1;
    // The marker is locked while its run goes on; a run that ended let go.
    if (n == static_cast<ssize_t>(kMarkerText.size()) &&
        std::string_view(text, static_cast<size_t>(n)) == kMarkerText && LockWhole(marker)) {
      if (RemoveStagingFolder(parent_fd_, name, device_)) ++removed_leftovers_;
    }
    ::close(marker);
    ::close(dir);
  }
  ::fsync(parent_fd_);
}

int OutputDirectory::Open(const std::string& path) {
  Abandon();
  destination_.clear();
  foreign_entry_.clear();
  removed_leftovers_ = 0;
  removed_earlier_ = true;
  keep_staging_ = false;
  made_ = 0;
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  if (p.empty()) return ENOENT;
  if (IsRootPath(p)) return EBUSY;
  char resolved[PATH_MAX];
  struct stat st;
  bool exists = false;
  if (::lstat(p.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) return ENOTDIR;
    // A folder, or a link the user named: what it leads to is replaced.
    if (::realpath(p.c_str(), resolved) == nullptr) return errno;
    if (::stat(resolved, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    destination_ = resolved;
    exists = true;
  } else if (errno == ENOENT) {
    const std::string name = FileNamePart(p);
    if (name == "." || name == "..") return ENOENT;
    std::string parent = DirectoryPart(p);
    if (parent.empty()) parent = ".";
    // The missing folders above it are made as mkdir -p makes them.
    std::vector<std::string> missing;
    for (std::string up = parent; !PathExists(up) && !up.empty() && !IsRootPath(up);) {
      missing.push_back(up);
      while (up.size() > 1 && up.back() == '/') up.pop_back();
      up = DirectoryPart(up);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (::mkdir(it->c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    if (::realpath(parent.c_str(), resolved) == nullptr) return errno;
    destination_ = JoinPath(resolved, name);
  } else {
    return errno;
  }
  if (IsRootPath(destination_)) return EBUSY;
  name_ = FileNamePart(destination_);
  parent_ = DirectoryPart(destination_);
  if (parent_.size() > 1) parent_.pop_back();
  do {
    parent_fd_ = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (parent_fd_ < 0 && errno == EINTR);
  if (parent_fd_ < 0) return errno;
  struct stat parent_st;
  if (::fstat(parent_fd_, &parent_st) != 0) {
    const int err = errno;
    CloseAll();
    return err;
  }
  device_ = parent_st.st_dev;
  if (exists) {
    if (st.st_dev != device_) {
      CloseAll();
      return EXDEV;  // a mount point: nothing can be renamed over it
    }
    const int dir = OpenDirectoryAt(parent_fd_, name_.c_str());
    if (dir < 0) {
      const int err = errno;
      CloseAll();
      return err;
    }
    const int err = CheckEarlier(dir);
    ::close(dir);
    if (err != 0) {
      CloseAll();
      return err;
    }
  }
  RemoveLeftovers();

  std::string templ =
      JoinPath(parent_, "." + name_.substr(0, kNameRoom) + ".staging-XXXXXX");
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    const int err = errno;
    CloseAll();
    return err;
  }
  staging_path_ = buffer.data();
  staging_name_ = FileNamePart(staging_path_);
  auto fail = [this](int err) {
    Abandon();
    return err;
  };
  staging_fd_ = OpenDirectoryAt(parent_fd_, staging_name_.c_str());
  if (staging_fd_ < 0) return fail(errno);
  // The marker is locked before it says what it is, so that another run
  // never takes this folder for a leftover.
  do {
    marker_fd_ = ::openat(staging_fd_, kMarkerName,
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (marker_fd_ < 0 && errno == EINTR);
  if (marker_fd_ < 0) return fail(errno);
  if (!LockWhole(marker_fd_)) return fail(errno);
  if (::pwrite(marker_fd_, kMarkerText.data(), kMarkerText.size(), 0) !=
      static_cast<ssize_t>(kMarkerText.size())) {
    return fail(errno != 0 ? errno : EIO);
  }
  if (::mkdirat(staging_fd_, kSiteName, 0777) != 0) return fail(errno);
  site_fd_ = OpenDirectoryAt(staging_fd_, kSiteName);
  if (site_fd_ < 0) return fail(errno);
  KillPoint("output folder: staging made");
  return 0;
}

int OutputDirectory::MakeDirectory(const std::string& relative) const {
  if (site_fd_ < 0) return EBADF;
  ++made_;
  if (::mkdirat(site_fd_, relative.c_str(), 0777) == 0) return 0;
  const int err = errno;
  struct stat st;
  if (err == EEXIST && ::fstatat(site_fd_, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(st.st_mode)) {
    return 0;
  }
  return err;
}

int OutputDirectory::WriteFile(const std::string& relative, std::string_view bytes) const {
  File file;
  ++made_;
  int err = CreateNew(relative, &file);
  if (err == 0) {
    err = WriteAll(file, bytes, 0);
    if (file.Close() != 0 && err == 0) err = EIO;
  }
  KillPoint("output folder: file written");
  return err;
}

int OutputDirectory::CopyFile(const std::string& relative, const std::string& source) const {
  File from;
  if (from.OpenReadOnly(source) != 0) return from.last_errno() != 0 ? from.last_errno() : EIO;
  int64_t size = 0;
  if (from.Size(&size) != 0) return EIO;
  File to;
  ++made_;
  int err = CreateNew(relative, &to);
  std::vector<char> buffer(err == 0 ? 1 << 16 : 0);
  for (int64_t at = 0; err == 0 && at < size;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(size - at, 1 << 16));
    if (from.ReadAt(at, buffer.data(), n) != 0) {
      err = EIO;  // the source became shorter while it was copied
    } else {
      err = WriteAll(to, std::string_view(buffer.data(), n), at);
    }
    at += static_cast<int64_t>(n);
  }
  if (to.is_open() && to.Close() != 0 && err == 0) err = EIO;
  KillPoint("output folder: file written");
  return err;
}

int OutputDirectory::CreateNew(const std::string& relative, File* file) const {
  if (site_fd_ < 0) return EBADF;
  const auto [folder, name] = Split(relative);
  const int dir = folder.empty() ? site_fd_ : OpenDirectoryAt(site_fd_, folder.c_str());
  if (dir < 0) return errno;
  int err = 0;
  if (file->CreateExclusiveAt(dir, name) != 0) {
    err = file->last_errno() != 0 ? file->last_errno() : EIO;
  }
  if (dir != site_fd_) ::close(dir);
  return err;
}

int OutputDirectory::Commit() {
  if (site_fd_ < 0) return EBADF;
  // Every file and folder of the new output on the disk before its name is:
  // a few files each by itself, many in one commit of their file system
  // (which also writes whatever else waits there, but costs one wait).
  errno = 0;
  if (made_.load() <= kFewFiles ? !SyncTree(site_fd_) : ::syncfs(site_fd_) != 0) {
    return errno != 0 ? errno : EIO;
  }
  KillPoint("output folder: synced");
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat st;
    if (::fstatat(parent_fd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      int rc = ::renameat2(staging_fd_, kSiteName, parent_fd_, name_.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::renameat(staging_fd_, kSiteName, parent_fd_, name_.c_str());
      }
      if (rc != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY) continue;  // made meanwhile: look again
        return errno;
      }
      break;
    }
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_dev != device_) return EXDEV;
    // The new folder as the user had set up the earlier one.
    if (::geteuid() == 0 && ::fchown(site_fd_, st.st_uid, st.st_gid) != 0) return errno;
    if (::fchmod(site_fd_, st.st_mode & 07777) != 0) return errno;
    const char* earlier = kSiteName;
    if (::renameat2(parent_fd_, name_.c_str(), staging_fd_, kSiteName, RENAME_EXCHANGE) != 0) {
      if (errno == ENOENT) continue;  // removed meanwhile: look again
      if (errno != EINVAL && errno != ENOSYS) return errno;
      // No exchange on this file system: the earlier output steps aside
      // first, so that for a moment the destination is missing.
      if (::renameat(parent_fd_, name_.c_str(), staging_fd_, kEarlierName) != 0) return errno;
      earlier = kEarlierName;
    }
    // What was swapped out must be an earlier output still: another program
    // may have put something else there since Open looked.
    const int dir = OpenDirectoryAt(staging_fd_, earlier);
    const int err = dir < 0 ? errno : CheckEarlier(dir);
    if (dir >= 0) ::close(dir);
    if (err != 0) {
      const int back =
          earlier == kEarlierName
              ? ::renameat(staging_fd_, kEarlierName, parent_fd_, name_.c_str())
              : ::renameat2(parent_fd_, name_.c_str(), staging_fd_, kSiteName, RENAME_EXCHANGE);
      if (back != 0) keep_staging_ = true;  // never remove what is not ours
      return err;
    }
    KillPoint("output folder: exchanged");
    if (earlier == kEarlierName &&
        ::renameat(staging_fd_, kSiteName, parent_fd_, name_.c_str()) != 0) {
      const int moved = errno;
      if (::renameat(staging_fd_, kEarlierName, parent_fd_, name_.c_str()) != 0) {
        keep_staging_ = true;
      }
      return moved;
    }
    break;
  }
  // In place only when the destination is now the new folder.
  struct stat placed;
  if (::fstatat(parent_fd_, name_.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  struct stat site;
  if (::fstat(site_fd_, &site) != 0 || site.st_ino != placed.st_ino) return EBUSY;
  ::fsync(parent_fd_);
  KillPoint("output folder: in place");
  removed_earlier_ = RemoveStagingFolder(parent_fd_, staging_name_, device_);
  ::fsync(parent_fd_);
  staging_name_.clear();
  staging_path_.clear();
  CloseAll();
  return 0;
}

}  // namespace zr::platform
