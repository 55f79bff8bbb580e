/*
 * Swaps a set of finished work files into place so that an interruption can be repaired later.
 * Commit checks every pair first, syncs the work files, renames a finished journal into place and
 * then performs the renames in the order of the Add calls. FinishInterruptedReplacement reads that
 * journal back through ReadJournal and does the renames still open. Neither function records
 * progress: a work file that is gone counts as renamed, so recovery can itself be interrupted and
 * run again. Writer and reader share kHeader, SafeName and the end line, which have to change
 * together.
 */
#include "runtime/store/replacement.h"

#include "runtime/platform/file.h"
#include "runtime/platform/kill_point.h"
#include "runtime/platform/path.h"
#include "runtime/store/store.h"

namespace zr::store {

namespace {

constexpr std::string_view kHeader = "ZRREPL 1";

// Both names of an entry must stay inside the directory and fit the journal's format. A tab inside
// a name would shift the split between the two names, and a line break would start a false entry.
bool SafeName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name.find('\t') == std::string_view::npos && name.find('\n') == std::string_view::npos;
}

// Reads the journal; false when it does not hold a whole journal.
bool ReadJournal(const std::string& path, std::vector<std::pair<std::string, std::string>>* moves) {
  platform::File f;
  if (f.OpenReadOnlyNoFollow(path) != 0) return false;  // a planted link is no journal
  int64_t size = 0;
  if (f.Size(&size) != 0 || size <= 0 || size > (1 << 20)) return false;
  std::string text(static_cast<size_t>(size), '\0');
  if (f.ReadAt(0, text.data(), text.size()) != 0) return false;
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // every line ends in a line break
    lines.push_back(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  if (lines.size() < 2 || lines.front() != kHeader) return false;
  // Header and end line are not entries: with two moves there are four lines, so the last must
  // read "end 2". A journal that was cut off or lacks an entry fails here.
  const std::string tail = "end " + std::to_string(lines.size() - 2);
  if (lines.back() != tail) return false;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const size_t tab = lines[i].find('\t');
    if (tab == std::string_view::npos) return false;
    const std::string_view work = lines[i].substr(0, tab);
    const std::string_view file = lines[i].substr(tab + 1);
    if (!SafeName(work) || !SafeName(file)) return false;
    // Entries before a bad line are already in moves when false is returned, so the caller must
    // not use them then.
    moves->emplace_back(std::string(work), std::string(file));
  }
  return true;
}

}  // namespace

Replacement::Replacement(std::string dir) : dir_(std::move(dir)) {}

std::string Replacement::Path(std::string_view name) const { return platform::JoinPath(dir_, name); }

void Replacement::Add(std::string work_name, std::string file_name) {
  moves_.emplace_back(std::move(work_name), std::move(file_name));
}

