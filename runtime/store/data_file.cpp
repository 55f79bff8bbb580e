// Data-file operations: records by number, the status record, the free
// chain, and shared mode's locks and re-reads.
#include <cstring>
#include <string>

#include "runtime/store/page_stack.h"
#include "runtime/store/retry_loop.h"
#include "runtime/store/store.h"

namespace zr::store {

namespace {

int32_t ClampRecordSize(int size) {
  if (size > kMaxRecordSize) return kMaxRecordSize;
  if (size < kMinRecordSize) return kMinRecordSize;
  return size;
}

}  // namespace

// ---- One-record transfers ----

uint8_t* Store::MappedRecord(DataFile& file, int32_t number) {
  // A file opened for reading only has a view that cannot be written: its
  // pages are copied into their slots.
  if (switches_.shared_mode || number < 0 || file.read_only_) return nullptr;
  const int64_t offset = static_cast<int64_t>(number) * file.open_size_;
  if (!Covered(file, offset + file.open_size_)) return nullptr;
  return file.view_.mutable_data() + offset;
}

// Without shared mode, bytes below end come from (and go to) the mapped view
// when they lie inside the file; false sends the transfer to the system.
bool Store::Covered(DataFile& file, int64_t end) {
  if (!use_view_ || end > file.file_bytes_) return false;
  if (end <= file.view_.size()) return true;
  return file.view_.Cover(file.file_, file.file_bytes_, !file.read_only_) == 0;
}

void Store::ReleaseRecords(DataFile& file, int32_t first, int32_t count) {
  if (switches_.shared_mode || first < 0 || count <= 0) return;
  file.view_.Release(static_cast<int64_t>(first) * file.open_size_,
                     static_cast<int64_t>(count) * file.open_size_);
}

void Store::GiveAppendBuffer(DataFile& file) {
  if (!file.appends_) file.appends_.reset(new uint8_t[kAppendBytes]);
}

bool Store::WriteAppends(DataFile& file) {
  if (file.appended_ == 0) return true;
  const auto first = static_cast<int32_t>(file.file_bytes_ / file.open_size_);
  return Check(file.WriteAppended(), &file, first);
}

bool Store::ReadBytes(DataFile& file, int32_t number, size_t skip, void* buffer) {
  const int32_t size = file.open_size_;
  int rc = kCodeReadError;
  if (number >= 0 && skip < static_cast<size_t>(size)) {
    const int64_t offset = static_cast<int64_t>(number) * size + static_cast<int64_t>(skip);
    const size_t length = static_cast<size_t>(size) - skip;
    const int64_t end = offset + static_cast<int64_t>(length);
    rc = 0;
    if (file.appended_ > 0 && (switches_.shared_mode || end > file.file_bytes_)) {
      // A record still in the append buffer is read from there; anything
      // else that reaches past the file's own bytes sends them out first
      // (in shared mode every access is from the file).
      const int64_t tail = file.file_bytes_ + static_cast<int64_t>(file.appended_);
      if (!switches_.shared_mode && offset >= file.file_bytes_ && end <= tail) {
        std::memcpy(buffer, file.appends_.get() + (offset - file.file_bytes_), length);
        return Check(0, &file, number);
      }
      if (!WriteAppends(file)) return false;
    }
    if (switches_.shared_mode) {
      // Locks are advisory here: a region that another station holds reads
      // as the locked-region error would.
      if (HeldElsewhere(file, offset, static_cast<int64_t>(length))) rc = kCodeReadError;
      if (rc == 0) rc = file.file_.ReadAt(offset, buffer, length);
    } else if (Covered(file, end)) {
      std::memcpy(buffer, file.view_.data() + offset, length);
    } else {
      rc = file.file_.ReadAt(offset, buffer, length);
    }
  }
  return Check(rc, &file, number);
}

bool Store::HeldElsewhere(DataFile& file, int64_t offset, int64_t length) {
  bool locked = false;
  if (file.file_.TestLock(offset, length, &locked) != 0 || !locked) return false;
  met_lock_ = {&file, offset, length};
  return true;
}

bool Store::WaitForMetLock() {
  if (!switches_.shared_mode || !switches_.wait_for_locks || met_lock_.file == nullptr) {
    return false;
  }
  const MetLock met = met_lock_;
  met_lock_ = MetLock{};
  if (!met.file->is_open()) return false;
  return met.file->file_.WaitUnlocked(met.offset, met.length) == 0;
}

bool Store::ReadRecord(DataFile& file, int32_t number, void* buffer) {
  return ReadBytes(file, number, 0, buffer);
}

bool Store::WriteRecord(DataFile& file, int32_t number, const void* buffer) {
  if (!WriteRecordOnce(file, number, buffer)) return false;
  file.NoteUnsynced(this);
  return true;
}

bool Store::WriteRecordOnce(DataFile& file, int32_t number, const void* buffer) {
  platform::CountWrite();
  const int32_t size = file.open_size_;
  int rc = kCodeWriteError;
  // Nothing is written to a file opened for reading only (its view is not
  // writable either).
  if (file.read_only_) return Check(platform::kErrAccessDenied, &file, number);
  if (number >= 0) {
    const int64_t offset = static_cast<int64_t>(number) * size;
    const int64_t end = offset + size;
    const int64_t tail = file.file_bytes_ + static_cast<int64_t>(file.appended_);
    rc = 0;
    if (!switches_.shared_mode && file.appends_ && number > 0 && end > file.file_bytes_) {
      if (file.appended_ > 0 && offset >= file.file_bytes_ && end <= tail) {
        // A record still waiting is changed where it waits.
        std::memcpy(file.appends_.get() + (offset - file.file_bytes_), buffer,
                    static_cast<size_t>(size));
        return Check(0, &file, number);
      }
      if (offset == tail) {
        // A record appended at the end joins the buffer (the status record
        // of a new file always goes straight out).
        if (file.appended_ + static_cast<size_t>(size) > kAppendBytes && !WriteAppends(file)) {
          return false;
        }
        std::memcpy(file.appends_.get() + file.appended_, buffer, static_cast<size_t>(size));
        file.appended_ += static_cast<size_t>(size);
        file.StartWaiting(this);
        return Check(0, &file, number);
      }
    }
    // Anything else that reaches past the file's own bytes sends the waiting
    // records out first, so that the file never has a gap (in shared mode
    // every access is from the file).
    if (file.appended_ > 0 && (switches_.shared_mode || end > file.file_bytes_) &&
        !WriteAppends(file)) {
      return false;
    }
    if (switches_.shared_mode && HeldElsewhere(file, offset, size)) rc = kCodeReadError;
    if (rc == 0) {
      if (!switches_.shared_mode && Covered(file, offset + size)) {
        // An overwrite inside the file: straight into the mapped view.
        std::memcpy(file.view_.mutable_data() + offset, buffer, static_cast<size_t>(size));
      } else {
        rc = file.file_.WriteAt(offset, buffer, static_cast<size_t>(size));
        if (rc == 0 && offset + size > file.file_bytes_) file.file_bytes_ = offset + size;
      }
    }
  }
  return Check(rc, &file, number);
}

bool Store::StatusRead(DataFile& file) {
  if (!WriteAppends(file)) return false;
  int64_t bytes = 0;
  if (!Check(file.file_.Size(&bytes), &file, 0)) return false;
  file.file_bytes_ = bytes;
  const int32_t size = file.open_size_;
  // A file shorter than one record still has its 20 status bytes read, so
  // that a record size that differs is found as such; a file shorter than
  // its own status record (a copy or a disk that failed) is a short read.
  if (bytes < static_cast<int64_t>(kStatusBytes)) return Check(kCodeReadError, &file, 0);
  if (bytes < size) {
    std::memset(work_.get(), 0, static_cast<size_t>(size));
    int rc = 0;
    if (switches_.shared_mode && HeldElsewhere(file, 0, size)) rc = kCodeReadError;
    if (rc == 0) rc = file.file_.ReadAt(0, work_.get(), static_cast<size_t>(bytes));
    if (!Check(rc, &file, 0)) return false;
  } else if (!ReadRecord(file, 0, work_.get())) {
    return false;
  }
  file.status_ = DecodeStatus(work_.get());
  if (bytes < size && file.status_.record_size == size) return Check(kCodeReadError, &file, 0);
  const int64_t records = bytes / size;
  file.record_count_ = records > INT32_MAX ? INT32_MAX : static_cast<int32_t>(records);
  return true;
}

bool Store::StatusWrite(DataFile& file) {
  const auto size = static_cast<size_t>(file.open_size_);
  std::memset(work_.get(), 0, size);
  file.status_.stored_count = file.record_count_;
  file.status_.record_size = file.open_size_;
  EncodeStatus(file.status_, work_.get());
  return WriteRecord(file, 0, work_.get());
}

// ---- Free chain ----

namespace {

// A free-chain link: the end of the chain, or a record of the file.
bool IsChainLink(int32_t link, int32_t record_count) {
  return link == kEndOfChain || (link >= 1 && link < record_count);
}

}  // namespace

bool Store::TakeRecordNumber(DataFile& file, int32_t* number) {
  // Record 0 is the status record: a file without one (shorter than it)
  // has no record number to give.
  if (file.record_count_ < 1) return Check(kCodeReadError, &file, 0);
  const int32_t head = file.status_.free_head;
  if (head != kEndOfChain) {
    // A record is reused only when it reads as a deleted record: its first
    // bytes a link of the chain. Anything else (a record in use, which a
    // status record left stale by an end without closing names, or a
    // chain out of the file) drops the chain for the rest of the session.
    bool stale = !IsChainLink(head, file.record_count_);
    int32_t next = kEndOfChain;
    if (!stale) {
      if (!ReadRecord(file, head, work_.get())) return false;
      next = LoadI32(work_.get());
      stale = !IsChainLink(next, file.record_count_);
    }
    file.NoteUnsynced(this);
    if (!stale) {
      file.status_.free_head = next;
      file.status_.deleted_count = static_cast<int32_t>(
          static_cast<uint32_t>(file.status_.deleted_count) - 1u);
      *number = head;
      return ChainChanged(file);
    }
    file.status_.free_head = kEndOfChain;
    file.status_.deleted_count = 0;
    file.chain_dropped_ = true;
    if (!ChainChanged(file)) return false;
  }
  if (file.record_count_ == INT32_MAX) return Check(kCodeWriteError, &file, INT32_MAX);
  *number = file.record_count_++;
  return true;
}

bool Store::FreeRecord(DataFile& file, int32_t number) {
  StoreI32(work_.get(), file.status_.free_head);
  if (!WriteRecord(file, number, work_.get())) return false;
  file.status_.free_head = number;
  // Counted modulo 2^32: a damaged count gives a strange number, never
  // undefined behaviour.
  file.status_.deleted_count =
      static_cast<int32_t>(static_cast<uint32_t>(file.status_.deleted_count) + 1u);
  return ChainChanged(file);
}

bool Store::ChainChanged(DataFile& file) {
  if (!switches_.status_write_through || switches_.shared_mode) return true;
  return WriteAppends(file) && StatusWrite(file);
}

// ---- Open, create, close, flush ----

bool Store::OpenOnce(DataFile& file, std::string_view path, int32_t record_size,
                     int mismatch_code) {
  file.Clear();
  file.path_.assign(path);
  file.name_.assign(path.substr(0, kMaxNameLength));
  file.open_size_ = record_size;
  status_ = 0;
  file.read_only_ = switches_.read_only;
  const int rc = file.read_only_ ? file.file_.OpenReadOnly(file.path_) : file.file_.Open(file.path_);
  if (rc != 0) {
    status_ = rc;
    success_ = false;
    return false;
  }
  GiveAppendBuffer(file);
  if (!StatusRead(file)) return false;
  if (file.status_.record_size != record_size && !switches_.record_size_tolerance) {
    return Check(mismatch_code, &file, 0);
  }
  success_ = true;
  return true;
}

void Store::CreateDataFile(DataFile& file, std::string_view path, int record_size) {
  if (!Ready(true)) return;
  const int32_t size = ClampRecordSize(record_size);
  Run(RetryKind::kData, [&] {
    file.Clear();
    file.path_.assign(path);
    file.name_.assign(path.substr(0, kMaxNameLength));
    file.open_size_ = size;
    status_ = 0;
    const int rc = file.file_.Create(file.path_);
    if (rc != 0) {
      status_ = rc;
      success_ = false;
      return;
    }
    GiveAppendBuffer(file);
    file.status_ = StatusRecord{kEndOfChain, 0, 0, 0, size};
    file.record_count_ = 0;
    if (!StatusWrite(file)) return;
    file.record_count_ = 1;
    success_ = true;
  });
}

void Store::OpenDataFile(DataFile& file, std::string_view path, int record_size) {
  if (!Ready(true)) return;
  const int32_t size = ClampRecordSize(record_size);
  RunWaitingForLocks([&] { OpenOnce(file, path, size, kCodeDifferentRecordSize); });
}

bool Store::CloseOnce(DataFile& file, const int32_t* spare) {
  if (file.read_only_) {
    // Nothing can have changed: the status record is left as it is.
    file.view_.Reset();
    return Check(file.file_.Close(), &file, 0);
  }
  // In shared mode the status record was written after every change, and
  // another station may have changed it since: writing this station's copy
  // (or its index root) again would undo that station's work. The file is
  // committed and closed.
  if (switches_.shared_mode) {
    if (!Check(file.file_.Sync(), &file, 0)) return false;
    file.view_.Reset();
    return Check(file.file_.Close(), &file, 0);
  }
  if (spare != nullptr) file.status_.spare = *spare;
  if (!StatusWrite(file) || !WriteAppends(file)) return false;
  file.view_.Reset();
  return Check(file.file_.Close(), &file, 0);
}

bool Store::FlushOnce(DataFile& file, const int32_t* spare) {
  if (file.read_only_) return true;
  if (switches_.shared_mode) return Check(file.file_.Sync(), &file, 0);
  if (spare != nullptr) file.status_.spare = *spare;
  if (!StatusWrite(file) || !WriteAppends(file)) return false;
  return Check(file.file_.Sync(), &file, 0);
}

void Store::CloseDataFile(DataFile& file) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] { CloseOnce(file, nullptr); });
}

