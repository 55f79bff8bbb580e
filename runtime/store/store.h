// The record store: data files of fixed-length records and B-tree index
// files over them, with one store-wide state for all open files.
//
// A Store holds what every record-store operation shares: the pending
// failure, the status code, the success flag, the work buffer, the switches,
// the retry counts, the fatal hook and the PageStack of 32 index pages. A
// program makes one Store at start-up; tests make a fresh one each. DataFile
// and IndexFile objects belong to the caller, are opened through the Store
// and passed to every operation. A Store must outlive the files opened
// through it.
//
// Conventions of every operation:
//  - It returns at once, doing nothing, while a failure is pending (an
//    operation that sets the success flag sets it false then).
//  - It runs inside the retry loop: a failure raised on the way writes the
//    report file ZRIOERR.OR, runs the fatal hook once, shows the fatal screen
//    through the FailureUi and ends the program with exit code 0. Only in
//    shared mode does a failure come back to the caller (a region locked by
//    another station, code 100), as a pending failure.
//  - Callers therefore look only at success() and the numbers returned.
//  - No operation on records or keys allocates memory, and without shared
//    mode a page found in the PageStack costs no system call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/file.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/file_format.h"

namespace zr::store {

// Status codes raised by the store itself.
inline constexpr int kCodeReadError = 100;
inline constexpr int kCodeWriteError = 101;
inline constexpr int kCodeRangeCheck = 201;  // a page or tree that is not well formed
inline constexpr int kCodeDifferentRecordSize = 1003;
inline constexpr int kCodeDifferentKeySize = 1004;
inline constexpr int kCodeStatusRecordAltered = 2000;

// The name of the I/O error report.
inline constexpr std::string_view kReportFileName = "ZRIOERR.OR";

// The text of a status code ("ERROR UNRECOGNIZED ??" for unknown codes).
std::string_view CodeText(int code);

// A key text of up to 41 characters, held in place (no allocation).
class Key {
 public:
  Key() = default;
  explicit Key(std::string_view text) { Assign(text); }
  // Takes the first 41 characters of text.
  void Assign(std::string_view text);
  std::string_view view() const { return {chars(), length()}; }
  size_t length() const { return bytes_[0]; }
  const char* chars() const { return reinterpret_cast<const char*>(bytes_ + 1); }
  // Cuts the key to at most n characters.
  void Cut(size_t n) {
    if (bytes_[0] > n) bytes_[0] = static_cast<uint8_t>(n);
  }
  // The length-prefixed form: a length byte, then the characters.
  const uint8_t* bytes() const { return bytes_; }
  uint8_t* mutable_bytes() { return bytes_; }
  friend bool operator==(const Key& a, const Key& b) { return a.view() == b.view(); }

 private:
  uint8_t bytes_[kMaxKeyLength + 1] = {};
};

// The store's switches; all start off.
struct Switches {
  bool shared_mode = false;           // several stations on the same files
  bool data_flush = false;            // flush a data file after each change
  bool index_flush = false;           // flush an index after each key change
  bool record_size_tolerance = false; // accept a different record size on open
  bool zero_terminated_keys = false;  // keys on disk end with a zero byte
  // Files are opened for reading only (tools that only read, so that a user
  // who may only read the catalogue can use them); any write then fails.
  bool read_only = false;
  // Without shared mode: every change of a free chain writes the file's
  // records waiting to be appended and then its status record at once, so
  // that the file on disk is whole whenever the program is killed.
  bool status_write_through = false;
  // Shared mode: a key operation's retry, and a count of records asked for,
  // that met another station's lock first waits until that lock is let go
  // (in the kernel, for exactly as long as it is held). Off, the retries
  // follow each other at once, as two stores in one thread need.
  bool wait_for_locks = false;
};

class Store;
class PageStack;

// One open data file. Owned by the caller; filled by create or open.
class DataFile {
 public:
  DataFile() = default;
  // Records still waiting in the append buffer are written out (nothing is
  // reported when that fails).
  ~DataFile();
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  bool is_open() const { return file_.is_open(); }
  bool read_only() const { return read_only_; }
  // The file's name as reported: its path cut to 66 characters.
  const std::string& name() const { return name_; }
  // The whole path the file was opened by.
  const std::string& path() const { return path_; }
  // The record size the file was opened with.
  int32_t record_size() const { return open_size_; }
  // The status record as last read or as it will be written.
  const StatusRecord& status() const { return status_; }
  int32_t free_head() const { return status_.free_head; }
  int32_t deleted_count() const { return status_.deleted_count; }
  int32_t spare() const { return status_.spare; }
  // Records now in the file, record 0 included.
  int32_t record_count() const { return record_count_; }
  // True once the free chain was found to lead to a record in use (or out
  // of the file): the chain has been dropped for as long as the file stays
  // open, new records are appended, and the file needs the recovery
  // program.
  bool stale_chain() const { return chain_dropped_; }

