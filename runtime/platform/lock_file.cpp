#include "runtime/platform/lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform/file.h"

namespace zr::platform {
namespace {

constexpr size_t kMaxText = 4096;

int OpenNoFollow(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The bytes of the lock file (lock_file.h).
constexpr off_t kWritersByte = 0;
constexpr off_t kReadersByte = 1;
constexpr off_t kSetUpByte = 2;

struct flock Range(short type, off_t start, off_t length) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fl;
}

// The OFD lock of type on length bytes from start: 0, 33 on a conflict,
// else the system's number. wait: in the kernel until it is granted.
int LockRange(int fd, short type, off_t start, off_t length, bool wait = false) {
  struct flock fl = Range(type, start, length);
  int rc;
  do {
    rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  } while (rc != 0 && wait && errno == EINTR);
  if (rc == 0) return 0;
  const int err = errno;
  if (err == EAGAIN || err == EACCES) return kErrLockViolation;
  return MapErrno(err);
}

// 0 when no other open file holds a lock on the byte at start; 33 when one
// does; else the system's number.
int TestFree(int fd, off_t start) {
  struct flock fl = Range(F_WRLCK, start, 1);
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return MapErrno(errno);
  return fl.l_type == F_UNLCK ? 0 : kErrLockViolation;
}

// True when another open file holds the set-up byte (exclusively: a
// station setting up, or a holder removing the file).
bool SetUpHeld(int fd) { return TestFree(fd, kSetUpByte) == kErrLockViolation; }

// Takes the lock of mode on fd as lock_file.h describes it.
int LockAs(int fd, LockMode mode) {
  if (mode == LockMode::kExclusive) return LockRange(fd, F_WRLCK, kWritersByte, 2);
  const bool shared = mode == LockMode::kShared;
  const off_t own = shared ? kWritersByte : kReadersByte;
  const off_t other = shared ? kReadersByte : kWritersByte;
  int rc = LockRange(fd, F_RDLCK, own, 1);
  if (rc == 0) rc = TestFree(fd, other);
  return rc;  // on a failure the caller closes fd, which drops its byte
}

// True when fd is still the file found under path.
bool StillUnder(int fd, const std::string& path) {
  struct stat open_one, named;
  if (::fstat(fd, &open_one) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return open_one.st_dev == named.st_dev && open_one.st_ino == named.st_ino &&
         open_one.st_nlink > 0;
}

int ReadAll(int fd, std::string* text) {
  text->clear();
  char buffer[kMaxText];
  size_t done = 0;
  while (done < kMaxText) {
    const ssize_t n = ::pread(fd, buffer + done, kMaxText - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  text->assign(buffer, done);
  return 0;
}

}  // namespace

int LockFile::Acquire(const std::string& path, LockMode mode) {
  Release();
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = OpenNoFollow(path, O_RDWR | O_CREAT);
    if (fd < 0 && mode != LockMode::kExclusive && (errno == EACCES || errno == EROFS)) {
      // A reader without write access still takes its shared lock when the
      // file is there.
      fd = OpenNoFollow(path, O_RDONLY);
    }
    if (fd < 0) return MapErrno(errno);
    const int rc = LockAs(fd, mode);
    if (rc == kErrLockViolation && SetUpHeld(fd)) {
      // A holder is removing the file (or a station setting up): a moment.
      // Once it is over, again from the open.
      LockRange(fd, F_UNLCK, 0, 0);
      LockRange(fd, F_RDLCK, kSetUpByte, 1, true);
      ::close(fd);
      continue;
    }
    if (rc != 0) {
      ::close(fd);
      return rc;
    }
    if (StillUnder(fd, path)) {
      fd_ = fd;
      mode_ = mode;
      path_ = path;
      return 0;
    }
    ::close(fd);  // removed or replaced by a holder that ended: again
  }
  return kErrLockViolation;
}

int LockFile::ReadText(std::string* text) const {
  if (fd_ < 0) return kErrInvalidHandle;
  return ReadAll(fd_, text);
}

int LockFile::WriteText(std::string_view text) {
  if (fd_ < 0) return kErrInvalidHandle;
  // Written over the old text and then cut: the file is never empty on
  // the way.
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return MapErrno(errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd_, static_cast<off_t>(text.size())) != 0) return MapErrno(errno);
  if (::fdatasync(fd_) != 0) return MapErrno(errno);
  return 0;
}

void LockFile::RemoveAndRelease() {
  if (fd_ < 0) return;
  // The whole file (the set-up byte too) while the name goes: whoever
  // comes meanwhile waits for that and makes the file again.
  LockRange(fd_, F_WRLCK, 0, 0);
  if (StillUnder(fd_, path_)) ::unlink(path_.c_str());
  Release();
}

int LockFile::BeginSetUp(const std::function<void()>& before_wait) {
  if (fd_ < 0) return kErrInvalidHandle;
  int rc = LockRange(fd_, F_WRLCK, kSetUpByte, 1);
  if (rc == kErrLockViolation) {
    if (before_wait) before_wait();
    rc = LockRange(fd_, F_WRLCK, kSetUpByte, 1, true);
  }
  return rc;
}

void LockFile::EndSetUp() {
  if (fd_ >= 0) LockRange(fd_, F_UNLCK, kSetUpByte, 1);
}

void LockFile::ReleaseRemovingEmpty() {
  if (fd_ < 0) return;
  struct stat st;
  // The lock becomes exclusive (the whole file, the set-up byte too) only
  // when no one else holds any of it; whoever comes meanwhile waits for the
  // removal.
  if (LockRange(fd_, F_WRLCK, 0, 0) == 0 && ::fstat(fd_, &st) == 0 && st.st_size == 0 &&
      StillUnder(fd_, path_)) {
    ::unlink(path_.c_str());
  }
  Release();
}

void LockFile::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // the lock goes with the open file
  fd_ = -1;
}

int LockFile::Probe(const std::string& path, bool* in_use, std::string* text) {
  *in_use = false;
  text->clear();
  const int fd = OpenNoFollow(path, O_RDONLY);
  if (fd < 0) return MapErrno(errno);
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  int rc = 0;
  if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) {
    *in_use = fl.l_type != F_UNLCK;
  } else {
    rc = MapErrno(errno);
  }
  if (rc == 0) rc = ReadAll(fd, text);
  ::close(fd);
  return rc;
}

bool LockFile::RemoveUnheld(const std::string& path) {
  // O_NONBLOCK: a fifo under the name is not waited on (it is never removed).
  const int fd = OpenNoFollow(path, O_RDWR | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  const bool leftover = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                        st.st_uid == ::geteuid() && LockRange(fd, F_WRLCK, 0, 0) == 0 &&
                        StillUnder(fd, path) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return leftover;
}

}  // namespace zr::platform
