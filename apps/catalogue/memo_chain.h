// Memo chains: a memo stored as linked memo records of the data file.
//
// Piece i of the memo (247 characters, see memo_text.h) is stored in the
// i-th memo record of the chain; the item's memo link is the record number
// of the first. Trailing pieces of spaces only are not stored, pieces before
// the last non-blank one always are; an all-blank memo has link 0.
//
// The chain is written from the last piece to the first, so each record
// links to the piece written just before it and the head is the first
// piece. Records of the old chain are overwritten in place, in chain order,
// as long as they last; more pieces are added as new records; old records
// left over are deleted.
//
// Files from outside may be damaged. A chain is followed only through
// records that lie inside the file and carry the memo marker, for at most as
// many records as a memo can have, and never through a record twice: a link
// to anything else ends the chain there. So a damaged chain can neither loop
// nor make a reader or writer overwrite or delete an item record.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"
#include "runtime/store/store.h"

namespace zr::catalogue {

// The most records a chain can have: pieces of the 4096-character buffer.
inline constexpr int kMaxChainRecords = (kMemoBufferSize + kMemoPieceLength - 1) / kMemoPieceLength;

// What the program does around adding a memo record: in shared mode it waits
// for the data file's status record before the addition and releases it
// after. Programs that run without shared mode pass none.
class StatusRecordWait {
 public:
  virtual ~StatusRecordWait() = default;
  virtual void Acquire(store::DataFile& file) = 0;
  virtual void Release(store::DataFile& file) = 0;
};

// The wait the programs use: in shared mode, locks the data file's status
// record before a memo record is added; while another station holds it,
// warn runs (the program shows the "Locked Linked Status Record" box for a
// few seconds) and the lock is tried again. Release lets it go. Without
// shared mode both do nothing.
class StatusRecordLockWait final : public StatusRecordWait {
 public:
  StatusRecordLockWait(store::Store& store, std::function<void()> warn)
      : store_(store), warn_(std::move(warn)) {}
  void Acquire(store::DataFile& file) override;
  void Release(store::DataFile& file) override;

 private:
  store::Store& store_;
  std::function<void()> warn_;
};

inline constexpr std::string_view kStatusRecordLockedText =
    "Locked Linked Status Record Encountered... You MUST wait until it is free";

class MemoChains {
 public:
  MemoChains(store::Store& store, store::DataFile& data) : store_(store), data_(data) {}

  // Fills memo with the chain that starts at link (blank for link 0).
  // Pieces beyond the capacity are cut off.
  void Read(int32_t link, MemoText* memo);
  // Like Read, but stops once the characters shown on the form (width times
  // visible lines) are in: what painting the form needs.
  void ReadVisible(int32_t link, MemoText* memo);
  // Writes memo as the chain that replaces the one at old_link (0: none) and
  // returns the new memo link (0 for a blank memo). wait (may be null) runs
  // around each record added.
  int32_t Write(int32_t old_link, const MemoText& memo, StatusRecordWait* wait = nullptr);
  // Deletes the chain that starts at link.
  void Delete(int32_t link);
  // Deletes the chain of every memo field of record.
  void DeleteAll(const ItemRecord& record);

 private:
  // Reads record number into buf when it may be part of a chain: inside the
  // file, not yet visited, and a memo record. False otherwise.
  bool ReadLink(int32_t number, std::array<uint8_t, kRecordLength>* buf);
  void ReadUpTo(int32_t link, MemoText* memo, int stop_after_chars);
  bool Ok() const { return store_.pending_failure() == 0; }

  store::Store& store_;
  store::DataFile& data_;
  // Records met while one operation follows a chain.
  std::array<int32_t, 2 * kMaxChainRecords> visited_{};
  int visited_count_ = 0;
};

}  // namespace zr::catalogue