 private:
  friend class Store;
  void Clear();
  // Lists the file in store's list of files changed since they were last
  // made durable (once).
  void NoteUnsynced(Store* store);
  void StopUnsynced();
  // Writes the appended records waiting in the buffer at the file's end.
  // 0, or the system's error number (the records then stay waiting).
  int WriteAppended();
  void StartWaiting(Store* store);
  void StopWaiting();

  platform::File file_;
  // Without shared mode reads come from a mapped view of the file; the
  // file's size is then known from the writes made (no other station).
  platform::FileView view_;
  int64_t file_bytes_ = 0;  // bytes in the file itself
  // Without shared mode, records appended at the end of the file wait here
  // (bytes file_bytes_ .. file_bytes_ + appended_ of the file) until the
  // buffer is full, the file is flushed or closed, or a transfer reaches
  // into or beyond them. The file never grows ahead of its records.
  std::unique_ptr<uint8_t[]> appends_;  // kAppendBytes, from the first open or create
  size_t appended_ = 0;
  Store* waiting_in_ = nullptr;          // the store listing this file while records wait
  DataFile* next_waiting_ = nullptr;
  Store* unsynced_in_ = nullptr;         // the store listing this file while changes are not durable
  DataFile* next_unsynced_ = nullptr;
  bool index_ = false;                   // the pages of an index file
  bool chain_dropped_ = false;
  std::string path_;
  std::string name_;
  int32_t open_size_ = 0;
  bool read_only_ = false;
  StatusRecord status_;
  int32_t record_count_ = 0;
};

// One step of an index position: a page and an item in it (0 = before the
// first item).
struct PathStep {
  int32_t page = 0;
  int32_t position = 0;
};

// One open index file. Owned by the caller; filled by create or open. An
// IndexFile destroyed while open drops its pages from the PageStack without
// writing them, as a program would that ends without closing it.
class IndexFile {
 public:
  IndexFile() = default;
  ~IndexFile();
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  bool is_open() const { return data_.is_open(); }
  const DataFile& data() const { return data_; }
  DataFile& data() { return data_; }
  bool duplicates() const { return duplicates_; }
  int key_length() const { return key_length_; }
  int32_t root() const { return root_; }
  // 0 when there is no current position.
  int depth() const { return depth_; }
  const PathStep& step(int i) const { return path_[i]; }  // i = 1..depth

 private:
  friend class Store;
  friend class PageStack;

  DataFile data_;
  bool duplicates_ = false;
  int key_length_ = 0;
  int32_t root_ = 0;
  int depth_ = 0;
  PathStep path_[kMaxPathDepth + 1];
  Store* store_ = nullptr;  // set while pages of this index are in the PageStack
  int pages_in_stack_ = 0;
};

class Store {
 public:
  // Room for records appended at the end of a data or index file before
  // they are written out together.
  static constexpr size_t kAppendBytes = 64 * 1024;

  // The clock dates the report file; ui shows the fatal screen and asks the
  // locked-index question. Both must outlive the Store.
  Store(platform::Clock& clock, FailureUi& ui);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  Switches& switches() { return switches_; }
  const Switches& switches() const { return switches_; }

  // 0 when no failure is pending, else the low byte of the status code.
  uint8_t pending_failure() const { return pending_; }
  int status_code() const { return status_; }
  // The outcome of the last operation that sets it.
  bool success() const { return success_; }
  // True after a get record that met a record locked by another station.
  bool locked_record() const { return locked_record_; }
  // Clears the pending failure and the status code.
  void ClearPendingFailure();

  // The exit code the fatal screen ends the program with (0 unless a program
  // whose failures must show in its exit code says otherwise).
  void set_fatal_exit_code(int code) { fatal_exit_code_ = code; }

  // The procedure to run, at most once, before the fatal screen.
  void RegisterFatalHook(std::function<void()> hook);
  bool fatal_hook_called() const { return hook_called_; }

