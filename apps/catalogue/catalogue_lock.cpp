/*
 * Decides whether a program may work on a catalogue, and leaves a trace when an exclusive writer
 * does not end cleanly. Take gets the lock, reads the text an earlier writer left, and only then
 * writes its own text over it. Release is the clean end and may remove the file; Abandon only lets
 * go, so a writer's text stays for the next Take to find. The recovery mark is carried from one
 * writer to the next through that text until ClearRecoveryMark.
 */
#include "apps/catalogue/catalogue_lock.h"

#include <unistd.h>

#include <cstdlib>

#include "apps/catalogue/catalogue_files.h"
#include "runtime/platform/file.h"
#include "runtime/platform/kill_point.h"

namespace zr::catalogue {

// For program "salvo", pid 42 and a needed recovery the lines are program=salvo, pid=42 and
// recovery=needed.
std::string LockText(const LockHolder& holder, bool recovery_needed) {
  std::string text = "program=" + holder.program + "\npid=" + std::to_string(holder.pid) + "\n";
  if (recovery_needed) text += "recovery=needed\n";
  return text;
}

// One known name is enough for true, even when its value is unusable. A pid that is not a number
// becomes 0, which InUseText treats as not known.
bool ParseLockText(std::string_view text, LockHolder* holder, bool* recovery_needed) {
  *holder = LockHolder{};
  *recovery_needed = false;
  bool named = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a newline, end is npos: the line is the whole rest, and the next step empties text,
    // which ends the loop.
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, eq);
    const std::string value(line.substr(eq + 1));
    if (name == "program") {
      // Kept printable: the text may come from anywhere.
      for (char c : value.substr(0, 32)) {
        // Spaces are dropped as well as control characters, and only the first 32 characters of
        // the value are looked at.
        if (c > ' ' && c < 127) holder->program.push_back(c);
      }
      named = true;
    } else if (name == "pid") {
      holder->pid = std::strtoll(value.c_str(), nullptr, 10);
      named = true;
    } else if (name == "recovery") {
      *recovery_needed = value == "needed";
      named = true;
    }
  }
  return named;
}

CatalogueLock::CatalogueLock(std::string program) : program_(std::move(program)) {}

CatalogueLock::~CatalogueLock() {
  // A writer must call Release itself: if it is destroyed while holding the lock, its text stays
  // and the next program takes the catalogue as not closed properly.
  if (held_ && !writes_text()) {
    Release();
  } else {
    Abandon();
  }
}

CatalogueLock::Outcome CatalogueLock::TakeToRead(std::string_view dir, bool beside_stations) {
  return Take(dir, beside_stations ? platform::LockMode::kShared : platform::LockMode::kRead);
}

CatalogueLock::Outcome CatalogueLock::Take(std::string_view dir, platform::LockMode mode) {
  // A lock still held from an earlier Take is let go first, without its clean end.
  Abandon();
  holder_ = LockHolder{};
  last_writer_ = LockHolder{};
  not_closed_properly_ = false;
  marked_ = false;
  error_ = 0;
  mode_ = mode;
  const std::string path = CataloguePath(dir, kLockFileName);
  const int rc = file_.Acquire(path, mode);
  if (rc == platform::kErrLockViolation) {
    bool in_use = false;
    std::string text;
    bool mark = false;
    // Only an exclusive writer leaves a name here. Beside stations or readers holder_ stays empty,
    // and InUseText falls back to "another program".
    if (platform::LockFile::Probe(path, &in_use, &text) == 0) ParseLockText(text, &holder_, &mark);
    return Outcome::kInUse;
  }
  // From here held_ is true although file_ holds nothing, which is why BeginSetUp and EndSetUp ask
  // file_.held() too. An exclusive writer is never let in this way.
  if (rc == platform::kErrFileNotFound && mode_ != platform::LockMode::kExclusive) {
    held_ = true;  // a directory nobody can change
    return Outcome::kTaken;
  }
  if (rc != 0) {
    error_ = rc;
    return Outcome::kFailed;
  }
  held_ = true;
  std::string text;
  // Must come before WriteText, which replaces this text. A mark found here goes into marked_, so
  // the new text repeats it and Release keeps the file.
  if (file_.ReadText(&text) == 0) {
    bool mark = false;
    not_closed_properly_ = ParseLockText(text, &last_writer_, &mark);
    marked_ = mark;
  }
  if (writes_text()) {
    const int written = WriteText();
    if (written != 0) {
      error_ = written;
      // A writer without its text in the file would leave no trace if it were killed, so it does
      // not keep the lock.
      Abandon();
      return Outcome::kFailed;
    }
  }
  return Outcome::kTaken;
}

int CatalogueLock::WriteText() {
  return file_.WriteText(LockText(LockHolder{program_, static_cast<int64_t>(::getpid())}, marked_));
}

std::string CatalogueLock::InUseText() const {
  if (holder_.program.empty() || holder_.pid <= 0) {
    return "The catalogue is in use by another program.";
  }
  return "The catalogue is in use by " + holder_.program + " (pid " + std::to_string(holder_.pid) +
         ").";
}

int CatalogueLock::BeginSetUp() {
  if (!held_ || mode_ != platform::LockMode::kShared || !file_.held()) return 0;
  // The moment a station finds another setting up: a kill point, so that a
  // test can meet it there.
  return file_.BeginSetUp([] { platform::KillPoint("catalogue: waits for another station's set-up"); });
}

void CatalogueLock::EndSetUp() {
  if (file_.held()) file_.EndSetUp();
}

void CatalogueLock::MarkForRecovery() {
  if (!held_ || !writes_text() || marked_) return;
  // Set before WriteText, which takes the mark from this field.
  marked_ = true;
  WriteText();
}

// Must run before Release, which removes an exclusive writer's file only when marked_ is false.
void CatalogueLock::ClearRecoveryMark() {
  if (!held_ || !writes_text()) return;
  marked_ = false;
  not_closed_properly_ = false;
  WriteText();
}

void CatalogueLock::Release() {
  if (!held_) return;
  if (mode_ == platform::LockMode::kShared) {
    // Stations come and go at any moment, and one may be setting up: an
    // empty lock file means nothing, so it stays.
    file_.Release();
  } else if (mode_ == platform::LockMode::kRead) {
    // The last reader leaves nothing behind (another one that comes at
    // that moment waits for the removal and makes the file again).
    file_.ReleaseRemovingEmpty();
  } else if (!marked_) {
    file_.RemoveAndRelease();
  } else {
    file_.Release();
  }
  held_ = false;
}

// Works with nothing held too, as Take and the destructor need. Neither the text nor marked_ is
// touched.
void CatalogueLock::Abandon() {
  file_.Release();
  held_ = false;
}

}  // namespace zr::catalogue
