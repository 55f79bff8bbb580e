// A lock file: a small file whose open-file-description lock (F_OFD_SETLK
// over the whole file) tells other programs that someone is using what the
// file stands for, and whose text says who.
//
// The lock belongs to the open file, not to the process: it is dropped when
// the file is closed, also when the process is killed, so a lock file that
// is there with no lock held is what an ending without clean-up leaves.
//
// Exclusive: one holder at a time, no shared holder beside it. Shared: any
// number of shared holders, never beside an exclusive one. Nothing ever
// waits for a lock: a conflict is reported at once.
//
// The file is opened without following a symlink. After the lock is taken
// the file is checked to be still the one under the path (a holder that
// removes the file as it ends may have done so between the open and the
// lock); when it is not, the open is tried again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr::platform {

enum class LockMode { kExclusive, kShared };

class LockFile {
 public:
  LockFile() = default;
  // Releases the lock (the file stays).
  ~LockFile() { Release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Opens path (created when missing) and takes the lock in mode without
  // waiting. 0 when held; kErrLockViolation (33) when another open file
  // holds a lock that conflicts; kErrFileNotFound when a shared lock is
  // asked for where the file neither exists nor can be made (a directory
  // that may only be read: nobody can write there either); else the
  // system's error number.
  int Acquire(const std::string& path, LockMode mode);
  bool held() const { return fd_ >= 0; }
  LockMode mode() const { return mode_; }

  // The file's whole text (at most 4096 bytes are read).
  int ReadText(std::string* text) const;
  // Replaces the file's text and commits it (exclusive holders only).
  int WriteText(std::string_view text);

  // Removes the file and then lets the lock go: the clean end of an
  // exclusive holder.
  void RemoveAndRelease();
  // Lets the lock go; the file stays as it is.
  void Release();
  // For a shared holder: when no one else holds the file and it is empty
  // (no writer ever wrote it), removes it; then lets the lock go. A reader
  // leaves nothing behind.
  void ReleaseRemovingEmpty();

  // Reads the text of the lock file at path without locking anything.
  // *in_use tells whether some open file holds a lock on it. 0, or the
  // system's error number (kErrFileNotFound when there is no such file).
  static int Probe(const std::string& path, bool* in_use, std::string* text);

 private:
  int fd_ = -1;
  LockMode mode_ = LockMode::kExclusive;
  std::string path_;
};

}  // namespace zr::platform
