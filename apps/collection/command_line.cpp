/*
 * Opens a catalogue for reading in a fixed order: the data file is looked for, the lock is taken,
 * then the files are opened over the store whose switches were set before. The progress line is
 * redrawn in place on the standard error, and shown_ remembers whether there is one to remove.
 */
#include "apps/collection/command_line.h"

#include <cstdio>
#include <utility>

#include "apps/catalogue/lock_refusal.h"
#include "runtime/foundation/shared_mode.h"
#include "runtime/platform/env.h"
#include "runtime/platform/path.h"
#include "runtime/platform/process.h"
#include "runtime/platform/signals.h"

namespace zr::collection {

ReadOnlyCatalogue::ReadOnlyCatalogue(std::string program)
    : ui_(exit_steps_), store_(clock_, ui_), lock_(std::move(program)) {}

ReadOnlyCatalogue::~ReadOnlyCatalogue() {
  if (files_) files_->Abandon();
}

bool ReadOnlyCatalogue::Open(const std::string& data_dir, std::string* reason) {
  const catalogue::CataloguePaths paths = catalogue::CataloguePaths::In(data_dir);
  if (!platform::IsRegularFile(paths.data)) {
    *reason = data_dir + ": no catalogue here (" + std::string(catalogue::kDataFileName) +
              " not found)";
    return false;
  }
  // With ZRSHARED=1 the catalogue is read beside stations started with
  // -SHARED (shared mode); without it the reader has it to itself.
  const bool shared = foundation::SharedModeAsked({}, platform::Environment::FromProcess());
  store_.switches().shared_mode = shared;
  store_.switches().wait_for_locks = shared;
  *reason = catalogue::TakeToReadOrRefuse(lock_, data_dir, shared);
  // An empty reason means the lock was granted; any text is the refusal.
  if (!reason->empty()) return false;
  files_ = std::make_unique<catalogue::CatalogueFiles>(store_);
  if (!files_->OpenExisting(paths)) {
    *reason = data_dir + ": cannot open the catalogue's three files";
    files_.reset();
    return false;
  }
  return true;
}

StderrProgress::StderrProgress(const platform::Clock& clock, bool terminal)
    : gate_(clock), terminal_(terminal) {}

StderrProgress::~StderrProgress() { End(); }

void StderrProgress::Progress(int64_t done, int64_t total) {
  if (!terminal_ || !gate_.Due()) return;
  // With 50 of 200 done this gives 25; a total of zero shows 100 instead of dividing by zero.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
  std::fprintf(stderr, "\rreading: %3d%%\x1b[K", percent);
  std::fflush(stderr);
  shown_ = true;
}

bool StderrProgress::Interrupted() { return platform::SignalPending() != 0; }

void StderrProgress::End() {
  // The programs call End themselves and the destructor calls it again, so a second call must do
  // nothing.
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace zr::collection
