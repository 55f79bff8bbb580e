// A lock file: a small file whose open-file-description locks (F_OFD_SETLK)
// tell other programs that someone is using what the file stands for, and
// whose text says who.
//
// The locks belong to the open file, not to the process: they are dropped
// when the file is closed, also when the process is killed, so a lock file
// that is there with no lock held is what an ending without clean-up leaves.
//
// Three kinds of holder, told apart by the bytes of the file they lock (the
// locks lie on bytes 0 to 2 whatever the file's text; a lock covers a byte
// also beyond the file's end):
//
//   byte 0  W  held by writers: exclusively by a kExclusive holder, shared
//              by every kShared holder
//   byte 1  R  held by readers: exclusively by a kExclusive holder, shared
//              by every kRead holder
//   byte 2  S  set-up: held exclusively by one kShared holder at a time for
//              the moment it opens (or makes) what the file stands for, and
//              by a holder that removes the file, for that moment
//
//   kExclusive  locks bytes 0 and 1 exclusively in one step: alone.
//   kShared     locks byte 0 shared, then finds byte 1 free: beside other
//               kShared holders, never beside a kRead or kExclusive one.
//   kRead       locks byte 1 shared, then finds byte 0 free: beside other
//               kRead holders, never beside a kShared or kExclusive one.
//
// Each side sets its own byte first and only then tests the other's, so of
// two that come at the same instant both may be refused, never both let in.
// Nothing ever waits for these locks: a conflict is reported at once. Only
// the set-up byte is waited for (in the kernel, nothing polls), since it is
// held just while files are opened or made or the lock file is removed,
// never while a person is asked: a caller that meets a conflict while it
// is held waits for it and then tries again.
//
// The file is opened without following a symlink. After the lock is taken
// the file is checked to be still the one under the path (a holder that
// removes the file as it ends may have done so between the open and the
// lock); when it is not, the open is tried again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zr::platform {

enum class LockMode { kExclusive, kShared, kRead };

class LockFile {
 public:
  LockFile() = default;
  // Releases the lock (the file stays).
  ~LockFile() { Release(); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  // Opens path (created when missing) and takes the lock of mode without
  // waiting. 0 when held; kErrLockViolation (33) when another open file
  // holds a lock that conflicts; kErrFileNotFound when a kShared or kRead
  // lock is asked for where the file neither exists nor can be made (a
  // directory that may only be read: nobody can write there either); else
  // the system's error number.
  int Acquire(const std::string& path, LockMode mode);
  bool held() const { return fd_ >= 0; }
  LockMode mode() const { return mode_; }

  // The set-up byte (kShared holders): waits while another holder has it,
  // then holds it until EndSetUp. before_wait (when given) runs once the
  // byte is found held, before the wait. 0, or the system's error number.
  int BeginSetUp(const std::function<void()>& before_wait = {});
  void EndSetUp();

  // The file's whole text (at most 4096 bytes are read).
  int ReadText(std::string* text) const;
  // Replaces the file's text and commits it (exclusive holders only).
  int WriteText(std::string_view text);

  // Removes the file and then lets the lock go: the clean end of an
  // exclusive holder.
  void RemoveAndRelease();
  // Lets the lock go; the file stays as it is.
  void Release();
  // When no one else holds any lock on the file and it is empty, removes
  // it; then lets the lock go. The last reader leaves nothing behind.
  void ReleaseRemovingEmpty();

  // Reads the text of the lock file at path without locking anything.
  // *in_use tells whether some open file holds a lock on it. 0, or the
  // system's error number (kErrFileNotFound when there is no such file).
  static int Probe(const std::string& path, bool* in_use, std::string* text);
  // Removes what a holder killed before its clean end left under path: a
  // regular file of this user (a link, a device or another user's file is
  // never touched) on which no open file holds a lock of any kind. The file
  // is locked whole while it is removed, so a holder that takes its lock
  // meanwhile keeps it. True when it was removed.
  static bool RemoveUnheld(const std::string& path);

 private:
  int fd_ = -1;
  LockMode mode_ = LockMode::kExclusive;
  std::string path_;
};

}  // namespace zr::platform