void Store::FlushDataFile(DataFile& file) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] { FlushOnce(file, nullptr); });
}

// ---- Records ----

void Store::AddRecord(DataFile& file, int32_t* number, const void* record) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] {
    if (switches_.shared_mode && !StatusRead(file)) return;
    int32_t n = 0;
    if (!TakeRecordNumber(file, &n)) return;
    if (!WriteRecord(file, n, record)) return;
    *number = n;
    if (switches_.shared_mode) StatusWrite(file);
  });
  if (switches_.data_flush) FlushDataFile(file);
}

void Store::GetRecord(DataFile& file, int32_t number, void* buffer) {
  if (!Ready(false)) return;
  locked_record_ = false;
  Run(RetryKind::kData, [&] {
    if (ReadRecord(file, number, buffer)) return;
    if (!switches_.shared_mode || status_ != kCodeReadError) return;
    // Another station holds the record's first bytes: the rest of the
    // record is read, and the status word says the record is locked.
    ClearPendingFailure();
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!ReadBytes(file, number, 4, bytes + 4)) return;
    StoreI32(bytes, kLockedStatus);
    locked_record_ = true;
  });
}

void Store::PutRecord(DataFile& file, int32_t number, const void* record) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] {
    if (number == 0) {
      Check(kCodeStatusRecordAltered, &file, 0);
      return;
    }
    WriteRecord(file, number, record);
  });
  if (switches_.data_flush) FlushDataFile(file);
}

