/*
 * Judges every record of a data file and writes a copy whose memo links, length bytes, free chain
 * and status agree with each other. Scan does the judging and keeps its verdicts in vectors
 * indexed by record number; WriteCopy applies them, so it needs a completed Scan on the same
 * object. FollowMemoChain handles one chain and MendLengthBytes one record for them. A store
 * failure ends Scan and WriteCopy early, so pending_failure has to be looked at before the results
 * are used.
 */
#include "apps/salvo/data_repair.h"

#include <algorithm>
#include <array>

#include "apps/catalogue/memo_chain.h"
#include "runtime/platform/file.h"
#include "runtime/store/file_format.h"

namespace zr::salvo {

namespace {

using catalogue::kRecordLength;

}  // namespace

std::vector<int32_t> FollowMemoChain(store::Store& store, store::DataFile& data, int32_t link,
                                     std::vector<bool>* visited, bool* cut) {
  std::vector<int32_t> chain;
  *cut = false;
  const int32_t length = store.FileLength(data);
  std::array<uint8_t, kRecordLength> buf{};
  while (link != 0) {
    // The range test comes first because it guards the index into visited, which needs an entry
    // for every record number below length. A chain 7, 9, 7 ends as {7, 9} with *cut set.
    const bool usable =
        link > 0 && link < length && static_cast<int>(chain.size()) < catalogue::kMaxChainRecords &&
        std::find(chain.begin(), chain.end(), link) == chain.end() &&
        (visited == nullptr || !(*visited)[static_cast<size_t>(link)]);
    if (!usable) {
      *cut = true;
      break;
    }
    store.GetRecord(data, link, buf.data());
    // Ends without setting *cut: a read failure says nothing about the link, and the caller tells
    // the two apart by pending_failure.
    if (store.pending_failure() != 0) break;
    if (store::LoadI32(buf.data()) == 0) {  // an item record
      *cut = true;
      break;
    }
    chain.push_back(link);
    if (visited != nullptr) (*visited)[static_cast<size_t>(link)] = true;
    link = store::LoadI32(buf.data() + catalogue::kMemoNextOffset);
  }
  return chain;
}

bool MendLengthBytes(catalogue::ItemRecord* record) {
  bool cut = false;
  for (const catalogue::FieldInfo& f : catalogue::kFieldTable) {
    if (f.type == 'M') continue;
    // A reference into the record, so the cut is made in place: 200 in a field of length 40
    // becomes 40, and the text bytes stay.
    uint8_t& length = record->bytes()[static_cast<size_t>(f.offset)];
    if (length > f.length) {
      length = static_cast<uint8_t>(f.length);
      cut = true;
    }
  }
  return cut;
}

void DataRepair::Scan(const std::function<void(int32_t)>& progress) {
  // FileLength counts record 0 as well, so with n entries the vectors can be indexed by record
  // number directly. The counters are not reset here, so an object serves for one Scan.
  records_ = store_.FileLength(data_) - 1;
  const size_t n = static_cast<size_t>(records_) + 1;
  role_.assign(n, Role::kFree);
  item_link_.assign(n, -1);
  memo_next_.assign(n, -1);
  reached_.assign(n, false);
  mend_.assign(n, false);
  std::vector<int32_t> words(n, 0);
  catalogue::ItemRecord record;
  // Status words first: which records are items and memo records.
  for (int32_t r = 1; r <= records_; ++r) {
    store_.GetRecord(data_, r, record.bytes().data());
    if (store_.pending_failure() != 0) return;
    words[static_cast<size_t>(r)] = record.status_word();
    if (record.status_word() == 0) {
      role_[static_cast<size_t>(r)] = Role::kItem;
      if (MendLengthBytes(&record)) {
        mend_[static_cast<size_t>(r)] = true;
        ++lengths_cut_;
      }
    } else if (record.status_word() == catalogue::kMemoMarker) {
      role_[static_cast<size_t>(r)] = Role::kMemo;
    }
    if (progress) progress(r);
  }
  // The chains of the items, each record for one chain only.
  for (int32_t r = 1; r <= records_; ++r) {
    if (role_[static_cast<size_t>(r)] != Role::kItem) continue;
    store_.GetRecord(data_, r, record.bytes().data());
    bool cut = false;
    const std::vector<int32_t> chain =
        FollowMemoChain(store_, data_, record.memo_link(), &reached_, &cut);
    if (store_.pending_failure() != 0) return;
    // The very first link failed, so the mend belongs in the item. When a later link fails, it
    // belongs in the last good memo record, below.
    if (chain.empty() && record.memo_link() != 0) {
      item_link_[static_cast<size_t>(r)] = 0;
      mend_[static_cast<size_t>(r)] = true;
      ++links_cut_;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
      const auto m = static_cast<size_t>(chain[i]);
      // The first pass left a record with a damaged status word as kFree. Reaching it through a
      // chain makes it a memo record, which is why free records are counted after this loop.
      if (words[m] != catalogue::kMemoMarker) {
        mend_[m] = true;
        ++markers_restored_;
      }
      role_[m] = Role::kMemo;
      if (i + 1 == chain.size() && cut) {
        memo_next_[m] = 0;
        mend_[m] = true;
        ++links_cut_;
      }
    }
  }
  // The free chain as it should be, against the one the file has.
  std::vector<bool> on_chain(n, false);
  for (int32_t r = 1; r <= records_; ++r) {
    if (role_[static_cast<size_t>(r)] == Role::kFree) ++free_count_;
  }
  int32_t link = data_.free_head();
  int32_t length = 0;
  std::array<uint8_t, kRecordLength> buf{};
  while (link != store::kEndOfChain && !chain_wrong_) {
    if (link <= 0 || link > records_ || on_chain[static_cast<size_t>(link)] ||
        role_[static_cast<size_t>(link)] != Role::kFree) {
      chain_wrong_ = true;
      break;
    }
    on_chain[static_cast<size_t>(link)] = true;
    ++length;
    store_.GetRecord(data_, link, buf.data());
    if (store_.pending_failure() != 0) return;
    link = store::LoadI32(buf.data());
  }
  // The walk accepts distinct free records only, so an equal length means that the chain holds
  // exactly all of them.
  if (length != free_count_ || data_.deleted_count() != free_count_) chain_wrong_ = true;
  const store::StatusRecord& status = data_.status();
  status_wrong_ = status.record_size != kRecordLength || status.stored_count != records_ + 1 ||
                  status.spare != 0;
  int64_t bytes = 0;
  platform::File file;
  if (file.OpenReadOnly(data_.path()) == 0 && file.Size(&bytes) == 0) {
    // With records_ at 10 and 255 bytes a record, the size must be 11 * 255 = 2805 bytes. A file
    // that cannot be opened or measured leaves the flag false.
    tail_cut_ = bytes != static_cast<int64_t>(records_ + 1) * kRecordLength;
  }
  needed_ = chain_wrong_ || status_wrong_ || tail_cut_ ||
            std::find(mend_.begin(), mend_.end(), true) != mend_.end();
}

std::string DataRepair::Summary() const {
  if (!needed_) return "";
  std::string text = "Mended:";
  if (chain_wrong_) text += " free chain (" + std::to_string(free_count_) + ")";
  if (status_wrong_ || tail_cut_) text += " status";
  if (links_cut_ > 0) text += " links " + std::to_string(links_cut_);
  if (markers_restored_ > 0) text += " memos " + std::to_string(markers_restored_);
  if (lengths_cut_ > 0) text += " lengths " + std::to_string(lengths_cut_);
  return text;
}

void DataRepair::WriteCopy(store::DataFile& out, const std::function<void(int32_t)>& progress) {
  catalogue::ItemRecord record;
  for (int32_t r = 1; r <= records_; ++r) {
    const auto i = static_cast<size_t>(r);
    store_.GetRecord(data_, r, record.bytes().data());
    if (role_[i] == Role::kItem) {
      MendLengthBytes(&record);
      if (item_link_[i] >= 0) record.set_memo_link(item_link_[i]);
    } else if (role_[i] == Role::kMemo) {
      store::StoreI32(record.bytes().data(), catalogue::kMemoMarker);
      if (memo_next_[i] >= 0) {
        store::StoreI32(record.bytes().data() + catalogue::kMemoNextOffset, 0);
      }
    }
    int32_t number = 0;
    // Free records are added too, to keep the numbering: record r must become number r in out, or
    // the memo links would lead elsewhere.
    store_.AddRecord(out, &number, record.bytes().data());
    if (store_.pending_failure() != 0) return;
    if (progress) progress(r);
  }
  // Deleted from the highest down, so that the chain starts at the lowest.
  for (int32_t r = records_; r >= 1; --r) {
    // With 3 and 7 free, 7 is deleted first, then 3, which becomes the head.
    if (role_[static_cast<size_t>(r)] == Role::kFree) store_.DeleteRecord(out, r);
    if (store_.pending_failure() != 0) return;
  }
}

}  // namespace zr::salvo
