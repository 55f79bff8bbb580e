// One program at a time changes a catalogue: the lock file KEEPSK1.LCK
// beside the data file.
//
// A program that changes the catalogue takes the lock file exclusively for
// as long as it has the catalogue's files open and writes its name and pid
// into it; a program that only reads takes it shared (any number of
// readers, never beside a writer). A second program is told at once who
// holds the catalogue and changes nothing: nothing ever waits for the lock.
// The lock is an open-file-description lock (platform::LockFile), so it
// goes with the holder however the holder ends.
//
// The file's text (lines of NAME=VALUE):
//   program=keepsake      the program that changes the catalogue
//   pid=12345             its process number
//   recovery=needed       only when the catalogue needs the recovery program
//
// A writer that ends cleanly (its files closed) removes the file. So a lock
// file with a writer's text and no lock held means that the last writer
// ended without closing its files (killed, a power cut, a fatal error), or
// that it marked the catalogue for recovery: the next program says "the
// catalogue was not closed properly" (not_closed_properly()). A reader
// never writes the file; an empty file (a reader's, when no writer had
// made one) means nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform/lock_file.h"

namespace zr::catalogue {

inline constexpr std::string_view kLockFileName = "KEEPSK1.LCK";
inline constexpr std::string_view kNotClosedProperlyText =
    "the catalogue was not closed properly";
// What a program that only reads says about such a catalogue.
inline constexpr std::string_view kNeedsRecoveryText =
    "The catalogue was not closed properly: run the recovery program first.";

// A program named in a lock file.
struct LockHolder {
  std::string program;  // empty when not known
  int64_t pid = 0;
};

class CatalogueLock {
 public:
  enum class Outcome {
    kTaken,   // held now
    kInUse,   // another program holds it: holder() says who
    kFailed,  // the lock file cannot be made or locked: error()
  };

  // program: the name written into the lock file (keepsake, salvo, ...).
  explicit CatalogueLock(std::string program);
  // A writer lets go without the clean end (see Abandon); a reader as at
  // its clean end.
  ~CatalogueLock();
  CatalogueLock(const CatalogueLock&) = delete;
  CatalogueLock& operator=(const CatalogueLock&) = delete;

  // Takes the lock file of the catalogue in dir. Exclusive: for a program
  // that changes the catalogue (its name and pid are written at once).
  // Shared: for one that only reads it; where a reader can neither find nor
  // make the lock file (a directory it may only read) it is taken as held,
  // since nobody can change the catalogue there.
  Outcome Take(std::string_view dir, platform::LockMode mode);
  // For a program that only reads: shared beside stations in shared mode
  // (beside_stations), else exclusive, since a reader without shared mode
  // needs the catalogue to itself; it never writes into the lock file.
  // Alone, it removes an empty lock file at its end; beside stations the
  // file stays (empty), since removing it would turn away a station that
  // comes at that moment.
  Outcome TakeToRead(std::string_view dir, bool beside_stations);
  bool held() const { return held_; }

  // After kInUse: who holds the catalogue.
  const LockHolder& holder() const { return holder_; }
  // After kFailed: the system's error number.
  int error() const { return error_; }
  // "The catalogue is in use by keepsake (pid 12345)."
  std::string InUseText() const;

  // After kTaken: the last writer ended without closing its files, or the
  // catalogue was marked for recovery.
  bool not_closed_properly() const { return not_closed_properly_; }
  // The writer named in the lock file found (for the message).
  const LockHolder& last_writer() const { return last_writer_; }

  // Marks the catalogue for the recovery program (exclusive holders): the
  // mark stays after this program ends, and the next program says the
  // catalogue was not closed properly.
  void MarkForRecovery();
  // Takes a mark off again (after the recovery program's rebuild ran).
  void ClearRecoveryMark();
  bool marked() const { return marked_; }

  // The clean end, once the files are closed: an exclusive holder removes
  // the lock file (unless marked for recovery), a shared one lets go.
  void Release();
  // Lets go without the clean end: the lock file stays as it is, so that
  // the next program knows the files were not closed.
  void Abandon();

 private:
  int WriteText();
  Outcome TakeAs(std::string_view dir, platform::LockMode mode, bool reader);

  std::string program_;
  platform::LockFile file_;
  bool held_ = false;
  platform::LockMode mode_ = platform::LockMode::kExclusive;
  LockHolder holder_;
  LockHolder last_writer_;
  int error_ = 0;
  bool not_closed_properly_ = false;
  bool marked_ = false;
  bool reader_ = false;  // taken to read: the file's text is never written
};

// The lock file's text, and its reading (unknown lines are skipped).
std::string LockText(const LockHolder& holder, bool recovery_needed);
// False when the text names no writer (an empty file).
bool ParseLockText(std::string_view text, LockHolder* holder, bool* recovery_needed);

}  // namespace zr::catalogue