void Store::DeleteRecord(DataFile& file, int32_t number) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] {
    if (number == 0) {
      Check(kCodeStatusRecordAltered, &file, 0);
      return;
    }
    if (switches_.shared_mode && !StatusRead(file)) return;
    if (!FreeRecord(file, number)) return;
    if (switches_.shared_mode) StatusWrite(file);
  });
  if (switches_.data_flush) FlushDataFile(file);
}

int32_t Store::UsedRecords(DataFile& file) {
  // A count asked for while another station changes the file waits until
  // that station lets the status record go, then reads it.
  if (Ready(false) && switches_.shared_mode) RunWaitingForLocks([&] { StatusRead(file); });
  // Counted modulo 2^32, as a 32-bit machine would: a damaged deleted count
  // gives a strange number, never undefined behaviour.
  return static_cast<int32_t>(static_cast<uint32_t>(file.record_count_) -
                              static_cast<uint32_t>(file.status_.deleted_count) - 1u);
}

int32_t Store::FileLength(DataFile& file) {
  if (Ready(false) && switches_.shared_mode) RunWaitingForLocks([&] { StatusRead(file); });
  return file.record_count_;
}

void Store::MakeDurable() {
  if (unsynced_ == nullptr || !Ready(false)) return;
  Run(RetryKind::kData, [&] {
    PageStack& ps = *pages_;
    for (int i = 0; i < PageStack::kSlots; ++i) {
      IndexFile* owner = ps.owner(i);
      if (owner == nullptr || !ps.changed(i)) continue;
      if (!WritePage(*owner, ps.number(i), ps.bytes(i))) return;
      ps.set_changed(i, false);
    }
    while (unsynced_ != nullptr) {
      DataFile& file = *unsynced_;
      // The records first, then the status record that counts them (in
      // shared mode both were written at once, and another station may
      // have written the status record since).
      if (!switches_.shared_mode && (!WriteAppends(file) || !StatusWrite(file))) return;
      if (!Check(file.file_.DataSync(), &file, 0)) return;
      file.StopUnsynced();
    }
  });
}