bool Replacement::Commit(std::string* error) {
  for (const auto& [work, file] : moves_) {
    if (!SafeName(work) || !SafeName(file)) {
      *error = "not a file name inside the directory: " + work + " / " + file;
      return false;
    }
  }
  // Only regular files (or names where nothing lies) are replaced: anything
  // else in the way would make a rename fail after the decision.
  for (const auto& [work, file] : moves_) {
    if (platform::PathExists(Path(file)) && !platform::IsRegularFile(Path(file))) {
      *error = Path(file) + ": not a regular file; nothing was replaced";
      return false;
    }
    if (!platform::IsRegularFile(Path(work))) {
      *error = Path(work) + ": the work file is missing; nothing was replaced";
      return false;
    }
  }
  // 1. Modes and owners of the files replaced, then the bytes on disk.
  for (const auto& [work, file] : moves_) {
    int rc = platform::CopyModeAndOwner(Path(file), Path(work));
    if (rc != 0) {
      *error = Path(work) + ": cannot take the mode of " + file + ": " +
               std::string(CodeText(rc));
      return false;
    }
    platform::File f;
    // The bytes must be on disk before a journal can name this file; otherwise a power loss could
    // leave a decided replacement that renames incomplete data over a whole file.
    rc = f.Open(Path(work));
    if (rc == 0) rc = f.Sync();
    if (rc != 0) {
      *error = Path(work) + ": cannot commit to disk" +
               (f.last_errno() != 0 ? ": " + platform::ErrnoText(f.last_errno()) : std::string());
      return false;
    }
    platform::KillPoint("replacement: work file committed");
  }
  // 2. The journal decides the replacement.
  std::string text(kHeader);
  text += '\n';
  for (const auto& [work, file] : moves_) text += work + "\t" + file + "\n";
  text += "end " + std::to_string(moves_.size()) + "\n";
  const std::string journal_work = Path(kReplacementJournalWork);
  {
    platform::File f;
    int rc = f.Create(journal_work);
    if (rc == 0) rc = f.WriteAt(0, text.data(), text.size());
    if (rc == 0) rc = f.Sync();
    if (rc != 0) {
      *error = journal_work + ": cannot write the replacement journal" +
               (f.last_errno() != 0 ? ": " + platform::ErrnoText(f.last_errno()) : std::string());
      f.Close();
      platform::RemoveFile(journal_work);
      return false;
    }
  }
  platform::KillPoint("replacement: journal written");
  // The journal gets its final name only after its text is synced, so recovery does not meet a
  // partly written one under that name.
  if (platform::RenameFile(journal_work, Path(kReplacementJournal)) != 0) {
    *error = Path(kReplacementJournal) + ": cannot put the replacement journal in place";
    platform::RemoveFile(journal_work);
    return false;
  }
  // Set before the renames, so that a failed rename still tells the caller to keep the work files.
  decided_ = true;
  // The journal's name has to reach the disk before the first file rename does; otherwise a crash
  // could keep some renames and lose the journal that completes the rest.
  platform::SyncDirectory(dir_);
  platform::KillPoint("replacement: decided");
  // 3. The renames.
  for (const auto& [work, file] : moves_) {
    if (platform::RenameFile(Path(work), Path(file)) != 0) {
      *error = Path(file) + ": cannot be replaced by " + work +
               " (the next program that opens the files finishes the replacement)";
      return false;
    }
    platform::KillPoint("replacement: file renamed");
  }
  // For the same reason the renames go to disk before the journal is removed.
  platform::SyncDirectory(dir_);
  // 4. Done.
  platform::RemoveFile(Path(kReplacementJournal));
  platform::SyncDirectory(dir_);
  return true;
}

ReplacementOutcome FinishInterruptedReplacement(const std::string& dir) {
  ReplacementOutcome outcome;
  const std::string journal = platform::JoinPath(dir, kReplacementJournal);
  const std::string journal_work = platform::JoinPath(dir, kReplacementJournalWork);
  bool removed = false;
  // A journal still being written: the replacement was never decided.
  platform::RemoveLeftover(journal_work, &removed);
  bool journal_there = false;
  {
    platform::File probe;
    const int rc = probe.OpenReadOnlyNoFollow(journal);
    // A missing journal is told apart from one that cannot be opened. Other errors go on to
    // ReadJournal, whose false becomes kFailed instead of passing for nothing pending.
    journal_there = rc != platform::kErrFileNotFound && rc != platform::kErrPathNotFound;
  }
  if (!journal_there) return outcome;
  std::vector<std::pair<std::string, std::string>> moves;
  if (!ReadJournal(journal, &moves)) {
    outcome.kind = ReplacementOutcome::Kind::kFailed;
    outcome.message = journal + ": damaged replacement journal; the files were left as they are";
    return outcome;
  }
  int renamed = 0;
  for (const auto& [work, file] : moves) {
    const std::string from = platform::JoinPath(dir, work);
    if (!platform::IsRegularFile(from)) continue;  // renamed before the program ended
    const int rc = platform::RenameFile(from, platform::JoinPath(dir, file));
    if (rc == platform::kErrFileNotFound) continue;  // another program put it in place
    if (rc != 0) {
      outcome.kind = ReplacementOutcome::Kind::kFailed;
      outcome.message = platform::JoinPath(dir, file) +
                        ": an interrupted replacement cannot be finished (the directory cannot "
                        "be changed); run the program again as a user who may write here";
      // The journal stays, and the renames already made are skipped by the next attempt.
      return outcome;
    }
    ++renamed;
  }
  platform::SyncDirectory(dir);
  const int removed_rc = platform::RemoveFile(journal);
  platform::SyncDirectory(dir);
  // Both conditions are needed: if this call renamed even one file, it reports kFinished although
  // another program removed the journal first.
  if (removed_rc == platform::kErrFileNotFound && renamed == 0) return outcome;  // finished by another
  outcome.kind = ReplacementOutcome::Kind::kFinished;
  std::string names;
  for (const auto& move : moves) names += (names.empty() ? "" : ", ") + move.second;
  // The first number is what this call renamed: a kill after the first of two renames gives "1 of
  // 2".
  outcome.message = "finished an interrupted replacement of " + names + " (" +
                    std::to_string(renamed) + " of " + std::to_string(moves.size()) +
                    " still to be put in place)";
  return outcome;
}

}  // namespace zr::store
