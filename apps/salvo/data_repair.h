// What the recovery program mends in a data file besides its index files.
//
// Memo chains are followed through every link that stays inside the file and
// leads neither to an item record (status word 0) nor back into the chain,
// whatever the status word of the memo record says (a damaged status word
// does not cut the rest of a memo off). A link that fails ends the chain
// there.
//
// Without purging, the records stay where they are and the data file's own
// upkeep is made sound again (DataRepair):
//   - every record that is neither an item record, nor a memo record, nor
//     reached by an item's memo chain is deleted, and the free chain is
//     rebuilt from exactly those records (lowest number first), with the
//     deleted count to match;
//   - the status record holds the dictionary's record size and the file's
//     record count, and a file cut off in mid-record loses the partial
//     record;
//   - a memo record reached by a chain gets back its memo marker; a link
//     that fails (out of the file, to an item record, into a loop, or into a
//     record another chain already holds) is set to 0;
//   - a text field's length byte larger than the field is cut to the field.
// When nothing needs mending, the data file is left byte for byte as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "runtime/store/store.h"

namespace zr::salvo {

// Follows a memo chain of data from link as described above. visited (may
// be null) holds the records that earlier chains took; records of this
// chain are added to it. *cut is set when the chain ended at a link that
// failed instead of at 0.
std::vector<int32_t> FollowMemoChain(store::Store& store, store::DataFile& data, int32_t link,
                                     std::vector<bool>* visited, bool* cut);

// Cuts every text and number field's length byte to its field's length.
// True when one was cut.
bool MendLengthBytes(catalogue::ItemRecord* record);

class DataRepair {
 public:
  DataRepair(store::Store& store, store::DataFile& data) : store_(store), data_(data) {}

  // Reads every record and decides what needs mending. progress (may be
  // empty) is called with each record number.
  void Scan(const std::function<void(int32_t)>& progress);
  // True when the data file must be rewritten.
  bool needed() const { return needed_; }
  // What was found, for the status line ("" when nothing).
  std::string Summary() const;
  int32_t free_records() const { return free_count_; }

  // Writes the mended file into out (created empty by the caller with the
  // dictionary's record size): every record at its own number, then the
  // free chain.
  void WriteCopy(store::DataFile& out, const std::function<void(int32_t)>& progress);

 private:
  // What becomes of record n in the copy.
  enum class Role : uint8_t { kItem, kMemo, kFree };

  store::Store& store_;
  store::DataFile& data_;
  int32_t records_ = 0;  // records after record 0
  std::vector<Role> role_;
  std::vector<int32_t> item_link_;  // per item: the memo link to write (or -1: keep)
  std::vector<int32_t> memo_next_;  // per memo record reached: the next link to write
  std::vector<bool> reached_;
  std::vector<bool> mend_;  // records whose bytes change
  int32_t free_count_ = 0;
  int32_t links_cut_ = 0;
  int32_t markers_restored_ = 0;
  int32_t lengths_cut_ = 0;
  bool chain_wrong_ = false;
  bool status_wrong_ = false;
  bool tail_cut_ = false;
  bool needed_ = false;
};

}  // namespace zr::salvo