int Store::ReserveRoom(DataFile& file, int64_t bytes) {
  if (!file.is_open() || switches_.shared_mode) return 0;
  return file.file_.Reserve(file.file_bytes_, static_cast<int64_t>(file.appended_) + bytes);
}

void Store::WriteAppendedRecords() {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] {
    while (waiting_ != nullptr) {
      if (!WriteAppends(*waiting_)) return;
    }
  });
}

void Store::WaitForRecordLock(DataFile& file, int32_t number) {
  if (!switches_.shared_mode || !file.is_open()) return;
  const int32_t size = file.open_size_;
  const int64_t offset = number >= 0 ? static_cast<int64_t>(number) * size : 0;
  file.file_.WaitUnlocked(offset, number >= 0 ? 4 : size);
}

int16_t Store::LockRecord(DataFile& file, int32_t number, bool unlock) {
  if (!switches_.shared_mode || !file.is_open()) return 0;
  // A lock is taken or released whatever failure is pending: a station
  // that let a lock go must really have let it go, and one told that it
  // holds a record must really hold it. The pending failure is kept as it
  // was for the operations that follow.
  const uint8_t held_pending = pending_;
  const int held_status = status_;
  const auto keep_pending = [&] {
    if (held_pending != 0) {
      pending_ = held_pending;
      status_ = held_status;
    }
  };
  const int32_t size = file.open_size_;
  const int64_t offset = number >= 0 ? static_cast<int64_t>(number) * size : 0;
  const int64_t length = number >= 0 ? 4 : size;
  if (unlock) {
    const int rc = file.file_.Unlock(offset, length);
    return static_cast<int16_t>(rc == platform::kErrInvalidFunction ? 0 : rc);
  }
  const int rc = file.file_.Lock(offset, length);
  if (rc == platform::kErrInvalidFunction) return 0;  // locking not available
  if (rc != 0) return static_cast<int16_t>(rc);
  pending_ = 0;
  status_ = 0;
  if (!ReadRecord(file, number >= 0 ? number : 0, work_.get())) {
    if (status_ != kCodeReadError) {
      if (held_pending != 0) keep_pending();
      return 0;
    }
    file.file_.Unlock(offset, length);
    ClearPendingFailure();
    keep_pending();
    return -1;
  }
  keep_pending();
  return 0;
}

}  // namespace zr::store
