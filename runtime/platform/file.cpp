#include "runtime/platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zr::platform {

int MapErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    case ENOMEM:
      return kErrNotEnoughMemory;
    case EINVAL:
      return kErrInvalidAccess;
    case EAGAIN:
      return kErrLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrWriteFault;
    default:
      return kErrInvalidFunction;
  }
}

namespace {

// The lock calls with their arguments in one place.
int LockCall(int fd, int cmd, short type, int64_t offset, int64_t length, struct flock* out) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  fl.l_pid = 0;  // required to be 0 for open-file-description locks
  if (fcntl(fd, cmd, &fl) != 0) {
    int err = errno;
    if (err == EACCES) return kErrLockViolation;  // some file systems say EACCES
    if (err == ENOLCK || err == ENOSYS || err == EOPNOTSUPP) return kErrInvalidFunction;
    return MapErrno(err);
  }
  if (out != nullptr) *out = fl;
  return 0;
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int File::OpenWith(const std::string& path, int flags) {
  Close();
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno);
  fd_ = fd;
  return 0;
}

int File::Create(const std::string& path) { return OpenWith(path, O_RDWR | O_CREAT | O_TRUNC); }

int File::Open(const std::string& path) { return OpenWith(path, O_RDWR); }

int File::OpenReadOnly(const std::string& path) { return OpenWith(path, O_RDONLY); }

int File::Close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : MapErrno(errno);
}

int File::ReadAt(int64_t offset, void* buffer, size_t n) const {
  if (fd_ < 0) return kErrInvalidHandle;
  if (offset < 0) return kErrReadFault;
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EIO ? kErrReadFault : MapErrno(errno);
    }
    if (got == 0) return kErrReadFault;
    done += static_cast<size_t>(got);
  }
  return 0;
}

int File::WriteAt(int64_t offset, const void* buffer, size_t n) {
  if (fd_ < 0) return kErrInvalidHandle;
  if (offset < 0) return kErrWriteFault;
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno == EIO ? kErrWriteFault : MapErrno(errno);
    }
    if (put == 0) return kErrWriteFault;
    done += static_cast<size_t>(put);
  }
  return 0;
}

int File::Size(int64_t* size) const {
  if (fd_ < 0) return kErrInvalidHandle;
  struct stat st;
  if (::fstat(fd_, &st) != 0) return MapErrno(errno);
  *size = static_cast<int64_t>(st.st_size);
  return 0;
}

int File::Truncate(int64_t size) {
  if (fd_ < 0) return kErrInvalidHandle;
  if (size < 0) return kErrInvalidAccess;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return MapErrno(errno);
  return 0;
}

int File::Sync() {
  if (fd_ < 0) return kErrInvalidHandle;
  if (::fsync(fd_) != 0) return errno == EIO ? kErrWriteFault : MapErrno(errno);
  return 0;
}

int File::Lock(int64_t offset, int64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  return LockCall(fd_, F_OFD_SETLK, F_WRLCK, offset, length, nullptr);
}

int File::Unlock(int64_t offset, int64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  return LockCall(fd_, F_OFD_SETLK, F_UNLCK, offset, length, nullptr);
}

int File::TestLock(int64_t offset, int64_t length, bool* locked) const {
  *locked = false;
  if (fd_ < 0) return kErrInvalidHandle;
  struct flock fl = {};
  int rc = LockCall(fd_, F_OFD_GETLK, F_WRLCK, offset, length, &fl);
  if (rc != 0) return rc;
  *locked = fl.l_type != F_UNLCK;
  return 0;
}

int FileView::Cover(const File& file, int64_t size, bool writable) {
  if (file.fd_ < 0) return kErrInvalidHandle;
  if (size <= mapped_ && data_ != nullptr && writable_ == writable) {
    size_ = size;
    return 0;
  }
  if (size <= 0) {
    Reset();
    return 0;
  }
  // Room to grow: twice the size asked for, at least 1 MiB. Pages past the
  // end of the file are never touched.
  constexpr int64_t kMinimum = int64_t{1} << 20;
  int64_t want = size * 2 < kMinimum ? kMinimum : size * 2;
  const long page = ::sysconf(_SC_PAGESIZE);
  want = (want + page - 1) / page * page;
  if (data_ != nullptr && writable_ == writable) {
    // A view that grows keeps the pages already mapped (no new faults for
    // them); it may move.
    void* p = ::mremap(data_, static_cast<size_t>(mapped_), static_cast<size_t>(want),
                       MREMAP_MAYMOVE);
    if (p != MAP_FAILED) {
      data_ = static_cast<uint8_t*>(p);
      mapped_ = want;
      size_ = size;
      return 0;
    }
  }
  Reset();
  const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = ::mmap(nullptr, static_cast<size_t>(want), protection, MAP_SHARED, file.fd_, 0);
  if (p == MAP_FAILED) return MapErrno(errno);
  data_ = static_cast<uint8_t*>(p);
  writable_ = writable;
  mapped_ = want;
  size_ = size;
  return 0;
}

void FileView::Release(int64_t offset, int64_t length) const {
  if (data_ == nullptr || length <= 0 || offset < 0) return;
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  const int64_t first = (offset + page - 1) / page * page;
  int64_t end = offset + length;
  if (end > mapped_) end = mapped_;
  end = end / page * page;
  if (end <= first) return;
  ::madvise(data_ + first, static_cast<size_t>(end - first), MADV_DONTNEED);
}

void FileView::Reset() {
  if (data_ != nullptr) ::munmap(data_, static_cast<size_t>(mapped_));
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

int RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return MapErrno(errno);
  return 0;
}

int RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return MapErrno(errno);
  return 0;
}

int RaiseOpenFileLimit(int minimum) {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  const rlim_t want = static_cast<rlim_t>(minimum);
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur >= want) return 0;
  if (rl.rlim_cur == RLIM_INFINITY) return 0;
  bool enough = rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= want;
  rl.rlim_cur = enough ? want : rl.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  return enough ? 0 : kErrTooManyOpenFiles;
}

int64_t OpenFileLimit() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
  return rl.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<int64_t>(rl.rlim_cur);
}

int SetOpenFileLimit(int64_t limit) {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  rl.rlim_cur = limit == INT64_MAX ? RLIM_INFINITY : static_cast<rlim_t>(limit);
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_cur > rl.rlim_max) rl.rlim_cur = rl.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  return 0;
}

}  // namespace zr::platform