  int data_retry_count() const { return data_retry_count_; }
  int key_retry_count() const { return key_retry_count_; }
  void set_data_retry_count(int n) { data_retry_count_ = n; }
  void set_key_retry_count(int n) { key_retry_count_ = n; }

  // Without shared mode, records and pages move between file and memory
  // through a mapped view of each file (on by default); off, every transfer
  // is a system call. The files on disk are the same either way.
  void set_use_file_view(bool on) { use_view_ = on; }
  bool use_file_view() const { return use_view_; }

  // Where the report file goes: "ZRIOERR.OR" in the current directory unless
  // a test or program says otherwise.
  void set_report_path(std::string path) { report_path_ = std::move(path); }
  const std::string& report_path() const { return report_path_; }
  // Programs name the directories instead (asked when a failure comes): the
  // report goes into the first of them that takes it whole, as ZRIOERR.OR.
  void set_report_directories(std::function<std::vector<std::string>()> dirs) {
    report_dirs_ = std::move(dirs);
  }
  // The report file is written whole or not at all: under a work name
  // (O_EXCL|O_NOFOLLOW), committed, then renamed over ZRIOERR.OR, so an
  // earlier report is never emptied and a link planted under the name is
  // replaced, never followed. The text of the last report written (or meant
  // to be written) and where it went ("" when no place took it).
  const std::string& report_text() const { return report_text_; }
  const std::string& report_written_to() const { return report_written_to_; }

  // ---- Data files ----
  // Record sizes are brought into 20..4096; names are cut to 66 characters
  // for reporting, the file itself is opened by its whole path.

  // Creates the file or empties it, with a fresh status record. Success flag
  // false (nothing raised) when the file cannot be created.
  void CreateDataFile(DataFile& file, std::string_view path, int record_size);
  // Opens an existing file. Success flag false with the system's error
  // number in status_code() (nothing raised) when it cannot be opened.
  // Failure 1003 when the stored record size differs, unless record-size
  // tolerance is on.
  void OpenDataFile(DataFile& file, std::string_view path, int record_size);
  // Writes the status record and closes the file.
  void CloseDataFile(DataFile& file);
  // Writes the status record and commits the file while it stays open.
  void FlushDataFile(DataFile& file);
  // Writes record (record_size() bytes) as a new record: the most recently
  // deleted record first, else appended. Its number goes to *number.
  void AddRecord(DataFile& file, int32_t* number, const void* record);
  // Reads record number into buffer (record_size() bytes). Record 0 may be
  // read. Beyond the end of the file: failure 100.
  void GetRecord(DataFile& file, int32_t number, void* buffer);
  // Overwrites a record. Record 0: failure 2000.
  void PutRecord(DataFile& file, int32_t number, const void* record);
  // Puts a record on the free chain. Record 0: failure 2000.
  void DeleteRecord(DataFile& file, int32_t number);
  // A reader that walks the file once is done with count records from
  // first: without shared mode, their pages of the mapped view leave the
  // process's resident memory (they stay in the system's cache). Nothing is
  // read or written, and nothing is reported.
  void ReleaseRecords(DataFile& file, int32_t first, int32_t count);
  // Record count - deleted count - 1. In shared mode the status record is
  // read first; while another station holds it, this waits until it is let
  // go when wait_for_locks is on (else the failure stays pending).
  int32_t UsedRecords(DataFile& file);
  // Records in the file, record 0 included.
  int32_t FileLength(DataFile& file);
  // Makes every change made since the last call durable: the changed index
  // pages, the status records and the appended records of every file
  // changed are written, then each such file is committed (fdatasync). Costs
  // nothing when nothing changed. A program calls it before it waits for
  // its user, so that whatever the user saw confirmed survives a kill or a
  // power cut.
  void MakeDurable();
  // Makes room on the disk for bytes more at the end of file (beyond the
  // records waiting to be appended) without writing anything, so that an
  // operation about to change the file cannot run out of room half-way.
  // 0; platform::kErrDiskFull when the disk (or quota) is full. Nothing is
  // raised.
  int ReserveRoom(DataFile& file, int64_t bytes);

