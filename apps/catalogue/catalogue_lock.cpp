#include "apps/catalogue/catalogue_lock.h"

#include <unistd.h>

#include <cstdlib>

#include "apps/catalogue/catalogue_files.h"
#include "runtime/platform/file.h"

namespace zr::catalogue {

std::string LockText(const LockHolder& holder, bool recovery_needed) {
  std::string text = "program=" + holder.program + "\npid=" + std::to_string(holder.pid) + "\n";
  if (recovery_needed) text += "recovery=needed\n";
  return text;
}

bool ParseLockText(std::string_view text, LockHolder* holder, bool* recovery_needed) {
  *holder = LockHolder{};
  *recovery_needed = false;
  bool named = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, eq);
    const std::string value(line.substr(eq + 1));
    if (name == "program") {
      // Kept printable: the text may come from anywhere.
      for (char c : value.substr(0, 32)) {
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
  if (held_ && (mode_ == platform::LockMode::kShared || reader_)) {
    Release();
  } else {
    Abandon();
  }
}

CatalogueLock::Outcome CatalogueLock::Take(std::string_view dir, platform::LockMode mode) {
  return TakeAs(dir, mode, mode == platform::LockMode::kShared);
}

CatalogueLock::Outcome CatalogueLock::TakeToRead(std::string_view dir, bool beside_stations) {
  return TakeAs(dir, beside_stations ? platform::LockMode::kShared : platform::LockMode::kExclusive,
                true);
}

CatalogueLock::Outcome CatalogueLock::TakeAs(std::string_view dir, platform::LockMode mode,
                                             bool reader) {
  Abandon();
  reader_ = reader;
  holder_ = LockHolder{};
  last_writer_ = LockHolder{};
  not_closed_properly_ = false;
  marked_ = false;
  error_ = 0;
  mode_ = mode;
  const std::string path = CataloguePath(dir, kLockFileName);
  int rc = file_.Acquire(path, mode);
  if (reader && mode == platform::LockMode::kExclusive &&
      (rc == platform::kErrAccessDenied || rc == platform::kErrFileNotFound)) {
    // A directory this reader may only read (or a lock file it may only
    // read): nobody can change the catalogue there, so it reads as a shared
    // reader would.
    mode_ = platform::LockMode::kShared;
    rc = file_.Acquire(path, mode_);
  }
  if (rc == platform::kErrLockViolation) {
    bool in_use = false;
    std::string text;
    bool mark = false;
    if (platform::LockFile::Probe(path, &in_use, &text) == 0) ParseLockText(text, &holder_, &mark);
    return Outcome::kInUse;
  }
  if (rc == platform::kErrFileNotFound && mode_ == platform::LockMode::kShared) {
    held_ = true;  // a directory nobody can change
    return Outcome::kTaken;
  }
  if (rc != 0) {
    error_ = rc;
    return Outcome::kFailed;
  }
  held_ = true;
  std::string text;
  if (file_.ReadText(&text) == 0) {
    bool mark = false;
    not_closed_properly_ = ParseLockText(text, &last_writer_, &mark);
    marked_ = mark;
  }
  if (!reader_) {
    const int written = WriteText();
    if (written != 0) {
      error_ = written;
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

void CatalogueLock::MarkForRecovery() {
  if (!held_ || reader_ || marked_) return;
  marked_ = true;
  WriteText();
}

void CatalogueLock::ClearRecoveryMark() {
  if (!held_ || reader_) return;
  marked_ = false;
  not_closed_properly_ = false;
  WriteText();
}

void CatalogueLock::Release() {
  if (!held_) return;
  if (reader_ && mode_ == platform::LockMode::kShared) {
    // Stations come and go at any moment: a reader that made the lock file
    // exclusive to remove it would turn away one that came just then. An
    // empty lock file means nothing, so it stays.
    file_.Release();
  } else if (reader_) {
    file_.ReleaseRemovingEmpty();
  } else if (!marked_) {
    file_.RemoveAndRelease();
  } else {
    file_.Release();
  }
  held_ = false;
}

void CatalogueLock::Abandon() {
  file_.Release();
  held_ = false;
}

}  // namespace zr::catalogue
