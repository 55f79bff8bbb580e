// Replacing a set of files in one directory as one step.
//
// A batch program (the importer, the recovery program) builds new files under
// work names beside the files they replace, then hands them to a Replacement:
//
//   1. each work file gets the permission bits (and, for root, the owner) of
//      the file it replaces, and is committed to disk;
//   2. the journal ZRREPL.JNL is written (under ZRREPL.JN_, committed, then
//      renamed): from this moment the replacement is decided;
//   3. each work file is renamed over its file;
//   4. the journal is removed.
//
// A program killed at any moment leaves either no journal (nothing was
// replaced: the old files are whole; its work files are leftovers) or a
// complete journal, from which FinishInterruptedReplacement, called by
// every program before it opens the files, renames the work files that are
// still there. No program therefore opens a mix of old and new files.
//
// Journal layout (text, one entry a line):
//   "ZRREPL 1"
//   "<work name>\t<file name>"   (names inside the directory, no "/")
//   "end <number of entries>"
// A journal that does not read so is not used, and reported.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::store {

inline constexpr std::string_view kReplacementJournal = "ZRREPL.JNL";
inline constexpr std::string_view kReplacementJournalWork = "ZRREPL.JN_";

class Replacement {
 public:
  // dir: the directory of the files ("" for the current one).
  explicit Replacement(std::string dir);

  // Adds a work file that replaces file_name (both names inside dir).
  void Add(std::string work_name, std::string file_name);

  // Carries the replacement out (steps 1 to 4). False with the reason when
  // it could not be decided (nothing replaced, the work files stay) or,
  // after the decision, a rename failed (the journal stays, so the next
  // program finishes it).
  bool Commit(std::string* error);
  // True once the journal is in place: the replacement will be completed
  // (by this program or the next), so the work files must stay.
  bool decided() const { return decided_; }

 private:
  std::string Path(std::string_view name) const;

  std::string dir_;
  std::vector<std::pair<std::string, std::string>> moves_;
  bool decided_ = false;
};

// What FinishInterruptedReplacement did.
struct ReplacementOutcome {
  enum class Kind {
    kNothing,   // no journal: nothing was pending
    kFinished,  // an interrupted replacement was completed
    kFailed,    // one was pending and could not be completed (see message)
  };
  Kind kind = Kind::kNothing;
  // One line for the user (empty for kNothing).
  std::string message;
};

// Completes a replacement that a program killed after deciding it left in
// dir; removes an unfinished journal (a replacement never decided).
ReplacementOutcome FinishInterruptedReplacement(const std::string& dir);

}  // namespace zr::store
