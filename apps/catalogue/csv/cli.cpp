/*
 * Connects the catalogue's command-line programs to the standard streams and to output files. The
 * sinks report failure by returning false, and their Finish must be called and checked, because
 * buffered or unplaced output can still fail there. The observer keeps at most one progress line
 * on the terminal and remembers in shown_ whether it has to be erased before a message.
 */
#include "apps/catalogue/csv/cli.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "runtime/platform/process.h"
#include "runtime/platform/shown_text.h"
#include "runtime/store/store.h"
#include "runtime/platform/signals.h"

namespace zr::catalogue::csv {

void CommandLineFailureUi::ShowRow(int, std::string_view text) {
  if (text.empty()) return;
  // The view need not end in a zero byte, so its length is passed along.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void CommandLineFailureUi::EndProgram(int) {
  exit_steps_.RunAll();
  platform::EndProcess(1);
}

bool StdoutSink::Write(const char* data, size_t n) { return std::fwrite(data, 1, n, stdout) == n; }

bool StdoutSink::Finish() { return std::fflush(stdout) == 0; }

FileSink::FileSink(std::string path) { error_ = out_.Open(path); }

std::string FileSink::reason() const {
  return out_.errno_value() != 0 ? platform::ErrnoText(out_.errno_value())
                                 : std::string(store::CodeText(error_));
}

bool FileSink::Write(const char* data, size_t n) {
  // The first error sticks: later writes do nothing, and Finish never commits an incomplete file.
  if (error_ != 0) return false;
  error_ = out_.Write(data, n);
  return error_ == 0;
}

bool FileSink::Finish() {
  if (error_ != 0) return false;
  error_ = out_.Commit();
  return error_ == 0;
}

bool StandardErrorIsTerminal() {
  // The link of descriptor 2 names the terminal device when there is one.
  std::error_code ec;
  const std::string target = std::filesystem::read_symlink("/proc/self/fd/2", ec).string();
  if (ec) return false;
  // rfind with position 0 tests for a prefix: "/dev/pts/3" matches, a redirected file's path does
  // not.
  return target.rfind("/dev/pts/", 0) == 0 || target.rfind("/dev/tty", 0) == 0 ||
         target == "/dev/console";
}

ConsoleImportObserver::ConsoleImportObserver(platform::Clock& clock, bool progress_line)
    : clock_(clock), progress_line_(progress_line) {}

ConsoleImportObserver::~ConsoleImportObserver() { EndProgress(); }

void ConsoleImportObserver::EndProgress() {
  // With no line shown nothing is sent, which keeps escape codes out of a redirected standard
  // error.
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void ConsoleImportObserver::Report(const std::string& line) {
  EndProgress();
  // Messages carry text from the file (column names, values, file names):
  // never sent to the terminal raw.
  const std::string shown = platform::EscapeControls(line);
  std::fprintf(stderr, "%s\n", shown.c_str());
}

void ConsoleImportObserver::Progress(const char* phase, int64_t done, int64_t total) {
  if (!progress_line_) return;
  const int64_t now = clock_.MonotonicMs();
  // last_ms_ starts far below zero, so the first call draws at once.
  if (now - last_ms_ < 250) return;
  last_ms_ = now;
  // Multiplied before dividing: 50 of 200 gives 5000 / 200 = 25, where 50 / 200 would give 0.
  const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 0;
  // Only the first letter of phase counts. The erase at the end removes what a longer line before
  // it left.
  std::fprintf(stderr, "\r%s: %3d%%\x1b[K", phase[0] == 'k' ? "indexing" : "reading", percent);
  std::fflush(stderr);
  shown_ = true;
}

bool ConsoleImportObserver::Interrupted() { return platform::SignalPending() != 0; }

}  // namespace zr::catalogue::csv
