// What the command-line programs of the catalogue share: a store whose
// failures end the program with a failing exit code, sinks for CSV output,
// and the import's messages and progress line on the standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/keepsake/csv/csv_export.h"
#include "apps/keepsake/csv/csv_import.h"
#include "apps/keepsake/csv/csv_writer.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/file.h"
#include "runtime/store/failure_ui.h"

namespace zr::keepsake {

// The store's fatal report for a program without a screen: one line on the
// standard error, no key is waited for, and the program ends with exit code
// 1 (a failed import or export must not look like a success).
class CommandLineFailureUi final : public store::FailureUi {
 public:
  explicit CommandLineFailureUi(platform::ExitSteps& exit_steps) : exit_steps_(exit_steps) {}
  void ShowRow(int row, std::string_view text) override;
  void ClearRow(int) override {}
  int ReadKey() override { return 13; }
  [[noreturn]] void EndProgram(int exit_code) override;
  bool asks_for_key() const override { return false; }

 private:
  platform::ExitSteps& exit_steps_;
};

// The standard output.
class StdoutSink final : public ByteSink {
 public:
  bool Write(const char* data, size_t n) override;
  bool Finish();
};

// A new file, written under a temporary name and renamed over the target
// only when complete, so that a failed export leaves no half-written file.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::string path);
  ~FileSink() override;
  // 0 when the temporary file could be made, else the system's error.
  int error() const { return error_; }
  bool Write(const char* data, size_t n) override;
  // Commits the file and renames it into place; false on any failure.
  bool Finish();

 private:
  std::string path_;
  std::string temp_path_;
  platform::File file_;
  int64_t offset_ = 0;
  int error_ = 0;
  bool done_ = false;
};

// True when the standard error is a terminal.
bool StandardErrorIsTerminal();

// Messages on the standard error; on a terminal, a progress line that is
// redrawn at most four times a second and cleared before each message.
class ConsoleImportObserver final : public ImportObserver, public ExportObserver {
 public:
  ConsoleImportObserver(platform::Clock& clock, bool progress_line);
  ~ConsoleImportObserver() override;
  void Report(const std::string& line) override;
  void Progress(const char* phase, int64_t done, int64_t total) override;
  bool Interrupted() override;
  // Removes the progress line.
  void EndProgress();

 private:
  platform::Clock& clock_;
  bool progress_line_;
  bool shown_ = false;
  int64_t last_ms_ = -1000000;
};

}  // namespace zr::keepsake
