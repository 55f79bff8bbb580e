// The recovery run: selection of the data files, preparing, one pass over
// each data file per index, the replacement of finished files, and the end.
//
// For each selected data file every index file is rebuilt from the data
// file into a work file (SALVO.A-A, SALVO.A-B for the first data file).
// With purging, the records in use are first copied, with their memo
// chains, into a new data file (SALVO.A-_) in record order, deleted records
// are left out, and the index files are built over the new numbers. Only a
// data file whose passes have all ended is replaced: the work files are
// renamed over the old files. An abort (a key pressed during a pass, then
// Esc) deletes the work files of the current and every later data file and
// leaves their old files as they were.
//
// The old data file is only read: it is released at the end of its passes
// without its status record being written, so that without purging it stays
// byte for byte as it was (also when its status record names another record
// size, which record-size tolerance lets the program read past).
//
// A key met twice in an index that forbids duplicates is shown; while
// purging the user chooses which record to keep (duplicate_choice.h), and
// the records given up are deleted from the new data file with their memo
// chains and their keys (in an index without duplicates only an entry that
// names the record itself is removed, never the other record's). Without
// purging the record stays in the data file with no entry in that index.
//
// Memo chains of the old data file are followed as data_repair.h says:
// through every link inside the file that leads neither to an item record
// nor back into the chain, whatever the memo record's status word says; a
// damaged link ends the copied chain there. Without purging, the data file
// is mended in place of its records (data_repair.h) when its free chain,
// status record, links or length bytes need it.
//
// The work files of a data file replace its files as one step
// (store/replacement.h): a program killed in the middle leaves either the old
// files or a decided replacement that the next program finishes. Every
// failure (a work file that cannot be made, a replacement that fails, a
// store failure) is shown as one and ends the program with kFailedExitCode;
// "Process Completed" is shown only after a run that completed. Work files
// left by an earlier run are removed (never through a link) and reported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/notice_box.h"
#include "apps/salvo/duplicate_choice.h"
#include "apps/salvo/file_table.h"
#include "apps/salvo/main_window.h"
#include "runtime/fields/editor.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/store/store.h"

namespace zr::salvo {

// Every failure ends the program with this code (an abort asked for by the
// user is no failure: 0).
inline constexpr int kFailedExitCode = 1;
inline constexpr int kRenameFailedExitCode = kFailedExitCode;
inline constexpr std::string_view kReplacementFinishedText =
    "An Interrupted Replacement Of The Files Was Finished";
// Another program has the catalogue open: nothing was done.
inline constexpr int kInUseExitCode = kFailedExitCode;
inline constexpr std::string_view kCannotCreateText = "Cannot Create Temporary File ";
inline constexpr std::string_view kContinueOrAbortText = "Press F10 to Continue or ESC to Abort";
inline constexpr std::string_view kOnlyCompletedText =
    "# WARNING #   Only COMPLETED files have been fixed !!!   # WARNING #";
inline constexpr std::string_view kDuplicateText = "Duplicate key found for index number - ";
inline constexpr std::string_view kKeyValueText = "Key Value - ";
inline constexpr std::string_view kAnyKeyText = "Press Any Key to Continue";
inline constexpr std::string_view kCompletedText = "Process Completed - Press Any Key to Continue";
inline constexpr int kBarLength = 55;

struct RecoveryLayers {
  store::Store& store;
  fields::FieldContext context;
  screen::ScreenSaver& saver;
};

// The counters of one data file, as the status column shows them.
struct FileCounters {
  int32_t records_in_file = 0;  // highest record number of the file read
  int32_t old_records = 0;      // highest record number of the old data file
  int32_t memo_records = 0;     // memo records met in the old data file
  int32_t copied = 0;
  int32_t duplicates_deleted = 0;
  // Records of the old file left out: deleted records.
  int32_t purged() const { return old_records - memo_records - copied - duplicates_deleted; }
};

// The Processed column's text (from column 14, up to the bar at column 24)
// and the status line after a purge (55 columns from column 24), for counts
// of any size.
std::string ProcessedText(int32_t n);
std::string SummaryText(const FileCounters& counters);

class Recovery {
 public:
  // data_path: the data directory (normalised here).
  Recovery(const RecoveryLayers& layers, FileTable table, std::string_view data_path);
  ~Recovery();
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  // The whole run after the program's start-up; gives the exit code.
  int Run();
  // Runs without the selection step: every file of the table, with the
  // purge answer given ("N": the index files are rebuilt, the data file
  // stays as it is). For a program that offers the rebuild itself.
  void Preselect(char purge_answer) {
    preselected_ = true;
    purge_answer_ = purge_answer;
  }
  // True once every selected file was processed and replaced.
  bool completed() const { return completed_; }

  const FileTable& table() const { return table_; }
  bool purge() const { return purge_answer_ == 'Y'; }
  // The counters of the data file processed last.
  const FileCounters& counters() const { return counters_; }
  // What the run reported besides its screen (finished replacements,
  // removed leftovers, the reason of a failure), for the standard error.
  const std::vector<std::string>& notices() const { return notices_; }
  const std::string& failure() const { return failure_; }

 private:
  struct Work {
    std::unique_ptr<store::DataFile> old_data;
    std::unique_ptr<store::DataFile> new_data;
    std::vector<std::unique_ptr<store::IndexFile>> new_index;  // by index, null when absent
  };
  enum class Outcome { kDone, kStopped, kAborted, kRenameFailed };

  // Opens the selected data files and creates their work index files;
  // false when no data file could be opened.
  bool Prepare();
  Outcome ProcessFile(size_t f, int row);
  // One pass over the records for index pass (1 or 2); false on abort.
  bool Pass(size_t f, int pass, int row);
  void CopyMemoChains(Work& work);
  void HandleDuplicate(size_t f, int pass, int32_t number, const store::Key& key);
  void ResolveDuplicate(size_t f, int pass, int32_t number, const store::Key& key);
  void DeleteDuplicate(size_t f, int32_t number);
  // A key waiting: the continue-or-abort question. True for abort.
  bool Interrupted();
  void Abort(size_t f);
  // Replaces the files of data file f by their work files as one step.
  bool Replace(size_t f, std::string* failed);
  // Without purging: mends the data file's own upkeep into a work data file
  // when it needs it (data_repair.h). False on a failure.
  bool Mend(size_t f, int row);
  // Finishes an interrupted replacement and removes leftover work files;
  // false when a replacement cannot be finished.
  bool TidyUp();
  void RemoveWorkFiles(size_t from);
  void ShowWarning(std::string_view text);
  void ShowError(std::string_view text);
  void ShowBar(int row, int filled);
  void ShowCount(int row, int32_t n);
  void ShowSummary(int row);
  // A framed box centred across the screen, closed; empty when it cannot be
  // made.
  screen::WindowHandle TextWindow(int width, int row, int height);
  void ClearScreen();
  std::string PathOf(std::string_view name) const { return data_path_ + std::string(name); }

  RecoveryLayers layers_;
  FileTable table_;
  std::string data_path_;
  MainWindow main_;
  std::vector<Work> work_;
  char purge_answer_ = 'Y';
  bool preselected_ = false;
  bool completed_ = false;
  bool has_memo_ = false;
  FileCounters counters_;
  catalogue::ItemRecord record_;
  int shown_bar_ = -1;
  std::vector<std::string> notices_;
  std::string failure_;
};

}  // namespace zr::salvo
