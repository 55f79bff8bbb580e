/*
 * Wraps Linux descriptors, range locks and shared mappings in calls that report failure as kErr
 * codes and success as 0. The File open methods meet in OpenAtWith, which first closes whatever
 * the object held. FileView maps a File's bytes and enters the address range in g_views, where the
 * SIGBUS handler OnViewFault looks it up. When the file no longer backs a page, the handler puts
 * zeros there and sets g_view_fault, so code reading through a view must ask TakeViewFault
 * afterwards to learn whether the bytes were real. The disk-room and crash variables let tests
 * provoke a full disk or a sudden end.
 */
#include "runtime/platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

namespace zr::platform {

// EIO is not listed and would become kErrInvalidFunction, which is why the read, write and sync
// methods turn it into a read or write fault before calling this.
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
    case EEXIST:
    case ELOOP:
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

// ---- The disk-room seam for tests (see kDiskRoomVariable) ----

// The room left, or -1 when no room file is named.
int64_t ReadDiskRoom(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[32] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  // An empty room file counts as a full disk, whereas a file that cannot be opened (-1 above)
  // means no limit.
  if (n <= 0) return 0;
  return std::strtoll(text, nullptr, 10);
}

void WriteDiskRoom(const char* path, int64_t room) {
  const std::string text = std::to_string(room) + "\n";
  const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

// Uses up growth bytes of the room; false (ENOSPC) when there are fewer.
// consume false only asks.
bool TakeDiskRoom(int64_t growth, bool consume) {
  // With 100 in the room file, a growth of 60 is granted and leaves 40; a second growth of 60 is
  // refused and the 40 stay.
  const char* path = ::getenv(kDiskRoomVariable);
  if (path == nullptr || *path == '\0' || growth <= 0) return true;
  const int64_t room = ReadDiskRoom(path);
  if (room < 0) return true;
  if (growth > room) return false;
  if (consume) WriteDiskRoom(path, room - growth);
  return true;
}

// Bytes by which writing [offset, offset + n) makes fd's file longer.
int64_t Growth(int fd, int64_t offset, size_t n) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  // For a file of 100 bytes, writing 50 at offset 80 ends at 130 and gives a growth of 30;
  // overwriting existing bytes gives 0.
  const int64_t end = offset + static_cast<int64_t>(n);
  return end > st.st_size ? end - st.st_size : 0;
}

// ---- Views that the file no longer backs ----

// The mapped views of the process, for the SIGBUS handler: begin and end
// addresses, 0 when the slot is free.
constexpr int kViewSlots = 64;
// The fields are atomic because the signal handler reads them and cannot wait for a lock that the
// interrupted code may hold.
struct ViewSlot {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
};
ViewSlot g_views[kViewSlots];
std::atomic<int> g_view_fault{0};
struct sigaction g_previous_bus;

void ForgetView(uintptr_t begin) {
  if (begin == 0) return;
  for (ViewSlot& slot : g_views) {
    if (slot.begin.load() == begin) {
      // end is cleared while the slot is still taken. If begin were freed first, another view
      // could claim the slot and then lose its own end to this store.
      slot.end.store(0);
      slot.begin.store(0);
      return;
    }
  }
}

void RememberView(uintptr_t begin, uintptr_t end) {
  for (ViewSlot& slot : g_views) {
    uintptr_t expected = 0;
    // Claims a free slot in one step, so two threads cannot take the same one. Until end is stored
    // it is 0, and the handler matches no address against the slot.
    if (slot.begin.compare_exchange_strong(expected, begin)) {
      slot.end.store(end);
      return;
    }
  }
}

void OnViewFault(int signal_number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  for (const ViewSlot& slot : g_views) {
    const uintptr_t begin = slot.begin.load();
    if (begin != 0 && address >= begin && address < slot.end.load()) {
      // Zero bytes in place of the page the file cannot back: the access
      // goes on, and the store reports the short read afterwards.
      const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
      // Rounds down to the start of the page: with 4096-byte pages, address 0x12345 gives 0x12000.
      // MAP_FIXED then replaces that one page and leaves the rest of the view mapped to the file.
      void* at = reinterpret_cast<void*>(address & ~(page - 1));
      if (::mmap(at, page, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1,
                 0) != MAP_FAILED) {
        g_view_fault.store(1);
        return;
      }
      break;
    }
  }
  // Not a view's fault: what was there before handles it.
  if (g_previous_bus.sa_flags & SA_SIGINFO) {
    g_previous_bus.sa_sigaction(signal_number, info, context);
    return;
  }
  // SIG_DFL and SIG_IGN are marker values, not functions that can be called, so both go on to the
  // reset below.
  if (g_previous_bus.sa_handler != SIG_DFL && g_previous_bus.sa_handler != SIG_IGN) {
    g_previous_bus.sa_handler(signal_number);
    return;
  }
  signal(signal_number, SIG_DFL);  // the fault comes again and ends the process
}

// Installs the view-fault handler in front of whatever handles SIGBUS now
// (another layer may have put its own there since).
void WatchViewFaults() {
  struct sigaction current {};
  if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
  // Without this check a second call would save OnViewFault as its own predecessor, and a fault
  // outside the views would call it without end.
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == OnViewFault) return;
  g_previous_bus = current;
  struct sigaction action {};
  action.sa_sigaction = OnViewFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

// Reads and clears the flag in one step, so a fault is reported once. The flag belongs to the
// process, not to one view.
bool TakeViewFault() { return g_view_fault.exchange(0) != 0; }

void CountWrite() {
  // Read once: the crash point belongs to the whole process, like a kill.
  static int64_t left = [] {
    // With the variable set to 3, the third call kills the process, and no exit step or destructor
    // runs. Unset or empty gives -1, which never counts down.
    const char* n = ::getenv(kCrashAfterWritesVariable);
    return n != nullptr && *n != '\0' ? std::strtoll(n, nullptr, 10) : -1;
  }();
  if (left > 0 && --left == 0) ::kill(::getpid(), SIGKILL);
}

File::~File() { Close(); }

// The source is left with -1, so its destructor does not close the descriptor that has moved here.
File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int File::OpenWith(const std::string& path, int flags) { return OpenAtWith(AT_FDCWD, path, flags); }

int File::OpenAtWith(int dir_fd, const std::string& path, int flags) {
  // The old descriptor goes first, so after a failed open the object is closed rather than still
  // on the earlier file. The raw errno stays in last_errno_ for callers that need more than the
  // mapped code.
  Close();
  int fd;
  do {
    fd = ::openat(dir_fd, path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    last_errno_ = errno;
    return MapErrno(errno);
  }
  last_errno_ = 0;
  fd_ = fd;
  return 0;
}

// Clears away a regular file left at the path, then creates a new one. Should another process put
// something there between the two steps, O_EXCL makes the creation fail instead of opening it.
int File::Create(const std::string& path) {
  bool removed = false;
  const int rc = RemoveLeftover(path, &removed);
  if (rc != 0) {
    Close();
    last_errno_ = EEXIST;
    return rc;
  }
  return CreateExclusive(path);
}

int File::CreateExclusive(const std::string& path) {
  return OpenWith(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

int File::CreateExclusiveAt(int dir_fd, const std::string& name) {
  return OpenAtWith(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

// O_TMPFILE takes a directory and makes a file without a name in it. The file vanishes on close
// unless LinkAs has given it a name.
int File::CreateUnnamedIn(const std::string& dir) {
  return OpenWith(dir.empty() ? "." : dir, O_RDWR | O_TMPFILE);
}

int File::LinkAs(const std::string& path) {
  if (fd_ < 0) return kErrInvalidHandle;
  // The descriptor's name in /proc, followed, is the file itself (a link
  // by AT_EMPTY_PATH would need a privilege).
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  // linkat does not replace an existing file: a taken name gives EEXIST, returned as
  // kErrAccessDenied.
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    last_errno_ = errno;
    return MapErrno(errno);
  }
  last_errno_ = 0;
  return 0;
}

int File::Open(const std::string& path) { return OpenWith(path, O_RDWR); }

int File::OpenReadOnly(const std::string& path) { return OpenWith(path, O_RDONLY); }

int File::OpenReadOnlyNoFollow(const std::string& path) {
  return OpenWith(path, O_RDONLY | O_NOFOLLOW);
}

int File::OpenNoFollow(const std::string& path) { return OpenWith(path, O_RDWR | O_NOFOLLOW); }

int File::Close() {
  if (fd_ < 0) return 0;
  int rc = ::close(fd_);
  // Linux releases the descriptor even when close reports an error, so it is forgotten either way;
  // a second close could hit a file opened since under the same number.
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
    // The end of the file before n bytes have been read is a fault, so success means that the
    // whole buffer is filled. After a failure the buffer may be partly written.
    if (got == 0) return kErrReadFault;
    done += static_cast<size_t>(got);
  }
  return 0;
}

int File::WriteAt(int64_t offset, const void* buffer, size_t n) {
  if (fd_ < 0) return kErrInvalidHandle;
  if (offset < 0) return kErrWriteFault;
  // The growth has to be measured before writing, while fstat still shows the old size. The getenv
  // test spares ordinary runs that extra call.
  if (!TakeDiskRoom(::getenv(kDiskRoomVariable) != nullptr ? Growth(fd_, offset, n) : 0, true)) {
    last_errno_ = ENOSPC;
    return kErrWriteFault;
  }
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      last_errno_ = errno;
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

int File::DataSync() {
  if (fd_ < 0) return kErrInvalidHandle;
  if (::fdatasync(fd_) != 0) return errno == EIO ? kErrWriteFault : MapErrno(errno);
  return 0;
}

int File::StartWriteBack() {
  if (fd_ < 0) return kErrInvalidHandle;
  // A length of 0 means through to the end of the file. The call only starts the writing of dirty
  // pages and neither waits for it nor commits metadata, so it does not replace Sync or DataSync.
  if (::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) return MapErrno(errno);
  return 0;
}

int File::Reserve(int64_t offset, int64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  if (offset < 0 || length <= 0) return 0;
  // Only asks for the room without using it up, because WriteAt charges for the same bytes when
  // they are written.
  if (::getenv(kDiskRoomVariable) != nullptr &&
      !TakeDiskRoom(Growth(fd_, offset, static_cast<size_t>(length)), false)) {
    return kErrDiskFull;
  }
  int rc;
  do {
    // FALLOC_FL_KEEP_SIZE sets blocks aside without changing the file's size, so Size does not
    // show the reserved part.
    rc = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                     static_cast<off_t>(length));
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return 0;
  if (errno == ENOSPC || errno == EDQUOT) return kErrDiskFull;
  return 0;  // no reservation on this file system: the writes tell
}

int File::Lock(int64_t offset, int64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  return LockCall(fd_, F_OFD_SETLK, F_WRLCK, offset, length, nullptr);
}

int File::Unlock(int64_t offset, int64_t length) {
  if (fd_ < 0) return kErrInvalidHandle;
  return LockCall(fd_, F_OFD_SETLK, F_UNLCK, offset, length, nullptr);
}

// Waits by taking a shared lock, which is granted once no other open file holds an exclusive lock
// on the range, and then drops it at once. The final unlock also drops a lock this File itself
// held there, so the caller should hold none.
int File::WaitUnlocked(int64_t offset, int64_t length) const {
  if (fd_ < 0) return kErrInvalidHandle;
  struct flock fl = {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = offset;
  fl.l_len = length;
  int rc;
  do {
    rc = fcntl(fd_, F_OFD_SETLKW, &fl);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    if (err == ENOLCK || err == ENOSYS || err == EOPNOTSUPP) return kErrInvalidFunction;
    return MapErrno(err);
  }
  return LockCall(fd_, F_OFD_SETLK, F_UNLCK, offset, length, nullptr);
}

// Asks whether an exclusive lock could be placed, without placing it. Locks held through this same
// open file do not conflict, so they are reported as not locked.
int File::TestLock(int64_t offset, int64_t length, bool* locked) const {
  *locked = false;
  if (fd_ < 0) return kErrInvalidHandle;
  struct flock fl = {};
  int rc = LockCall(fd_, F_OFD_GETLK, F_WRLCK, offset, length, &fl);
  if (rc != 0) return rc;
  *locked = fl.l_type != F_UNLCK;
  return 0;
}

bool File::IsNamedBy(const std::string& path) const {
  if (fd_ < 0) return false;
  struct stat open_one, named;
  if (::fstat(fd_, &open_one) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  // Device and inode together identify a file. lstat keeps a symbolic link to the file from
  // counting as its name.
  return open_one.st_dev == named.st_dev && open_one.st_ino == named.st_ino &&
         open_one.st_nlink > 0;
}

int FileView::Cover(const File& file, int64_t size, bool writable) {
  if (file.fd_ < 0) return kErrInvalidHandle;
  // The common case: the mapping already reaches far enough and only the visible size changes. The
  // file is not compared with the one mapped, so a view must be Reset before it covers a different
  // file.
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
  // Rounds up to whole pages. A size of 600,000 doubles to 1,200,000, which becomes 1,200,128 with
  // 4096-byte pages.
  want = (want + page - 1) / page * page;
  if (data_ != nullptr && writable_ == writable) {
    // A view that grows keeps the pages already mapped (no new faults for
    // them); it may move.
    void* p = ::mremap(data_, static_cast<size_t>(mapped_), static_cast<size_t>(want),
                       MREMAP_MAYMOVE);
    if (p != MAP_FAILED) {
      ForgetView(reinterpret_cast<uintptr_t>(data_));
      RememberView(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + want);
      data_ = static_cast<uint8_t*>(p);
      mapped_ = want;
      size_ = size;
      return 0;
    }
  }
  // Reached when there is no view yet, when the protection changes, or when mremap failed; in each
  // case the view is mapped afresh.
  Reset();
  const int protection = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  void* p = ::mmap(nullptr, static_cast<size_t>(want), protection, MAP_SHARED, file.fd_, 0);
  if (p == MAP_FAILED) return MapErrno(errno);
  WatchViewFaults();
  RememberView(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p) + want);
  data_ = static_cast<uint8_t*>(p);
  writable_ = writable;
  mapped_ = want;
  size_ = size;
  return 0;
}

void FileView::Release(int64_t offset, int64_t length) const {
  if (data_ == nullptr || length <= 0 || offset < 0) return;
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  // The start is rounded up and the end down, so only pages wholly inside the range are dropped.
  // With 4096-byte pages, offset 5000 and length 10,000 give 8192 to 12,288, a single page. The
  // mapping stays, and the next access brings the page in from the file again.
  const int64_t first = (offset + page - 1) / page * page;
  int64_t end = offset + length;
  if (end > mapped_) end = mapped_;
  end = end / page * page;
  if (end <= first) return;
  ::madvise(data_ + first, static_cast<size_t>(end - first), MADV_DONTNEED);
}

void FileView::Reset() {
  if (data_ != nullptr) {
    // The slot is given up before unmapping, since the kernel may hand the same addresses to
    // another mapping, whose faults must not be taken for this view's.
    ForgetView(reinterpret_cast<uintptr_t>(data_));
    ::munmap(data_, static_cast<size_t>(mapped_));
  }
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

int RemoveLeftover(const std::string& path, bool* removed) {
  *removed = false;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : MapErrno(errno);
  // Directories, links and devices are refused rather than removed. lstat looks at the link
  // itself, so its target is not touched either.
  if (!S_ISREG(st.st_mode)) return kErrAccessDenied;
  // If the file disappeared after the lstat, the path is free as wanted, but removed stays false
  // because this call did not do it.
  if (::unlink(path.c_str()) != 0) return errno == ENOENT ? 0 : MapErrno(errno);
  *removed = true;
  return 0;
}

int SyncDirectory(const std::string& dir) {
  const std::string name = dir.empty() ? "." : dir;
  int fd;
  do {
    fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return MapErrno(errno);
  // Keeps the errno itself, because the close below may overwrite it and the two tolerated values
  // must be told apart before mapping.
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot commit a directory; that is not a failure.
  if (rc == EINVAL || rc == EROFS) rc = 0;
  ::close(fd);
  return rc == 0 ? 0 : MapErrno(rc);
}

int CopyModeAndOwner(const std::string& model, const std::string& path) {
  struct stat st;
  if (::stat(model.c_str(), &st) != 0) return errno == ENOENT ? 0 : MapErrno(errno);
  // The owner is changed before the mode because chown can clear the set-user-ID and set-group-ID
  // bits, which the chmod then restores. Only root attempts the change of owner.
  if (::geteuid() == 0 && ::lchown(path.c_str(), st.st_uid, st.st_gid) != 0) return MapErrno(errno);
  if (::chmod(path.c_str(), st.st_mode & 07777) != 0) return MapErrno(errno);
  return 0;
}

std::string ErrnoText(int err) {
  char buffer[256];
  // The GNU form returns the text (which may not be in buffer).
  const char* text = ::strerror_r(err, buffer, sizeof buffer);
  return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(err);
}

// Returns the errno itself, not a kErr code, or 0 when the file can be opened for reading.
// Directories need their own test because a read-only open of one succeeds.
int ProbeReadable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  int fd;
  do {
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

int RaiseOpenFileLimit(int minimum) {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  const rlim_t want = static_cast<rlim_t>(minimum);
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur >= want) return 0;
  if (rl.rlim_cur == RLIM_INFINITY) return 0;
  bool enough = rl.rlim_max == RLIM_INFINITY || rl.rlim_max >= want;
  // With a hard limit of 4096, a minimum of 2048 is set as asked. A minimum of 8192 raises the
  // soft limit to 4096 and returns kErrTooManyOpenFiles, so the caller still gets as much as is
  // allowed.
  rl.rlim_cur = enough ? want : rl.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  return enough ? 0 : kErrTooManyOpenFiles;
}

int64_t OpenFileLimit() {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
  // INT64_MAX stands for no limit, and SetOpenFileLimit turns it back, so a value read here can be
  // restored there.
  return rl.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<int64_t>(rl.rlim_cur);
}

int SetOpenFileLimit(int64_t limit) {
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  rl.rlim_cur = limit == INT64_MAX ? RLIM_INFINITY : static_cast<rlim_t>(limit);
  // A request above the hard limit is lowered to it and still returns 0; OpenFileLimit tells what
  // was really set.
  if (rl.rlim_max != RLIM_INFINITY && rl.rlim_cur > rl.rlim_max) rl.rlim_cur = rl.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) return MapErrno(errno);
  return 0;
}

}  // namespace zr::platform
