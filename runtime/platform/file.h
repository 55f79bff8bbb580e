// Record files on Linux: open, read and write at an offset, size, commit,
// byte-range locks, and the process's open-file limit.
//
// Every call returns the system's error number (0 for success) instead of
// errno, mapped as the rest of the system expects it:
//   ENOENT 2, ENOTDIR/ENAMETOOLONG 3, EMFILE/ENFILE 4,
//   EACCES/EPERM/EROFS/EISDIR 5, EBADF 6,
//   ENOMEM 8, EINVAL 12, EAGAIN/EWOULDBLOCK 33 (a lock held by another
//   station), ENOLCK/ENOSYS/EOPNOTSUPP 1 (locking not available);
//   a short read (or EIO while reading) 100, a short write, ENOSPC, EDQUOT,
//   EFBIG (or EIO while writing) 101. Anything else is 1.
//
// Locks are open-file-description locks (F_OFD_SETLK / F_OFD_GETLK): they
// belong to the open file, not to the process, so closing another descriptor
// of the same file does not drop them, and two opens of one file in the same
// process lock against each other like two stations do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr::platform {

// System error numbers returned by the calls below.
inline constexpr int kErrInvalidFunction = 1;
inline constexpr int kErrFileNotFound = 2;
inline constexpr int kErrPathNotFound = 3;
inline constexpr int kErrTooManyOpenFiles = 4;
inline constexpr int kErrAccessDenied = 5;
inline constexpr int kErrInvalidHandle = 6;
inline constexpr int kErrNotEnoughMemory = 8;
inline constexpr int kErrInvalidAccess = 12;
inline constexpr int kErrLockViolation = 33;
inline constexpr int kErrReadFault = 100;
inline constexpr int kErrWriteFault = 101;
// Returned only by File::Reserve: the disk (or the user's quota) has no
// room for the bytes asked for.
inline constexpr int kErrDiskFull = 39;

// The system's number for an errno value (not for short transfers).
int MapErrno(int err);

// One open file. Closed by its destructor; movable, not copyable.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Creates a new file for reading and writing. A regular file left under
  // the name is removed first (its name only: another link to it keeps its
  // bytes); the file is then made with O_CREAT|O_EXCL|O_NOFOLLOW, so a
  // symbolic link, a device or a directory planted under the name is never
  // followed, emptied or replaced (access denied, 5).
  int Create(const std::string& path);
  // Creates a new file only when nothing lies under the name
  // (O_CREAT|O_EXCL|O_NOFOLLOW); 5 when something does.
  int CreateExclusive(const std::string& path);
  // The same for the name in the open directory dir_fd (openat): a new file
  // only where nothing lies under the name, no link followed.
  int CreateExclusiveAt(int dir_fd, const std::string& name);
  // Creates a file without a name in the folder dir (O_TMPFILE), which
  // goes with its last descriptor unless LinkAs names it: a copy that is
  // never seen half made, and that a kill leaves nothing of. EOPNOTSUPP
  // (as MapErrno gives it; last_errno() tells) where the file system
  // cannot make such files.
  int CreateUnnamedIn(const std::string& dir);
  // Gives the open file the name path (linkat), never replacing anything
  // that lies there: EEXIST (5) when the name is taken.
  int LinkAs(const std::string& path);
  // The errno of the last open, create or write that failed (0 after one
  // that worked), for messages that name the reason.
  int last_errno() const { return last_errno_; }
  // Opens an existing file for reading and writing.
  int Open(const std::string& path);
  // Opens an existing file for reading only.
  int OpenReadOnly(const std::string& path);
  // The same, but a symbolic link under the name is not followed (5).
  int OpenReadOnlyNoFollow(const std::string& path);
  // Opens an existing work file for reading and writing; a symbolic link
  // under the name is not followed (5).
  int OpenNoFollow(const std::string& path);
  // Closes the file (also when already closed: returns 0 then).
  int Close();
  bool is_open() const { return fd_ >= 0; }

  // Reads exactly n bytes at offset; fewer (end of file) is 100.
  int ReadAt(int64_t offset, void* buffer, size_t n) const;
  // Writes exactly n bytes at offset; fewer is 101.
  int WriteAt(int64_t offset, const void* buffer, size_t n);
  // Size in bytes.
  int Size(int64_t* size) const;
  int Truncate(int64_t size);
  // Commits the file's data and its directory entry while it stays open.
  int Sync();
  // Commits the file's data (and the size), not its other attributes.
  int DataSync();
  // Starts writing the file's changed bytes to the disk and returns without
  // waiting for them, so that a Sync later has less left to do (nothing is
  // durable until then).
  int StartWriteBack();
  // Makes sure that bytes [offset, offset + length) can be written without
  // the disk running full, without changing the file's size (the blocks
  // are allocated beyond its end). 0; kErrDiskFull when there is no room
  // (ENOSPC, EDQUOT); 0 as well where the file system cannot reserve room
  // (the writes themselves then find out).
  int Reserve(int64_t offset, int64_t length);

  // Locks [offset, offset + length) for writing. 33 when another open file
  // holds a lock that overlaps it.
  int Lock(int64_t offset, int64_t length);
  int Unlock(int64_t offset, int64_t length);
  // Sets *locked when another open file holds a lock overlapping the range.
  int TestLock(int64_t offset, int64_t length, bool* locked) const;
  // True when the open file is still the one under path (not removed, nor
  // replaced by another file or a link).
  bool IsNamedBy(const std::string& path) const;
  // Waits in the kernel until no other open file holds a lock overlapping
  // the range (a read lock is taken with waiting and let go at once), so
  // that a station that met another station's lock waits for exactly as
  // long as it is held, without polling or sleeping.
  int WaitUnlocked(int64_t offset, int64_t length) const;

 private:
  friend class FileView;
  int OpenWith(const std::string& path, int flags);
  int OpenAtWith(int dir_fd, const std::string& path, int flags);
  int fd_ = -1;
  int last_errno_ = 0;
};