  // Without shared mode, records appended to a file wait in a buffer of
  // kAppendBytes until it fills, the file is flushed or closed, or a
  // transfer reaches them (the fatal path writes them too). This writes the
  // records waiting in every open file now, for a program that is about to
  // end without closing its files (a write that fails is raised).
  void WriteAppendedRecords();
  // Shared mode only (otherwise does nothing and returns 0): locks (or with
  // unlock releases) the first 4 bytes of record number, or the whole status
  // record for a negative number. 0 done; the system's error number when
  // another station holds the region; -1 when the record could not be read
  // after locking (the lock is released again). Unlike every other
  // operation it works while a failure is pending, and leaves that failure
  // pending as it found it.
  int16_t LockRecord(DataFile& file, int32_t number, bool unlock);
  // Shared mode only: waits until no other station holds a lock over the
  // region LockRecord(file, number) takes, for a station that was refused
  // it and would otherwise try again and again. Never for a region this
  // station holds itself.
  void WaitForRecordLock(DataFile& file, int32_t number);

  // ---- Index files ----
  // Key lengths above 41 become 41; the record size is 36 * L + 329.

  // Creates or empties the index file with root 0. A failure to create it is
  // raised.
  void CreateIndex(IndexFile& index, std::string_view path, int key_length, bool duplicates);
  // Opens an index file. Success flag false (nothing raised) when it cannot
  // be opened. Failure 1004 when the stored record size is not 36 * L + 329,
  // unless record-size tolerance is on.
  void OpenIndex(IndexFile& index, std::string_view path, int key_length, bool duplicates);
  // Writes every changed page of the index, stores the root and closes.
  void CloseIndex(IndexFile& index);
  // Marks the open index's file as in use for as long as it stays open: a
  // lock on the whole file through the store's own descriptor (no other
  // call locks an index file, so the store's work is never in its way).
  // False, nothing raised, when another open file holds a lock on it or
  // the file is no longer the one under its path.
  bool HoldIndexFile(IndexFile& index);
  // Like CloseIndex, but the file stays open (and is committed).
  void FlushIndex(IndexFile& index);

  // Every key below is first cut to the key length, in the caller's key.
  // Inserts (key, number). Success flag false, nothing changed, when the key
  // exists (with duplicates: the same key with the same number).
  void AddKey(IndexFile& index, int32_t number, Key& key);
  // Removes the item with key (with duplicates: with key and *number). On
  // success *number is the removed item's number; false when there is none.
  void DeleteKey(IndexFile& index, int32_t* number, Key& key);
  // Exact search; with duplicates the item with the lowest number. The
  // position is left on the item found, or just before the next key.
  void FindKey(IndexFile& index, int32_t* number, Key& key);
  // The first item whose key is equal to or greater than key; key receives
  // that item's key.
  void SearchKey(IndexFile& index, int32_t* number, Key& key);
  // The next item in key order; without a position the first. False at the
  // end, which clears the position.
  void NextKey(IndexFile& index, int32_t* number, Key* key);
  // The previous item; without a position the last. False before the first.
  void PreviousKey(IndexFile& index, int32_t* number, Key* key);
  // Clears the position.
  void ResetKeyPosition(IndexFile& index);

 private:
  friend class IndexFile;
  friend class PageStack;
  friend class DataFile;
  enum class RetryKind { kData, kKey };
  struct Growth;

  // The retry loop around one public operation.
  template <typename Op>
  void Run(RetryKind kind, Op&& op);
  template <typename Op>
  void RunWaitingForLocks(Op&& op);
  // The failure handler; true when no failure is pending.
  bool Handle(int* counter, int delay_ms, bool ask);
  void Fatal(int code);
  // Sets the status code and raises a failure when it is not 0.
  bool Check(int code, const DataFile* file, int32_t record);
  void Raise(const DataFile* file, int32_t record);
  void WriteReport(const DataFile* file, int32_t record) const;
  static bool WriteReportFile(const std::string& path, const std::string& text);
  // Sets the success flag false when a failure is pending; true when the
  // operation may go on.
  bool Ready(bool sets_success);

  // Shared mode: true when another station holds a lock overlapping the
  // range (remembered as the lock met).
  bool HeldElsewhere(DataFile& file, int64_t offset, int64_t length);
  // Waits until the lock met last is let go; false when there was none.
  bool WaitForMetLock();

