// The store-wide state: start-up, the retry loop's handler, raising a
// failure, the report file and the fatal screen.
#include "runtime/store/store.h"

#include <cstring>
#include <string>

#include "runtime/platform/path.h"
#include "runtime/store/page_stack.h"
#include "runtime/store/retry_loop.h"

namespace zr::store {

namespace {

struct CodeEntry {
  int code;
  std::string_view text;
};

constexpr CodeEntry kCodeTexts[] = {
    {1, "INVALID DOS FUNCTION CODE"},
    {2, "FILE NOT FOUND"},
    {3, "PATH NOT FOUND"},
    {4, "TOO MANY OPEN FILES"},
    {5, "ACCESS DENIED"},
    {6, "INVALID HANDLE"},
    {8, "NOT ENOUGH MEMORY"},
    {12, "INVALID FILE ACCESS CODE"},
    {15, "INVALID DRIVE NUMBER"},
    {16, "CANNOT REMOVE CURRENT DIRECTORY"},
    {17, "CANNOT RENAME ACROSS DRIVES"},
    {100, "Disk read error"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
    {200, "Division by zero"},
    {201, "Range check error"},
    {202, "Stack overflow error"},
    {203, "Heap overflow error"},
    {204, "Invalid pointer operation"},
    {1000, "Record size is greater than max record size"},
    {1001, "Record size is too small"},
    {1002, "Key length is greater than max key length"},
    {1003, "Data File created with different record size"},
    {1004, "Index File created with different key or page size"},
    {1005, "Not enough memory for page stack"},
    {2000, "Illegal attempt to alter the STATUS record"},
};

constexpr std::string_view kFatalTitle = "Database I/O Fatal Error generated at  ";
constexpr std::string_view kPressAnyKey = "Press Any Key to Continue";
constexpr std::string_view kLockedIndexQuestion =
    "Unexpected Locked Index ?? \"R\"etry or \"A\"bort Program [R/A] : ";

}  // namespace

// A linear search: a code without an entry, 13 for example, gets the fallback text. The view
// points at a string literal, so it stays valid for the whole run.
std::string_view CodeText(int code) {
  for (const CodeEntry& e : kCodeTexts) {
    if (e.code == code) return e.text;
  }
  return "ERROR UNRECOGNIZED ??";
}

// The count is limited before copying, so it fits both the array and its length byte: 50
// characters store 41 with a length byte of 41. Bytes past the new length keep what an earlier,
// longer key left there, so readers must go by the length.
void Key::Assign(std::string_view text) {
  const size_t n = text.size() < static_cast<size_t>(kMaxKeyLength) ? text.size()
                                                                     : static_cast<size_t>(kMaxKeyLength);
  bytes_[0] = static_cast<uint8_t>(n);
  std::memcpy(bytes_ + 1, text.data(), n);
}

// The members are still alive here, so the waiting records can reach the open file. The file must
// then leave both lists even when that write failed, or the store would keep pointers to a
// destroyed object.
DataFile::~DataFile() {
  WriteAppended();
  StopWaiting();
  StopUnsynced();
}

// The waiting bytes go at offset file_bytes_, which moves on only after a complete write. With
// 8192 bytes in the file and 300 waiting, success gives 8192 + 300 and nothing waiting; failure
// leaves both numbers alone, so a later call repeats the same write.
int DataFile::WriteAppended() {
  if (appended_ == 0) return 0;
  platform::CountWrite();
  const int rc = file_.WriteAt(file_bytes_, appends_.get(), appended_);
  if (rc != 0) {
    // A write cut short (a full disk) is undone: the file ends with its
    // last whole record again, and the records stay waiting.
    file_.Truncate(file_bytes_);
    return rc;
  }
  file_bytes_ += static_cast<int64_t>(appended_);
  appended_ = 0;
  StopWaiting();
  return 0;
}

// Pushes the file at the head of the store's list. A file already listed returns early, since
// linking it twice would make the list loop.
void DataFile::StartWaiting(Store* store) {
  if (waiting_in_ != nullptr) return;
  waiting_in_ = store;
  next_waiting_ = store->waiting_;
  store->waiting_ = this;
}

void DataFile::StopWaiting() {
  if (waiting_in_ == nullptr) return;
  // p walks the links rather than the files, so unlinking the head changes the store's waiting_
  // itself and needs no special case.
  for (DataFile** p = &waiting_in_->waiting_; *p != nullptr; p = &(*p)->next_waiting_) {
    if (*p == this) {
      *p = next_waiting_;
      break;
    }
  }
  waiting_in_ = nullptr;
  next_waiting_ = nullptr;
}

// This list has its own link field, so a file can be in it and in the waiting list at once.
void DataFile::NoteUnsynced(Store* store) {
  if (unsynced_in_ != nullptr) return;
  unsynced_in_ = store;
  next_unsynced_ = store->unsynced_;
  store->unsynced_ = this;
}

void DataFile::StopUnsynced() {
  if (unsynced_in_ == nullptr) return;
  for (DataFile** p = &unsynced_in_->unsynced_; *p != nullptr; p = &(*p)->next_unsynced_) {
    if (*p == this) {
      *p = next_unsynced_;
      break;
    }
  }
  unsynced_in_ = nullptr;
  next_unsynced_ = nullptr;
}

void DataFile::Clear() {
  // A file opened again without being closed keeps the records added to it.
  WriteAppended();
  // After a failed write the bytes are given up here; otherwise they would be appended to
  // whichever file this object opens next.
  appended_ = 0;
  StopWaiting();
  StopUnsynced();
  index_ = false;
  chain_dropped_ = false;
  view_.Reset();
  file_bytes_ = 0;
  file_.Close();
  path_.clear();
  name_.clear();
  open_size_ = 0;
  read_only_ = false;
  status_ = StatusRecord{};
  record_count_ = 0;
}

IndexFile::~IndexFile() {
  // store_ is null when the Store was destroyed first, because its destructor clears the pointer
  // in every index that still owned pages.
  if (store_ != nullptr && pages_in_stack_ > 0) store_->DropPages(*this);
}

Store::Store(platform::Clock& clock, FailureUi& ui)
    : clock_(clock),
      ui_(ui),
      work_(new uint8_t[kMaxRecordSize]()),
      page_io_(new uint8_t[kMaxPageBytes]()),
      pages_(new PageStack()) {}

Store::~Store() {
  // Indexes still open lose their pages, as when a program ends without
  // closing them; they must not reach back into this store.
  for (int i = 0; i < PageStack::kSlots; ++i) {
    IndexFile* owner = pages_->owner(i);
    if (owner != nullptr) {
      owner->store_ = nullptr;
      owner->pages_in_stack_ = 0;
    }
  }
  // Appended records are written as they would be by the files themselves.
  while (waiting_ != nullptr) {
    DataFile* file = waiting_;
    // A successful write already takes the file off the list. The call after it covers a failed
    // write, without which this loop would never end.
    file->WriteAppended();
    file->StopWaiting();
  }
  while (unsynced_ != nullptr) unsynced_->StopUnsynced();
}

void Store::CheckViewFault() {
  if (platform::TakeViewFault()) Check(kCodeReadError, nullptr, 0);
}

void Store::ClearPendingFailure() {
  pending_ = 0;
  status_ = 0;
}

// Registering again re-arms the hook, even if an earlier one has already run.
void Store::RegisterFatalHook(std::function<void()> hook) {
  hook_ = std::move(hook);
  hook_called_ = false;
}

bool Store::Ready(bool sets_success) {
  if (pending_ == 0) return true;
  if (sets_success) success_ = false;
  return false;
}

bool Store::Check(int code, const DataFile* file, int32_t record) {
  status_ = code;
  if (code == 0) return true;
  Raise(file, record);
  return false;
}

// While a failure is pending a further one writes no report and leaves pending_ as it is. The low
// byte is what callers see: 1003 gives 235, 2000 gives 208.
void Store::Raise(const DataFile* file, int32_t record) {
  if (pending_ != 0 || status_ == 0) return;
  // In shared mode code 100 stands for a region locked by another station, which is retried and so
  // gets no report.
  if (!(switches_.shared_mode && status_ == kCodeReadError)) WriteReport(file, record);
  const auto low = static_cast<uint8_t>(status_ & 0xFF);
  // A code whose low byte is 0 must still count as a failure.
  pending_ = low != 0 ? low : 0xFF;
}

void Store::WriteReport(const DataFile* file, int32_t record) const {
  const platform::LocalTime t = clock_.Now();
  std::string text;
  text.reserve(256);
  text += kFatalTitle;
  text += std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" + std::to_string(t.second);
  text += " ";
  text += std::to_string(t.month) + "/" + std::to_string(t.day) + "/" + std::to_string(t.year);
  text += "\n\n";
  text += "ERROR " + std::to_string(status_);
  text += CodeText(status_);
  text += "\n\n";
  if (file != nullptr && !file->name().empty()) {
    text += "File : " + file->name() + "\n";
    text += "Record : " + std::to_string(record) + "\n";
  }
  // Kept before any place is tried, so the text can still be read when no directory takes the
  // file.
  report_text_ = text;
  report_written_to_.clear();
  std::vector<std::string> places;
  if (report_dirs_) {
    for (const std::string& dir : report_dirs_()) {
      if (!dir.empty()) places.push_back(platform::JoinPath(dir, kReportFileName));
    }
  } else {
    places.push_back(report_path_);
  }
  for (const std::string& place : places) {
    if (WriteReportFile(place, text)) {
      report_written_to_ = place;
      return;
    }
  }
}

bool Store::WriteReportFile(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  std::string work = path;
  // Changing only the last character keeps the work file in the target's directory, so the rename
  // stays within one file system. The empty path was refused above because back() needs a
  // character.
  work.back() = '_';  // ZRIOERR.O_
  platform::File out;
  int rc = out.Create(work);
  if (rc != 0) return false;
  rc = out.WriteAt(0, text.data(), text.size());
  // Committed before the rename, so the final name never stands for contents that have not reached
  // the disk.
  if (rc == 0) rc = out.Sync();
  if (rc == 0) rc = out.Close();
  if (rc == 0) rc = platform::RenameFile(work, path);
  if (rc != 0) {
    out.Close();
    platform::RemoveFile(work);
    return false;
  }
  return true;
}

// Decides between retry, return to the caller and the fatal screen. Only code 100 in shared mode
// can avoid the last. The counter is lowered first: 1 becomes 0 and the failure is cleared for
// another try, while 0 becomes -1 and the failure stays pending for the caller.
bool Store::Handle(int* counter, int delay_ms, bool ask) {
  if (pending_ == 0) return true;
  // Saved now because status_ may be cleared before Fatal needs the code.
  const int code = status_;
  --*counter;
  bool fatal = true;
  if (switches_.shared_mode && code == kCodeReadError) {
    fatal = false;
    if (delay_ms > 0) clock_.SleepMs(delay_ms);
    // The question comes only when the counter reaches exactly 0. "R" refills it from the key
    // retry count, 1000 by default; "A" makes the failure fatal.
    if (*counter == 0 && ask) {
      ui_.ShowRow(1, kLockedIndexQuestion);
      int answer = 0;
      for (;;) {
        const int k = ui_.ReadKey();
        if (k == 'R' || k == 'r' || k == 'A' || k == 'a') {
          answer = k;
          break;
        }
        if (k < 0) {  // no key can come: abort rather than wait for ever
          answer = 'A';
          break;
        }
      }
      ui_.ClearRow(1);
      if (answer == 'R' || answer == 'r') {
        *counter = key_retry_count_;
      } else {
        fatal = true;
      }
    }
  }
  if (*counter >= 0) {
    pending_ = 0;
    status_ = 0;
  }
  if (fatal) Fatal(code);
  return false;
}

void Store::Fatal(int code) {
  // Records added before the failure reach their files, as they would had
  // each been written at once.
  for (DataFile* file = waiting_; file != nullptr;) {
    // Read before the write, because a successful write unlinks the file and clears its
    // next_waiting_.
    DataFile* next = file->next_waiting_;
    file->WriteAppended();
    file = next;
  }
  // What reached the files is committed before the program ends: the files
  // are left whole (a write cut short was undone) and on the disk.
  for (DataFile* file = unsynced_; file != nullptr; file = file->next_unsynced_) {
    file->file_.DataSync();
  }
  if (hook_ && !hook_called_) {
    // Set before the call, so a failure raised inside the hook cannot start it a second time.
    hook_called_ = true;
    hook_();
  }
  if (ui_.asks_for_key()) {
    ui_.ShowRow(1, std::string(kFatalTitle) + " : " + std::to_string(code));
    ui_.ShowRow(2, CodeText(code));
    ui_.ShowRow(3, kPressAnyKey);
    ui_.ReadKey();
  } else {
    // A program without a screen: one line, nothing to wait for.
    std::string line = "the record store failed: ERROR " + std::to_string(code) + " " +
                       std::string(CodeText(code));
    if (!report_written_to_.empty()) line += " (report in " + report_written_to_ + ")";
    ui_.ShowRow(1, line);
  }
  // Set first, since EndProgram may not return.
  ending_ = true;
  ui_.EndProgram(fatal_exit_code_);
}

}  // namespace zr::store
