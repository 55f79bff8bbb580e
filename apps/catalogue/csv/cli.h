// What the command-line programs of the catalogue share: a store whose
// failures end the program with a failing exit code, sinks for CSV output,
// and the import's messages and progress line on the standard error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/catalogue/csv/csv_export.h"
#include "apps/catalogue/csv/csv_import.h"
#include "apps/catalogue/csv/csv_writer.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/file.h"
#include "runtime/platform/output_file.h"
#include "runtime/store/failure_ui.h"

namespace zr::catalogue::csv {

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

// A file the user named (platform/output_file.h): a regular file is written
// under a work name and renamed over the target only when complete, so that
// a failed export leaves no half-written file; a device, a pipe or
// /dev/stdout is written into directly, never replaced.
class FileSink final : public ByteSink {
 public:
  explicit FileSink(std::string path);
  // 0 when the output could be opened, else the system's error.
  int error() const { return error_; }
  // The reason of the last failure (strerror).
  std::string reason() const;
  bool Write(const char* data, size_t n) override;
  // Puts the file in place; false on any failure.
  bool Finish();
  // Gives the output up (the destination stays as it was).
  void Abandon() { out_.Abandon(); }
  bool removed_leftover() const { return out_.removed_leftover(); }
  const std::string& work_path() const { return out_.work_path(); }

 private:
  platform::OutputFile out_;
  int error_ = 0;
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

}  // namespace zr::catalogue::csv