  // One-record transfers with the locked-region test of shared mode.
  bool Covered(DataFile& file, int64_t end);
  // Record number inside the mapped view (no shared mode), else null.
  uint8_t* MappedRecord(DataFile& file, int32_t number);
  bool ReadRecord(DataFile& file, int32_t number, void* buffer);
  bool ReadBytes(DataFile& file, int32_t number, size_t skip, void* buffer);
  // Writes the records waiting in file's append buffer; a failure is raised
  // as a write failure of the first of them.
  bool WriteAppends(DataFile& file);
  // Gives file its append buffer (at open and create).
  static void GiveAppendBuffer(DataFile& file);
  bool WriteRecord(DataFile& file, int32_t number, const void* buffer);
  bool WriteRecordOnce(DataFile& file, int32_t number, const void* buffer);
  // A view fault (the file shortened under the program) since the last
  // look is a short read.
  void CheckViewFault();
  bool StatusRead(DataFile& file);
  bool StatusWrite(DataFile& file);
  bool OpenOnce(DataFile& file, std::string_view path, int32_t record_size, int mismatch_code);
  bool TakeRecordNumber(DataFile& file, int32_t* number);
  bool FreeRecord(DataFile& file, int32_t number);
  // The status write of status_write_through after a change of the chain.
  bool ChainChanged(DataFile& file);
  bool CloseOnce(DataFile& file, const int32_t* spare);
  bool FlushOnce(DataFile& file, const int32_t* spare);

  // Index internals.
  int GetPage(IndexFile& index, int32_t page);  // a PageStack slot, -1 on failure
  int NewPage(IndexFile& index, int32_t* page);
  bool MarkChanged(int slot);
  bool ReturnPage(IndexFile& index, int32_t page);
  // The page of a slot, read where it lies (its own bytes, or the mapped
  // view of its file). Valid until the next transfer of that file.
  PageReader SlotPage(IndexFile& index, int slot);
  // The page of a slot, copied into the slot first when it lies in the
  // view, to be changed in place (the caller then marks it changed).
  PageRecord ChangePage(IndexFile& index, int slot);
  // A page of a slot that is in the view: where it lies there.
  const uint8_t* InView(IndexFile& index, int slot);
  // Brings a page from the file into a slot: left in the mapped view
  // (*in_view) or copied into into (a slot's bytes).
  bool ReadPage(IndexFile& index, int32_t page, uint8_t* into, bool* in_view);
  bool WritePage(IndexFile& index, int32_t page, const uint8_t* from);
  bool FlushPages(IndexFile& index);
  void DropPages(IndexFile& index);
  bool RefreshRoot(IndexFile& index);
  // The item equal to (key, number), else 0 with *hi set; -1 when a key of
  // the page is longer than the key length.
  int Bisect(const IndexFile& index, const PageReader& page, const Key& key, int32_t number,
             int* hi) const;
  bool FindOnce(IndexFile& index, int32_t* number, Key& key);
  void NextOnce(IndexFile& index, int32_t* number, Key* key);
  void PreviousOnce(IndexFile& index, int32_t* number, Key* key);
  void AddOnce(IndexFile& index, int32_t number, Key& key);
  void DeleteOnce(IndexFile& index, int32_t* number, Key& key);
  bool Insert(IndexFile& index, int32_t page, const Key& key, int32_t number, int level,
              Growth* growth);
  bool Remove(IndexFile& index, int32_t page, const Key& key, int32_t* number, int level,
              bool* underflow);
  bool RemovePredecessor(IndexFile& index, int32_t page, int32_t target, int k, int level,
                         bool* underflow);
  bool Rebalance(IndexFile& index, int32_t parent, int s, bool* underflow);
  bool Malformed(const DataFile& file, int32_t record);

  platform::Clock& clock_;
  FailureUi& ui_;
  Switches switches_;
  uint8_t pending_ = 0;
  int status_ = 0;
  bool success_ = true;
  bool locked_record_ = false;
  int data_retry_count_ = 0;
  int key_retry_count_ = 1000;
  std::function<void()> hook_;
  bool hook_called_ = false;
  bool ending_ = false;  // the fatal screen has ended the program
  bool use_view_ = true;
  int fatal_exit_code_ = 0;
  std::string report_path_ = "ZRIOERR.OR";
  std::function<std::vector<std::string>()> report_dirs_;
  mutable std::string report_text_;
  mutable std::string report_written_to_;
  std::unique_ptr<uint8_t[]> work_;      // 4096 bytes: status records, chain links
  std::unique_ptr<uint8_t[]> page_io_;   // one page record with zero-terminated keys
  std::unique_ptr<PageStack> pages_;
  // The region of another station's lock that the last transfer met.
  struct MetLock {
    DataFile* file = nullptr;
    int64_t offset = 0;
    int64_t length = 0;
  };
  MetLock met_lock_;
  DataFile* waiting_ = nullptr;  // files whose appended records wait, newest first
  DataFile* unsynced_ = nullptr; // files changed since they were last made durable
};

}  // namespace zr::store