// A view of the first bytes of an open file, mapped into memory, so that
// reads (and, for a view made writable, overwrites) of what the view covers
// cost no system call. The view and the file are one: the view sees every
// write made through any descriptor, and what is written into the view is
// the file's content (committed by File::Sync like any other write). Only
// bytes below the size last covered may be touched; the caller keeps that
// size within the file's real size, and the file must not be shortened by
// anyone while the view is in use.
class FileView {
 public:
  FileView() = default;
  ~FileView() { Reset(); }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  // Makes bytes [0, size) of file readable through data() (and writable
  // through mutable_data() when writable), mapping more than asked for so
  // that a growing file is mapped again only now and then (a writable view
  // keeps the pages it had mapped). data() may move with each call. The
  // system's error number when the file cannot be mapped so.
  int Cover(const File& file, int64_t size, bool writable);
  // Unmaps the view.
  void Reset();
  // Says that bytes [offset, offset + length) of the view will not be read
  // again soon (a reader walking the file once): the whole pages inside the
  // range leave the process's resident memory. The file is shared, so
  // nothing is lost: the pages stay in the system's cache, written ones
  // included, and reading them again brings them back.
  void Release(int64_t offset, int64_t length) const;
  const uint8_t* data() const { return data_; }
  uint8_t* mutable_data() const { return writable_ ? data_ : nullptr; }
  // Bytes that may be read (the size last covered).
  int64_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  bool writable_ = false;
  int64_t size_ = 0;
  int64_t mapped_ = 0;
};

// A read or write through a view that the file no longer backs (it was
// shortened by another program, or the disk could not supply a page) does
// not end the program: the page is replaced by zero bytes and the fault is
// noted. True, once, after such a fault; the caller then treats what it
// read or wrote since its last look as lost (a short read).
bool TakeViewFault();

// For tests of the disk running full, where no small file system can be
// made: when the environment variable ZR_DISK_ROOM names a file holding a
// decimal number of bytes, every write that makes a file longer uses up
// that many bytes of it and fails with ENOSPC when there are not enough,
// and Reserve fails when there are fewer than it asks for. The file is read
// and written again at each such write, so a test frees room by writing a
// larger number into it.
inline constexpr const char* kDiskRoomVariable = "ZR_DISK_ROOM";

// For crash tests: with ZR_CRASH_AFTER_WRITES=N in the environment, the
// process kills itself (SIGKILL) just before the N-th write of record bytes
// that the record store counts here, as a kill -9 or a power cut between
// two writes would end it. Unset: nothing happens (one test of a number).
inline constexpr const char* kCrashAfterWritesVariable = "ZR_CRASH_AFTER_WRITES";
void CountWrite();

int RemoveFile(const std::string& path);
int RenameFile(const std::string& from, const std::string& to);

// Removes a leftover work file of the program's own naming, never through a
// symbolic link: a regular file is unlinked (*removed true); nothing there
// gives 0 (*removed false); anything else (a symbolic link, a directory, a
// device) is left alone and gives 5 (access denied).
int RemoveLeftover(const std::string& path, bool* removed);

// Commits a directory's entries (after a rename or an unlink in it).
int SyncDirectory(const std::string& dir);

// Gives the file at path the permission bits of the file at model (and,
// when this process runs as root, its owner and group). 0 when model does
// not exist.
int CopyModeAndOwner(const std::string& model, const std::string& path);

// The system's text for an errno value (strerror).
std::string ErrnoText(int err);

// errno of opening path for reading (0 when it can be read; EISDIR for a
// directory), for messages that must name the file and the reason.
int ProbeReadable(const std::string& path);

// Raises the soft open-file limit to at least minimum. When the hard limit
// is lower, the soft limit is raised to the hard limit and the result is 4
// (too many open files); otherwise 0.
int RaiseOpenFileLimit(int minimum);
// The current soft open-file limit.
int64_t OpenFileLimit();
// Sets the soft open-file limit (used to put back a limit saved earlier).
int SetOpenFileLimit(int64_t limit);

}  // namespace zr::platform
