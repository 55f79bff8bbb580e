/*
 * Writes output either directly into the destination or into a work file that is later renamed
 * over it. Open makes that choice and records it in direct_, target_ and work_path_; Write then
 * treats both alike, and Commit closes the one or syncs and renames the other. Abandon clears up
 * whatever is pending, and Open, a failed rename and the destructor all rely on it. An fd_ of -1
 * with an empty work_path_ means that nothing is pending.
 */
#include "runtime/platform/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "runtime/platform/file.h"
#include "runtime/platform/path.h"

namespace zr::platform {

namespace {

bool ParseDescriptor(std::string_view digits, int* fd) {
  // Six digits give at most 999999, so n can't overflow. Signs and spaces are refused, and *fd is
  // set on success alone.
  if (digits.empty() || digits.size() > 6) return false;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *fd = n;
  return true;
}

// The work file beside target: ".NAME.partial", made with O_EXCL|O_NOFOLLOW
// once a regular file left under that name (by a killed run) is removed.
int MakeWorkFile(const std::string& target, std::string* work_path, int* fd, bool* removed) {
  // "/a/out.csv" gives "/a/.out.csv.partial", and a bare name gives a work file in the current
  // directory. Lying in the target's own directory keeps the later rename within one file system.
  const std::string candidate = DirectoryPart(target) + "." + FileNamePart(target) + ".partial";
  *removed = false;
  if (RemoveLeftover(candidate, removed) != 0) return EEXIST;
  int f;
  do {
    f = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return errno;
  *work_path = candidate;
  *fd = f;
  return 0;
}

}  // namespace

bool IsDescriptorPath(const std::string& path, int* fd) {
  if (path == "/dev/stdin") return *fd = 0, true;
  if (path == "/dev/stdout") return *fd = 1, true;
  if (path == "/dev/stderr") return *fd = 2, true;
  for (std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    // The path must be longer than the prefix, so "/dev/fd/" without a number is no descriptor
    // name.
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
      return ParseDescriptor(std::string_view(path).substr(prefix.size()), fd);
    }
  }
  return false;
}

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Fail(int err) {
  errno_ = err;
  // An errno of 0 still becomes an error, so a failing path can't report success.
  return err == 0 ? kErrInvalidFunction : MapErrno(err);
}

int OutputFile::Open(const std::string& path) {
  Abandon();
  errno_ = 0;
  direct_ = false;
  removed_leftover_ = false;
  int descriptor = -1;
  if (IsDescriptorPath(path, &descriptor)) {
    // A duplicate, so that Commit closes this copy and the caller's descriptor stays open. Numbers
    // from 3 up keep it off the standard streams.
    const int f = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (f < 0) return Fail(errno);
    fd_ = f;
    direct_ = true;
    return 0;
  }
  struct stat st;
  target_ = path;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link the user named: what it points at is the destination.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
      // With the link resolved, the rename replaces the file it leads to and not the link itself.
      target_ = resolved;
    } else if (errno != ENOENT) {
      return Fail(errno);
    } else {
      // A link to nothing yet: the file is made through it, directly.
      int f;
      do {
        f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      } while (f < 0 && errno == EINTR);
      if (f < 0) return Fail(errno);
      fd_ = f;
      direct_ = true;
      return 0;
    }
  }
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      int f;
      do {
        // Neither O_CREAT nor O_TRUNC: what stands there is written as it is. Opening a named pipe
        // waits here until it has a reader.
        f = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      } while (f < 0 && errno == EINTR);
      if (f < 0) return Fail(errno);
      fd_ = f;
      direct_ = true;
      return 0;
    }
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  const int err = MakeWorkFile(target_, &work_path_, &fd_, &removed_leftover_);
  if (err != 0) {
    work_path_.clear();
    fd_ = -1;
    return Fail(err);
  }
  return 0;
}

int OutputFile::Write(const void* data, size_t n) {
  if (fd_ < 0) return kErrInvalidHandle;
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd_, p, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      return errno == EIO ? kErrWriteFault : MapErrno(errno);
    }
    // Without this, a write that takes nothing would repeat for ever.
    if (put == 0) return kErrWriteFault;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int OutputFile::Commit() {
  if (fd_ < 0) return kErrInvalidHandle;
  if (direct_) {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? 0 : Fail(errno);
  }
  // The bytes must be on disk before the rename, or a crash could leave the destination's name on
  // an incomplete file. On failure the work file stays until Abandon or the destructor.
  if (::fsync(fd_) != 0) return Fail(errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail(errno);
  // Done before the rename, so the new file doesn't appear under the destination's name with other
  // permissions.
  int rc = CopyModeAndOwner(target_, work_path_);
  if (rc == 0 && ::rename(work_path_.c_str(), target_.c_str()) != 0) rc = Fail(errno);
  if (rc != 0) {
    Abandon();
    return rc;
  }
  // The work name is given up now; left set, a later Abandon would unlink a file that another run
  // may have made under it.
  work_path_.clear();
  SyncDirectory(DirectoryPart(target_));
  return 0;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!work_path_.empty()) {
    ::unlink(work_path_.c_str());
    work_path_.clear();
  }
}

}  // namespace zr::platform
