// What keepsake-stats and keepsake-find share: the catalogue opened for
// reading only, and the progress line of a long pass on the standard error.
#pragma once

#include <memory>
#include <string>

#include "apps/collection/catalogue_pass.h"
#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/csv/cli.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/store/store.h"

namespace zr::collection {

// A store whose failures end the program with exit code 1 (the report rows
// on the standard error), and the catalogue's files in one data directory,
// under the catalogue's lock taken to read (beside other readers, never
// beside a program that changes the catalogue; with ZRSHARED=1 beside the
// stations). Nothing is ever written to the files.
class ReadOnlyCatalogue {
 public:
  // program: the name the lock knows this program by.
  explicit ReadOnlyCatalogue(std::string program);
  ~ReadOnlyCatalogue();

  // Takes the lock and opens the three files of data_dir. False, with the
  // reason, when there is no catalogue there, another program is changing
  // it, it was not closed properly (the recovery program comes first), or
  // it cannot be opened.
  bool Open(const std::string& data_dir, std::string* reason);

  store::Store& store() { return store_; }
  store::DataFile& data() { return files_->data(); }
  platform::Clock& clock() { return clock_; }

 private:
  platform::ExitSteps exit_steps_;
  platform::SystemClock clock_;
  catalogue::csv::CommandLineFailureUi ui_;
  store::Store store_;
  catalogue::CatalogueLock lock_;
  std::unique_ptr<catalogue::CatalogueFiles> files_;
};

// "reading: NN%" on the standard error while a pass runs longer than half a
// second, when the standard error is a terminal; a signal stops the pass.
class StderrProgress final : public PassObserver {
 public:
  StderrProgress(const platform::Clock& clock, bool terminal);
  ~StderrProgress() override;
  void Progress(int64_t done, int64_t total) override;
  bool Interrupted() override;
  // Removes the line.
  void End();

 private:
  ProgressGate gate_;
  bool terminal_;
  bool shown_ = false;
};


}  // namespace zr::collection
