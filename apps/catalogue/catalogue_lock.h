// Who may work on a catalogue beside whom: the lock file KEEPSK1.LCK beside
// the data file.
//
// Three kinds of program, and who is let in beside whom:
//
//                     exclusive   station   reader
//   exclusive writer  refused     refused   refused
//   station           refused     allowed   refused
//   reader            refused     refused   allowed
//
// An exclusive writer (a program that changes the catalogue without shared
// mode) has it to itself for as long as it has the catalogue's files open,
// and writes its name and pid into the lock file. Stations work in shared
// mode (record locks, platform::LockMode::kShared): the data-entry program
// with the shared switch, and programs that read with the switch beside
// them. A reader reads without shared mode and without record locks, so it
// needs no program at all that changes the catalogue beside it; any number
// of readers read together. A program that is refused is told at once who
// holds the catalogue and changes nothing: nothing ever waits for the lock.
// The locks are open-file-description locks on bytes of the file
// (platform::LockFile describes them), so they go with the holder however
// the holder ends.
//
// The file's text (lines of NAME=VALUE):
//   program=keepsake      the program that changes the catalogue
//   pid=12345             its process number
//   recovery=needed       only when the catalogue needs the recovery program
//
// An exclusive writer that ends cleanly (its files closed) removes the file.
// So a lock file with a writer's text and no lock held means that the last
// writer ended without closing its files (killed, a power cut, a fatal
// error), or that it marked the catalogue for recovery: the next program
// says "the catalogue was not closed properly" (not_closed_properly()).
// Stations and readers never write the file. Stations leave it behind
// empty; the last reader removes an empty one: an empty file means nothing.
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

  // Takes the lock file of the catalogue in dir for a program that changes
  // it: kExclusive, an exclusive writer (its name and pid are written at
  // once); kShared, a station; kRead, a reader (as TakeToRead).
  Outcome Take(std::string_view dir, platform::LockMode mode);
  // For a program that only reads: as a station beside the stations in
  // shared mode (beside_stations), else as a reader. It never writes into
  // the lock file. Where it can neither find nor make the lock file (a
  // directory it may only read) the lock is taken as held, since nobody can
  // change the catalogue there.
  Outcome TakeToRead(std::string_view dir, bool beside_stations);
  bool held() const { return held_; }

  // Around the opening of the catalogue's files by a station (shared mode):
  // one station at a time opens them, or makes them in an empty directory,
  // so that of stations started together only one makes a new catalogue and
  // the others open it. A station waits here while another one opens its
  // files (a moment, nobody is asked anything meanwhile). Other holders are
  // alone or never make files: nothing is done for them. BeginSetUp gives
  // 0, or the system's error number.
  int BeginSetUp();
  void EndSetUp();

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

  // The clean end, once the files are closed: an exclusive writer removes
  // the lock file (unless marked for recovery), the last reader an empty
  // one; stations let go.
  void Release();
  // Lets go without the clean end: the lock file stays as it is, so that
  // the next program knows the files were not closed.
  void Abandon();

 private:
  int WriteText();
  // Only an exclusive writer writes the file's text.
  bool writes_text() const { return mode_ == platform::LockMode::kExclusive; }

  std::string program_;
  platform::LockFile file_;
  bool held_ = false;
  platform::LockMode mode_ = platform::LockMode::kExclusive;
  LockHolder holder_;
  LockHolder last_writer_;
  int error_ = 0;
  bool not_closed_properly_ = false;
  bool marked_ = false;
};

// The lock file's text, and its reading (unknown lines are skipped).
std::string LockText(const LockHolder& holder, bool recovery_needed);
// False when the text names no writer (an empty file).
bool ParseLockText(std::string_view text, LockHolder* holder, bool* recovery_needed);

}  // namespace zr::catalogue
