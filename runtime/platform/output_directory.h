// A folder the user named for a program's output (a web site of many files),
// written so that the folder is always either the whole earlier output or
// the whole new one, and so that nothing already in it is written through.
//
//   Open      checks the destination and makes a private staging folder
//             beside it, on the same file system: ".NAME.staging-XXXXXX"
//             (mkdtemp, mode 0700) holding a marker file and the new
//             folder "site". A staging folder that a run which did not
//             finish left beside the destination is removed first: only a
//             folder of this process's user, named so, whose marker file
//             holds the marker text and is not locked by a run still going
//             (the marker is locked while a run uses it), or an empty one.
//   Write...  every file and folder is made new inside the staging folder
//             (O_CREAT|O_EXCL|O_NOFOLLOW, mkdirat): nothing there is ever
//             opened through a link or written twice. These calls may be
//             made from several threads at once.
//   Commit    commits the whole staging folder to the disk (fsync of each
//             file and folder, or one syncfs for a large output), then
//             puts it in place in one step: renamed to the destination when
//             nothing lies there, or exchanged with the earlier output
//             (renameat2 RENAME_EXCHANGE), which is then removed, never
//             following a link and never leaving its file system. The new
//             folder takes the earlier one's permission bits (and, for
//             root, its owner).
//   Abandon   (or the destructor before Commit) removes the staging folder;
//             the destination stays as it was.
//
// The destination:
//   - missing: made by Commit (its missing parent folders by Open);
//   - an existing folder: replaced only when it is empty or is an earlier
//     output by the rule given (it holds the rule's marker as a regular
//     file and nothing at its top that the rule does not name); anything
//     else is refused (ENOTEMPTY), so that no file the program did not make
//     is removed. Commit looks again at the folder it exchanged and puts it
//     back when another program put something else there meanwhile;
//   - a symbolic link to a folder: the link stays a link; the folder it
//     leads to is the one replaced (beside it, in the link's target's
//     parent). A link to nothing is refused (ENOENT);
//   - anything else: refused (ENOTDIR). The root, and a folder that is a
//     mount point (where nothing can be put in its place by a rename), are
//     refused too (EBUSY, EXDEV).
// Where the file system cannot exchange two names, Commit moves the earlier
// output into the staging folder and then the new one into place: for that
// moment the destination is missing, never a mix of the two.
//
// Every call returns 0 or the errno of the failure (ErrnoText gives its
// text). Kill points ("output folder: ...", kill_point.h) mark each step.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zr::platform {

class File;

// What an earlier output of the program looks like.
struct OutputDirectoryRule {
  // A regular file that every complete output holds at its top.
  std::string marker;
  // True for each name that an output may hold at its top.
  std::function<bool(std::string_view name)> own_entry;
};

class OutputDirectory {
 public:
  explicit OutputDirectory(OutputDirectoryRule rule);
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  int Open(const std::string& path);

  // Makes the folder relative (its parent must exist) in the new output;
  // 0 as well when it is there already.
  int MakeDirectory(const std::string& relative) const;
  // Writes a new file relative (its folder must exist) holding bytes.
  int WriteFile(const std::string& relative, std::string_view bytes) const;
  // Writes a new file relative holding the bytes of the file source
  // (opened as a reader would: a link the source is named by is followed).
  int CopyFile(const std::string& relative, const std::string& source) const;

  int Commit();
  void Abandon();

  // The folder that Commit replaces or makes (a link the user named
  // resolved); known after Open.
  const std::string& destination() const { return destination_; }
  // The staging folder while one exists, else "".
  const std::string& staging_path() const { return staging_path_; }
  // The staging folders of earlier runs that Open removed.
  int removed_leftovers() const { return removed_leftovers_; }
  // After a refusal with ENOTEMPTY: the first name at the folder's top that
  // the rule does not name ("" when the folder lacks the marker, so is no
  // earlier output at all).
  const std::string& foreign_entry() const { return foreign_entry_; }
  // After Commit: false when the earlier output could not be removed
  // whole (what is left lies in a staging folder that the next Open
  // removes).
  bool removed_earlier() const { return removed_earlier_; }

 private:
  int CheckEarlier(int dir_fd);
  // A new file relative in the new output, open in *file.
  int CreateNew(const std::string& relative, File* file) const;
  void RemoveLeftovers();
  void CloseAll();

  OutputDirectoryRule rule_;
  std::string destination_;
  std::string parent_;        // the destination's folder
  std::string name_;          // the destination's name in it
  std::string staging_name_;  // the staging folder's name in parent_
  std::string staging_path_;
  int parent_fd_ = -1;
  int staging_fd_ = -1;
  int site_fd_ = -1;
  int marker_fd_ = -1;
  dev_t device_ = 0;
  int removed_leftovers_ = 0;
  std::string foreign_entry_;
  bool removed_earlier_ = true;
  bool keep_staging_ = false;
  mutable std::atomic<int64_t> made_{0};  // files and folders made  // it holds what another program put there
};

}  // namespace zr::platform
