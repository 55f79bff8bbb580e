/*
 * Follows, rewrites and deletes chains of linked records, with ReadLink as the one gate through
 * which a stored link is accepted. Each operation starts by emptying the visited list, which the
 * object's methods share, so one operation must end before the next begins on the same object. A
 * pending failure of the store makes ReadLink refuse, which ends a walk in the same way as a
 * damaged link.
 */
#include "apps/catalogue/memo_chain.h"

#include <algorithm>

#include "runtime/platform/little_endian.h"

namespace zr::catalogue {

namespace {

using RecordBuffer = std::array<uint8_t, kRecordLength>;

int32_t NextLink(const RecordBuffer& buf) {
  return platform::LoadLeI32(buf.data() + kMemoNextOffset);
}

}  // namespace

bool MemoChains::ReadLink(int32_t number, RecordBuffer* buf) {
  // The buffer is fixed at kRecordLength bytes, so a data file with another record size is turned
  // down before GetRecord fills it.
  if (!Ok() || data_.record_size() != kRecordLength) return false;
  if (number < 1 || number >= store_.FileLength(data_)) return false;
  const auto end = visited_.begin() + visited_count_;
  if (std::find(visited_.begin(), end, number) != end) return false;
  if (visited_count_ == static_cast<int>(visited_.size())) return false;
  store_.GetRecord(data_, number, buf->data());
  if (!Ok() || !IsMemoRecord(*buf)) return false;
  visited_[visited_count_++] = number;
  return true;
}

void MemoChains::ReadUpTo(int32_t link, MemoText* memo, int stop_after_chars) {
  // Clearing first means that a chain which breaks off early leaves the remaining characters blank
  // instead of showing the previous memo.
  memo->Clear();
  visited_count_ = 0;
  RecordBuffer buf;
  const int capacity = memo->capacity();
  for (int i = 1; link != 0 && i <= kMaxChainRecords; ++i) {
    const int start = (i - 1) * kMemoPieceLength;
    // The capacity can end before the chain does: at width 247 it is 3952, exactly 16 pieces, so a
    // 17th record is not read.
    if (start >= capacity || !ReadLink(link, &buf)) break;
    const int n = std::min(kMemoPieceLength, capacity - start);
    memo->SetChars(
        start, std::string_view(reinterpret_cast<const char*>(buf.data()) + kMemoTextOffset, n));
    link = NextLink(buf);
    // For the 30*5 shape the form shows 150 characters, so ReadVisible stops after the first
    // record.
    if (i * kMemoPieceLength >= stop_after_chars) break;
  }
}

void MemoChains::Read(int32_t link, MemoText* memo) { ReadUpTo(link, memo, kMemoBufferSize); }

void MemoChains::ReadVisible(int32_t link, MemoText* memo) {
  ReadUpTo(link, memo, memo->visible_length());
}

// Suppose the old chain is 3, 2, 1 and the new memo has two pieces. Piece 2 goes into record 3
// with link 0, piece 1 into record 2 with link 3, record 1 is deleted and 2 is returned. The head
// can therefore move, and the caller must store the returned link.
int32_t MemoChains::Write(int32_t old_link, const MemoText& memo, StatusRecordWait* wait) {
  visited_count_ = 0;
  if (data_.record_size() != kRecordLength) return old_link;
  RecordBuffer old_buf;
  int32_t old = 0;       // the old chain record to reuse next (0: none left)
  int32_t old_next = 0;  // its link
  if (old_link != 0 && ReadLink(old_link, &old_buf)) {
    old = old_link;
    // The old link is kept apart because PutRecord replaces it in the file before the next old
    // record is looked up.
    old_next = NextLink(old_buf);
  }
  auto take_next_old = [&] {
    if (old_next != 0 && ReadLink(old_next, &old_buf)) {
      old = old_next;
      old_next = NextLink(old_buf);
    } else {
      old = 0;
    }
  };

  int32_t written = 0;  // the record written last
  // Trailing pieces of spaces only are not stored.
  const int pieces = (memo.text_length() + kMemoPieceLength - 1) / kMemoPieceLength;
  RecordBuffer rec;
  for (int i = pieces; i >= 1 && Ok(); --i) {
    const std::string_view piece = memo.Piece(i);
    rec.fill(' ');
    std::copy(piece.begin(), piece.end(), rec.begin() + kMemoTextOffset);
    platform::StoreLeI32(rec.data(), kMemoMarker);
    platform::StoreLeI32(rec.data() + kMemoNextOffset, written);
    if (old != 0) {
      store_.PutRecord(data_, old, rec.data());
      written = old;
      take_next_old();
    } else {
      if (wait) wait->Acquire(data_);
      int32_t number = 0;
      store_.AddRecord(data_, &number, rec.data());
      // Released before the failure test, so that a failed addition does not keep the status
      // record locked.
      if (wait) wait->Release(data_);
      if (!Ok()) break;
      written = number;
      if (visited_count_ < static_cast<int>(visited_.size())) visited_[visited_count_++] = number;
    }
  }
  // Old records not reused.
  while (old != 0 && Ok()) {
    store_.DeleteRecord(data_, old);
    take_next_old();
  }
  return written;
}

void MemoChains::Delete(int32_t link) {
  visited_count_ = 0;
  RecordBuffer buf;
  for (int i = 0; link != 0 && i < kMaxChainRecords && ReadLink(link, &buf); ++i) {
    const int32_t next = NextLink(buf);
    store_.DeleteRecord(data_, link);
    link = next;
  }
}

void StatusRecordLockWait::Acquire(store::DataFile& file) {
  // 0: locked here (or no shared mode); -1: the status record could not be
  // read, the lock is let go and the addition reports the failure itself.
  while (store_.LockRecord(file, -1, false) > 0) {
    if (warn_) warn_();
  }
}

void StatusRecordLockWait::Release(store::DataFile& file) { store_.LockRecord(file, -1, true); }

// The record is not changed and still carries its old links; link 0 makes Delete do nothing.
void MemoChains::DeleteAll(const ItemRecord& record) {
  for (const FieldInfo& s : kFieldTable) {
    if (s.type != 'M') continue;
    Delete(platform::LoadLeI32(record.bytes().data() + s.offset));
  }
}

}  // namespace zr::catalogue
