// A file the user named for output, written so that it is never left half
// written and never replaced when it is not a regular file.
//
//   - A regular file, or a name where nothing lies yet, is written under a
//     work name beside it (".NAME.partial", made with O_EXCL|O_NOFOLLOW once
//     a regular file that a killed run left under it is removed; anything
//     else under that name is never followed and makes Open fail) and
//     renamed into place by Commit, after the bytes are on disk; an existing
//     file's permission bits (and, for root, its owner) are kept. Abandon,
//     or destroying the object before Commit, removes the work file: the
//     destination stays as it was.
//   - A symbolic link the user named is followed: its target is the file
//     written as above (the link stays a link).
//   - Anything else (a device such as /dev/null, a named pipe, a socket)
//     and the names of the process's own descriptors (/dev/stdout,
//     /dev/stderr, /dev/fd/N, /proc/self/fd/N) is opened and written
//     directly, from where it stands: never created, emptied, replaced,
//     unlinked or chmodded. Such output cannot be taken back.
//
// Every call gives the system's error number (file.h), 0 for success; errno()
// keeps the errno of the failure for messages.
#pragma once

#include <cstddef>
#include <string>

namespace zr::platform {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the destination path as described above.
  int Open(const std::string& path);
  // Writes all n bytes.
  int Write(const void* data, size_t n);
  // Puts the output in place: for a regular file commits it to disk and
  // renames the work file over the destination; for direct output flushes
  // nothing more and closes.
  int Commit();
  // Gives the output up: the work file is removed (direct output stays as
  // written).
  void Abandon();

  // True when the destination is written directly (not a regular file).
  bool direct() const { return direct_; }
  // The work file's name while one exists, else "".
  const std::string& work_path() const { return work_path_; }
  int errno_value() const { return errno_; }
  // True when Open removed a work file that an earlier run left.
  bool removed_leftover() const { return removed_leftover_; }

 private:
  int Fail(int err);

  int fd_ = -1;
  bool direct_ = false;
  std::string target_;     // the file renamed over (a symbolic link's target)
  std::string work_path_;  // the work file beside it
  int errno_ = 0;
  bool removed_leftover_ = false;
};

// True for the names of the process's own descriptors: /dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N. *fd receives N.
bool IsDescriptorPath(const std::string& path, int* fd);

}  // namespace zr::platform
