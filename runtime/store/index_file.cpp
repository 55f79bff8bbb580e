// Index-file operations: the PageStack traffic, the B-tree search, insertion
// with splits, deletion with borrowing and merging, and walking in key order.
#include <cstring>

#include "runtime/store/page_stack.h"
#include "runtime/store/retry_loop.h"
#include "runtime/store/store.h"

namespace zr::store {

namespace {

// Brings the length into 1..kMaxKeyLength. CreateIndex and OpenIndex both derive the page size
// from the result, so the same argument gives the same layout in both.
int ClampKeyLength(int key_length) {
  if (key_length > kMaxKeyLength) return kMaxKeyLength;
  if (key_length < 1) return 1;
  return key_length;
}

// Hands a page's key to the caller; false when its length byte is above L.
bool CopyKey(const uint8_t* item_key, int key_length, Key* key) {
  // Pages used in the mapped view reach this point with their key lengths unchecked, so this test
  // is what bounds the copy below.
  if (item_key[0] > key_length) return false;
  std::memcpy(key->mutable_bytes(), item_key, static_cast<size_t>(item_key[0]) + 1);
  return true;
}

}  // namespace

// What an insertion hands up to the level above: one item in its file
// layout.
struct Store::Growth {
  bool grew = false;
  // The record number takes the first four bytes, the key's length byte sits at offset 8 and its
  // characters follow, hence kMaxKeyLength + 9.
  uint8_t item[kMaxKeyLength + 9] = {};
};

// ---- Pages between file and PageStack ----

bool Store::Malformed(const DataFile& file, int32_t record) {
  // Reports the record under the range-check code and gives back Check's result, which callers
  // return as their own failure.
  return Check(kCodeRangeCheck, &file, record);
}

const uint8_t* Store::InView(IndexFile& index, int slot) {
  // The product is taken in 64 bits, because page number times page size can pass the 32-bit
  // range.
  const int64_t offset = static_cast<int64_t>(pages_->number(slot)) * index.data_.open_size_;
  return index.data_.view_.data() + offset;
}

// The reader points straight into the view or the slot's buffer. Take a new one after ChangePage,
// or after a GetPage that may have reused the slot.
PageReader Store::SlotPage(IndexFile& index, int slot) {
  if (pages_->in_view(slot)) return PageReader(InView(index, slot), index.key_length_);
  return PageReader(pages_->bytes(slot), index.key_length_);
}

PageRecord Store::ChangePage(IndexFile& index, int slot) {
  // Copies the page out of the view on its first change, so edits stay in the slot until WritePage
  // stores them. Later calls find the flag cleared and keep the edits already made.
  if (pages_->in_view(slot)) {
    std::memcpy(pages_->bytes(slot), InView(index, slot),
                static_cast<size_t>(index.data_.open_size_));
    pages_->set_in_view(slot, false);
  }
  return PageRecord(pages_->bytes(slot), index.key_length_);
}

bool Store::ReadPage(IndexFile& index, int32_t page, uint8_t* into, bool* in_view) {
  *in_view = false;
  // Page 0 stands for "no child" and the status record occupies that place in the file, so a
  // request for it means a bad link.
  if (page <= 0) return Malformed(index.data_, page);
  const auto size = static_cast<size_t>(index.data_.open_size_);
  const uint8_t* record = MappedRecord(index.data_, page);
  // Zero-terminated keys have to be converted in place, which needs a private copy, so such pages
  // never stay in the view.
  if (record != nullptr && !switches_.zero_terminated_keys) {
    // Used where it lies until it is first changed; its keys are checked as
    // they are compared or handed out. The whole page is asked for at once,
    // so that the bisection's steps do not each wait for memory in turn.
    for (size_t at = 0; at < size; at += 64) __builtin_prefetch(record + at);
    status_ = 0;
    // The item count is checked here because Bisect uses it as its upper bound without a further
    // test.
    if (record[0] > kPageItems) return Malformed(index.data_, page);
    *in_view = true;
    return true;
  }
  if (record != nullptr) {
    std::memcpy(into, record, size);
  } else if (!ReadRecord(index.data_, page, into)) {
    return false;
  }
  status_ = 0;
  // The conversion also validates: like PageRecordValid, it returns false for a page that must not
  // be used.
  const bool valid = switches_.zero_terminated_keys
                         ? ZeroTerminatedToPrefixed(into, index.key_length_)
                         : PageRecordValid(into, index.key_length_);
  return valid ? true : Malformed(index.data_, page);
}

bool Store::WritePage(IndexFile& index, int32_t page, const uint8_t* from) {
  const auto size = static_cast<size_t>(index.data_.open_size_);
  if (switches_.zero_terminated_keys) {
    // Converts into a separate buffer, since the slot may go on being used and must keep its
    // length-prefixed form.
    PrefixedToZeroTerminated(from, index.key_length_, page_io_.get());
    from = page_io_.get();
  }
  uint8_t* record = MappedRecord(index.data_, page);
  if (record != nullptr) {
    platform::CountWrite();
    std::memcpy(record, from, size);
    // A copy into the mapping is not yet forced to disk, so the file is noted as needing a sync.
    index.data_.NoteUnsynced(this);
    status_ = 0;
    return true;
  }
  return WriteRecord(index.data_, page, from);
}

// Returns the slot holding the page, or -1 on failure. A call may evict the least recently used
// slot, so callers fetch a page again after work that loads others.
int Store::GetPage(IndexFile& index, int32_t page) {
  PageStack& ps = *pages_;
  // In shared mode the stack is not consulted, because another station may have rewritten the page
  // since it was loaded.
  if (!switches_.shared_mode) {
    const int found = ps.Find(&index, page);
    if (found >= 0) {
      ps.Touch(found);
      return found;
    }
  }
  const int slot = ps.Oldest();
  if (ps.owner(slot) != nullptr && ps.changed(slot)) {
    // All indexes of the store share the stack, so the evicted page is written through its own
    // index, which may differ from the one asking.
    if (!WritePage(*ps.owner(slot), ps.number(slot), ps.bytes(slot))) return -1;
  }
  // Freed before the read, so that a failed read does not leave the old page's identity on
  // overwritten bytes.
  ps.Free(slot);
  bool in_view = false;
  if (!ReadPage(index, page, ps.bytes(slot), &in_view)) return -1;
  index.store_ = this;
  ps.Assign(slot, &index, page);
  ps.set_in_view(slot, in_view);
  ps.Touch(slot);
  return slot;
}

// Gives a zeroed page with a fresh record number. It is not marked changed here; the caller fills
// it and then calls MarkChanged.
int Store::NewPage(IndexFile& index, int32_t* page) {
  PageStack& ps = *pages_;
  const int slot = ps.Oldest();
  if (ps.owner(slot) != nullptr && ps.changed(slot)) {
    if (!WritePage(*ps.owner(slot), ps.number(slot), ps.bytes(slot))) return -1;
  }
  ps.Free(slot);
  // The record number is taken from the status record, which another station may have altered, so
  // it is read again first.
  if (switches_.shared_mode && !StatusRead(index.data_)) return -1;
  int32_t number = 0;
  if (!TakeRecordNumber(index.data_, &number)) return -1;
  std::memset(ps.bytes(slot), 0, static_cast<size_t>(index.data_.open_size_));
  index.store_ = this;
  ps.Assign(slot, &index, number);
  ps.Touch(slot);
  *page = number;
  return slot;
}

// Must follow every edit of a page. Outside shared mode the write waits for eviction or a flush;
// in shared mode the page and then the status record go out at once.
bool Store::MarkChanged(int slot) {
  PageStack& ps = *pages_;
  if (!switches_.shared_mode) {
    ps.set_changed(slot, true);
    ps.owner(slot)->data_.NoteUnsynced(this);
    return true;
  }
  IndexFile& index = *ps.owner(slot);
  if (!WritePage(index, ps.number(slot), ps.bytes(slot))) return false;
  // The status record's spare field carries the root page number, which is how RefreshRoot and
  // OpenIndex learn it.
  index.data_.status_.spare = index.root_;
  return StatusWrite(index.data_);
}

bool Store::ReturnPage(IndexFile& index, int32_t page) {
  if (switches_.shared_mode && !StatusRead(index.data_)) return false;
  if (!FreeRecord(index.data_, page)) return false;
  // The status read above may have brought back an older root, so the current one is put in before
  // writing.
  index.data_.status_.spare = index.root_;
  if (!StatusWrite(index.data_)) return false;
  PageStack& ps = *pages_;
  // The loop does not stop at the first match: GetPage in shared mode loads without looking for an
  // earlier copy, so a page can occupy several slots.
  for (int i = 0; i < PageStack::kSlots; ++i) {
    if (ps.owner(i) == &index && ps.number(i) == page) ps.Free(i);
  }
  return true;
}

bool Store::FlushPages(IndexFile& index) {
  PageStack& ps = *pages_;
  for (int i = 0; i < PageStack::kSlots; ++i) {
    if (ps.owner(i) != &index) continue;
    // On failure the slot stays owned and changed, so a repeated call takes up the work here;
    // slots already written have been freed.
    if (ps.changed(i) && !WritePage(index, ps.number(i), ps.bytes(i))) return false;
    ps.Free(i);
  }
  // Sets the root in memory only; the flush or close that follows in the callers deals with the
  // status record.
  index.data_.status_.spare = index.root_;
  return true;
}

// Discards the index's pages without writing them. Pending changes are lost, so call FlushPages
// first where they matter.
void Store::DropPages(IndexFile& index) {
  PageStack& ps = *pages_;
  for (int i = 0; i < PageStack::kSlots; ++i) {
    if (ps.owner(i) == &index) ps.Free(i);
  }
  index.store_ = nullptr;
  index.pages_in_stack_ = 0;
}

bool Store::RefreshRoot(IndexFile& index) {
  // In shared mode another station may have moved the root.
  if (!switches_.shared_mode) return true;
  if (!StatusRead(index.data_)) return false;
  index.root_ = index.data_.status_.spare;
  return true;
}

// ---- Searching ----

int Store::Bisect(const IndexFile& index, const PageReader& page, const Key& key,
                  int32_t number, int* hi) const {
  // Positions count from 1. Returns the matching position, 0 for no match, or -1 for a bad key
  // length; hi receives the number of items below the key, which is also the child to follow. With
  // items B, D, F, searching D gives 2 and hi 1, while searching E gives 0 and hi 2, the child
  // between D and F.
  int lo = 1;
  int h = page.count();
  while (lo <= h) {
    const int k = (lo + h) / 2;
    const uint8_t* item_key = page.key(k);
    if (item_key[0] > index.key_length_) return -1;
    int c = CompareKeys(key.bytes(), item_key);
    if (c == 0 && index.duplicates_) {
      // Equal keys are ordered by record number, compared as unsigned. A search with number 0
      // therefore lands ahead of entries with any other number.
      const auto a = static_cast<uint32_t>(number);
      const auto b = static_cast<uint32_t>(page.record(k));
      c = a < b ? -1 : (a > b ? 1 : 0);
    }
    if (c <= 0) h = k - 1;
    if (c >= 0) lo = k + 1;
  }
  *hi = h;
  // A match moves both bounds past k, leaving a gap of 2 between them; an ordinary miss leaves a
  // gap of 1.
  return lo - h > 1 ? lo - 1 : 0;
}

// Records the way down in path_[1..depth_], each step holding a page and a position in it, for
// NextOnce and PreviousOnce to continue from. The path is cleared on failure.
bool Store::FindOnce(IndexFile& index, int32_t* number, Key& key) {
  index.depth_ = 0;
  int32_t page = index.root_;
  bool found = false;
  while (page != 0 && !found) {
    // The depth limit keeps the path inside its array and also ends a descent through pages that
    // link in a circle.
    if (index.depth_ >= kMaxPathDepth) {
      index.depth_ = 0;
      return Malformed(index.data_, page);
    }
    PathStep& step = index.path_[++index.depth_];
    step.page = page;
    const int slot = GetPage(index, page);
    if (slot < 0) {
      index.depth_ = 0;
      return false;
    }
    const PageReader p = SlotPage(index, slot);
    int hi = 0;
    const int k = Bisect(index, p, key, 0, &hi);
    if (k < 0) {
      index.depth_ = 0;
      return Malformed(index.data_, page);
    }
    if (k > 0) {
      *number = p.record(k);
      step.position = k;
      found = true;
    } else {
      step.position = hi;
      page = p.child(hi);
    }
  }
  // After a miss the path is shortened until it rests on the greatest item below the key, so that
  // NextOnce yields the first item above it. Depth 0 means there is no smaller item.
  if (!found && index.depth_ > 0) {
    while (index.depth_ > 1 && index.path_[index.depth_].position == 0) --index.depth_;
    if (index.path_[index.depth_].position == 0) index.depth_ = 0;
  }
  return found;
}

void Store::NextOnce(IndexFile& index, int32_t* number, Key* key) {
  success_ = false;
  // With no position the walk starts at the root and runs down its left edge, so the first call
  // yields the smallest key.
  int32_t page = index.root_;
  if (index.depth_ > 0) {
    const PathStep& step = index.path_[index.depth_];
    const int slot = GetPage(index, step.page);
    if (slot < 0) return;
    const PageReader p = SlotPage(index, slot);
    if (step.position > p.count()) {
      index.depth_ = 0;
      Malformed(index.data_, step.page);
      return;
    }
    // The item after the current one is the leftmost in the subtree right of it. In a leaf this
    // child is 0 and the descent is skipped.
    page = p.child(step.position);
  }
  while (page != 0) {
    if (index.depth_ >= kMaxPathDepth) {
      index.depth_ = 0;
      Malformed(index.data_, page);
      return;
    }
    index.path_[++index.depth_] = PathStep{page, 0};
    const int slot = GetPage(index, page);
    if (slot < 0) return;
    page = SlotPage(index, slot).left();
  }
  if (index.depth_ > 0) {
    int slot = GetPage(index, index.path_[index.depth_].page);
    if (slot < 0) return;
    // Climbs out of pages whose items are used up. If a leaf is at position 3 of 3 and its parent
    // at 1 of 4, the walk goes on with the parent's item 2.
    while (index.depth_ > 1 &&
           index.path_[index.depth_].position >= SlotPage(index, slot).count()) {
      --index.depth_;
      slot = GetPage(index, index.path_[index.depth_].page);
      if (slot < 0) return;
    }
    PathStep& step = index.path_[index.depth_];
    const PageReader p = SlotPage(index, slot);
    if (step.position < p.count()) {
      ++step.position;
      *number = p.record(step.position);
      if (!CopyKey(p.key(step.position), index.key_length_, key)) {
        index.depth_ = 0;
        Malformed(index.data_, step.page);
        return;
      }
    } else {
      // Running off the end clears the position, so another call starts again at the first key.
      index.depth_ = 0;
    }
  }
  success_ = index.depth_ > 0;
}

void Store::PreviousOnce(IndexFile& index, int32_t* number, Key* key) {
  success_ = false;
  int32_t page = index.root_;
  if (index.depth_ > 0) {
    PathStep& step = index.path_[index.depth_];
    const int slot = GetPage(index, step.page);
    if (slot < 0) return;
    const PageReader p = SlotPage(index, slot);
    if (step.position > p.count()) {
      index.depth_ = 0;
      Malformed(index.data_, step.page);
      return;
    }
    // Stepping back one position selects the child between the previous item and the current one.
    // In a leaf that child is 0 and the position already names the answer.
    if (step.position > 0) --step.position;
    page = p.child(step.position);
  }
  while (page != 0) {
    if (index.depth_ >= kMaxPathDepth) {
      index.depth_ = 0;
      Malformed(index.data_, page);
      return;
    }
    const int slot = GetPage(index, page);
    if (slot < 0) return;
    const PageReader p = SlotPage(index, slot);
    // Enters each page at its last item, so the descent ends on the greatest item of the subtree.
    // From an empty position this yields the last key.
    index.path_[++index.depth_] = PathStep{page, p.count()};
    page = p.child(p.count());
  }
  if (index.depth_ > 0) {
    while (index.depth_ > 1 && index.path_[index.depth_].position == 0) --index.depth_;
    const PathStep& step = index.path_[index.depth_];
    if (step.position > 0) {
      const int slot = GetPage(index, step.page);
      if (slot < 0) return;
      const PageReader p = SlotPage(index, slot);
      if (step.position > p.count()) {
        index.depth_ = 0;
        Malformed(index.data_, step.page);
        return;
      }
      *number = p.record(step.position);
      if (!CopyKey(p.key(step.position), index.key_length_, key)) {
        const int32_t damaged = step.page;
        index.depth_ = 0;
        Malformed(index.data_, damaged);
        return;
      }
    } else {
      // Nothing lies before the first item; the cleared position makes the next backward call
      // start from the last key.
      index.depth_ = 0;
    }
  }
  success_ = index.depth_ > 0;
}

// ---- Insertion ----

bool Store::Insert(IndexFile& index, int32_t page, const Key& key, int32_t number, int level,
                   Growth* growth) {
  // Recursion ends below a leaf. The new item goes up through growth, and each level either
  // absorbs it or splits and passes another one on.
  if (page == 0) {
    // A new item: its key bytes past the key's length are zero.
    growth->grew = true;
    std::memset(growth->item, 0, sizeof growth->item);
    StoreI32(growth->item, number);
    std::memcpy(growth->item + 8, key.bytes(), key.length() + 1);
    return true;
  }
  if (level > kMaxPathDepth) return Malformed(index.data_, page);
  int slot = GetPage(index, page);
  if (slot < 0) return false;
  int hi = 0;
  const int found = Bisect(index, SlotPage(index, slot), key, number, &hi);
  if (found < 0) return Malformed(index.data_, page);
  // The entry exists already. With duplicates allowed this means the same key and the same record
  // number, since Bisect compares both.
  if (found > 0) {
    success_ = false;
    growth->grew = false;
    return true;
  }
  // Read before the recursion, which may load enough pages to reuse this slot; the page is fetched
  // again afterwards.
  const int32_t child = SlotPage(index, slot).child(hi);
  if (!Insert(index, child, key, number, level + 1, growth)) return false;
  if (!growth->grew) return true;

  slot = GetPage(index, page);
  if (slot < 0) return false;
  PageRecord a = ChangePage(index, slot);
  const int count = a.count();
  if (hi > count) return Malformed(index.data_, page);
  // The split below writes the outgoing item into growth->item, so the incoming one needs its own
  // copy.
  uint8_t handed[sizeof growth->item];
  std::memcpy(handed, growth->item, sizeof handed);
  if (count < kPageItems) {
    // With 5 items and hi = 2, items 3 to 5 move to 4 to 6 and the new item becomes item 3.
    a.MoveItems(hi + 2, hi + 1, count - hi);
    a.SetItem(hi + 1, handed);
    a.set_count(count + 1);
    growth->grew = false;
    return MarkChanged(slot);
  }

  // The page is full: split it into itself and a new page B, 18 items
  // each, and hand the middle item up.
  int32_t b_number = 0;
  // The page was fetched just above and is the most recently used, so NewPage evicts a different
  // slot.
  const int b_slot = NewPage(index, &b_number);
  if (b_slot < 0) return false;
  PageRecord b = ChangePage(index, b_slot);
  uint8_t* up = growth->item;
  // The new item falls exactly in the middle: it goes up itself, and both halves stay as they are.
  if (hi == kHalfPage) {
    std::memcpy(up, handed, a.stride());
    for (int i = 1; i <= kHalfPage; ++i) b.SetItem(i, a.item(kHalfPage + i));
  } else if (hi < kHalfPage) {
    // Item 18 is saved before the shift overwrites it. With hi = 10, items 11 to 17 move to 12 to
    // 18 and the new item becomes item 11.
    std::memcpy(up, a.item(kHalfPage), a.stride());
    a.MoveItems(hi + 2, hi + 1, kHalfPage - 1 - hi);
    a.SetItem(hi + 1, handed);
    for (int i = 1; i <= kHalfPage; ++i) b.SetItem(i, a.item(kHalfPage + i));
  } else {
    // Item 19 goes up. With hi = 25, B receives items 20 to 25, the new item, then items 26 to 36:
    // 6 + 1 + 11 = 18.
    std::memcpy(up, a.item(kHalfPage + 1), a.stride());
    int n = 0;
    for (int i = kHalfPage + 2; i <= hi; ++i) b.SetItem(++n, a.item(i));
    b.SetItem(++n, handed);
    for (int i = hi + 1; i <= kPageItems; ++i) b.SetItem(++n, a.item(i));
  }
  a.set_count(kHalfPage);
  b.set_count(kHalfPage);
  // Keys just above the middle item lie under its old child, which becomes B's leftmost child.
  // This must be read before the item is pointed at B.
  b.set_left(ItemChild(up));
  SetItemChild(up, b_number);
  growth->grew = true;
  // In shared mode this writes immediately, so B is on file before the old page gives up the items
  // moved there.
  if (!MarkChanged(b_slot)) return false;
  return MarkChanged(slot);
}

void Store::AddOnce(IndexFile& index, int32_t number, Key& key) {
  key.Cut(static_cast<size_t>(index.key_length_));
  success_ = true;
  // Insertion shifts items between positions and pages, so a remembered path would no longer be
  // valid.
  index.depth_ = 0;
  if (!RefreshRoot(index)) return;
  Growth growth;
  if (!Insert(index, index.root_, key, number, 1, &growth)) return;
  // The root split, or the index was empty. Either way a new root with one item is made, whose
  // left child is the old root, or 0 for an empty index. Growing at the top keeps the leaves at
  // one depth.
  if (growth.grew) {
    int32_t root = 0;
    const int slot = NewPage(index, &root);
    if (slot < 0) return;
    PageRecord r = ChangePage(index, slot);
    r.set_count(1);
    r.set_left(index.root_);
    r.SetItem(1, growth.item);
    // Set before MarkChanged, which in shared mode writes root_ into the status record.
    index.root_ = root;
    index.data_.status_.spare = root;
    MarkChanged(slot);
  }
  index.depth_ = 0;
}

// ---- Deletion ----

bool Store::Remove(IndexFile& index, int32_t page, const Key& key, int32_t* number, int level,
                   bool* underflow) {
  *underflow = false;
  if (page == 0) {
    success_ = false;
    return true;
  }
  if (level > kMaxPathDepth) return Malformed(index.data_, page);
  const int slot = GetPage(index, page);
  if (slot < 0) return false;
  const PageReader p = SlotPage(index, slot);
  int hi = 0;
  const int k = Bisect(index, p, key, *number, &hi);
  if (k < 0) return Malformed(index.data_, page);
  bool below = false;
  if (k > 0) {
    *number = p.record(k);
    const int32_t left = p.child(k - 1);
    // Without a child this is a leaf, and the item can simply be closed over.
    if (left == 0) {
      PageRecord w = ChangePage(index, slot);
      const int count = w.count();
      w.MoveItems(k, k + 1, count - k);
      w.set_count(count - 1);
      *underflow = count - 1 < kHalfPage;
      return MarkChanged(slot);
    }
    // An inner item separates two subtrees and cannot just vanish, so its predecessor replaces it
    // and the shortage, if there is one, arises in child k - 1.
    if (!RemovePredecessor(index, left, page, k, level + 1, &below)) return false;
    return below ? Rebalance(index, page, k - 1, underflow) : true;
  }
  const int32_t child = p.child(hi);
  if (!Remove(index, child, key, number, level + 1, &below)) return false;
  return below ? Rebalance(index, page, hi, underflow) : true;
}

// Follows the last child down to a leaf, moves that leaf's last item to position k of the target
// page, and repairs short pages on the way back up.
bool Store::RemovePredecessor(IndexFile& index, int32_t page, int32_t target, int k, int level,
                              bool* underflow) {
  *underflow = false;
  if (level > kMaxPathDepth) return Malformed(index.data_, page);
  int slot = GetPage(index, page);
  if (slot < 0) return false;
  if (SlotPage(index, slot).count() == 0) return Malformed(index.data_, page);
  const int32_t right = SlotPage(index, slot).child(SlotPage(index, slot).count());
  if (right != 0) {
    bool below = false;
    if (!RemovePredecessor(index, right, target, k, level + 1, &below)) return false;
    if (!below) return true;
    slot = GetPage(index, page);
    if (slot < 0) return false;
    // The descent went through the last child, so that is the one to repair.
    return Rebalance(index, page, SlotPage(index, slot).count(), underflow);
  }
  // The greatest item of the left subtree takes the place of item k of the
  // target page, keeping that item's own child.
  uint8_t last[kMaxKeyLength + 9];
  {
    const PageReader leaf = SlotPage(index, slot);
    std::memcpy(last, leaf.item(leaf.count()), leaf.stride());
  }
  const int t_slot = GetPage(index, target);
  if (t_slot < 0) return false;
  PageRecord t = ChangePage(index, t_slot);
  if (k > t.count()) return Malformed(index.data_, target);
  SetItemChild(last, t.child(k));
  t.SetItem(k, last);
  // The item is stored in the target before the leaf drops it.
  if (!MarkChanged(t_slot)) return false;
  slot = GetPage(index, page);
  if (slot < 0) return false;
  PageRecord leaf = ChangePage(index, slot);
  if (leaf.count() == 0) return Malformed(index.data_, page);
  leaf.set_count(leaf.count() - 1);
  *underflow = leaf.count() < kHalfPage;
  return MarkChanged(slot);
}

// Repairs child s of the parent after it fell below 18 items, by sharing with a neighbour B or
// merging with it. It reports whether the parent itself is now short.
bool Store::Rebalance(IndexFile& index, int32_t parent, int s, bool* underflow) {
  *underflow = false;
  int c_slot = GetPage(index, parent);
  if (c_slot < 0) return false;
  int32_t a_number = 0;
  int32_t b_number = 0;
  bool right = false;
  {
    const PageReader c = SlotPage(index, c_slot);
    if (c.count() == 0 || s < 0 || s > c.count()) return Malformed(index.data_, parent);
    a_number = c.child(s);
    // The right neighbour is preferred; the last child has none and uses the left one.
    right = s < c.count();
    b_number = right ? c.child(s + 1) : c.child(s - 1);
  }
  // Links that name one page twice would put it in two slots with conflicting edits.
  if (a_number == 0 || b_number == 0 || a_number == parent || b_number == parent ||
      a_number == b_number) {
    return Malformed(index.data_, parent);
  }
  // Three pages at once: each GetPage makes its slot the most recently used,
  // so the last three taken are three different slots.
  const int a_slot = GetPage(index, a_number);
  if (a_slot < 0) return false;
  const int b_slot = GetPage(index, b_number);
  if (b_slot < 0) return false;
  c_slot = GetPage(index, parent);
  if (c_slot < 0) return false;
  PageRecord a = ChangePage(index, a_slot);
  PageRecord b = ChangePage(index, b_slot);
  PageRecord c = ChangePage(index, c_slot);
  // A holds at most 17 items from here on, which the merges rely on to fit into one page.
  if (a.count() >= kHalfPage) return Malformed(index.data_, a_number);

  if (right) {
    // B is the right neighbour; item s + 1 of C separates A and B.
    const int n = a.count();
    const int b_count = b.count();
    a.SetItem(n + 1, c.item(s + 1));
    // The separator comes down into A and takes over B's leftmost child, whose keys lie between it
    // and B's first item.
    a.set_child(n + 1, b.left());
    // The number of items B loses, evening out the two pages. With 17 in A and 24 in B, k = 3: A
    // gets the separator and two items, B's third becomes the separator, and the counts end at 20
    // and 21. With 18 in B, k = 0 and the pages merge.
    const int k = (b_count - (kHalfPage - 1)) / 2;
    if (k > 0) {
      for (int i = 1; i < k; ++i) a.SetItem(n + 1 + i, b.item(i));
      c.SetItem(s + 1, b.item(k));
      c.set_child(s + 1, b_number);
      // The child of the item that moved to C must be read before the shift overwrites it.
      b.set_left(b.child(k));
      b.MoveItems(1, k + 1, b_count - k);
      b.set_count(b_count - k);
      a.set_count(n + k);
      if (!MarkChanged(a_slot) || !MarkChanged(b_slot)) return false;
      return MarkChanged(c_slot);
    }
    // B has at most 18 items here, so the merged page holds at most 17 + 1 + 18 = 36.
    for (int i = 1; i <= b_count; ++i) a.SetItem(n + 1 + i, b.item(i));
    a.set_count(n + 1 + b_count);
    c.MoveItems(s + 1, s + 2, c.count() - (s + 1));
    c.set_count(c.count() - 1);
    const bool c_below = c.count() < kHalfPage;
    if (!MarkChanged(a_slot) || !MarkChanged(c_slot)) return false;
    // B's record is freed after C has stopped pointing to it.
    if (!ReturnPage(index, b_number)) return false;
    *underflow = c_below;
    return true;
  }

  // B is the left neighbour; item s of C separates B and A.
  const int n = a.count();
  const int m = b.count() + 1;
  // The mirror image, with m counting the separator too. With 24 items in B, m = 25 and k = 3:
  // items 23 and 24 and the separator go to A, item 22 goes up to C, and B keeps 21.
  const int k = (m - kHalfPage) / 2;
  if (k > 0) {
    a.MoveItems(1 + k, 1, n);
    a.SetItem(k, c.item(s));
    // The separator takes A's old leftmost child, so this has to come before left is replaced
    // below.
    a.set_child(k, a.left());
    for (int i = 1; i < k; ++i) a.SetItem(i, b.item(m - k + i));
    a.set_left(b.child(m - k));
    c.SetItem(s, b.item(m - k));
    c.set_child(s, a_number);
    b.set_count(m - k - 1);
    a.set_count(n + k);
    if (!MarkChanged(a_slot) || !MarkChanged(b_slot)) return false;
    return MarkChanged(c_slot);
  }
  b.SetItem(m, c.item(s));
  b.set_child(m, a.left());
  for (int i = 1; i <= n; ++i) b.SetItem(m + i, a.item(i));
  b.set_count(m + n);
  // The left neighbour is used just when A is the last child, so the separator is C's last item
  // and lowering the count removes it.
  c.set_count(c.count() - 1);
  const bool c_below = c.count() < kHalfPage;
  if (!MarkChanged(b_slot) || !MarkChanged(c_slot)) return false;
  if (!ReturnPage(index, a_number)) return false;
  *underflow = c_below;
  return true;
}

void Store::DeleteOnce(IndexFile& index, int32_t* number, Key& key) {
  key.Cut(static_cast<size_t>(index.key_length_));
  success_ = true;
  index.depth_ = 0;
  if (!RefreshRoot(index)) return;
  if (index.root_ == 0) {
    success_ = false;
    return;
  }
  bool below = false;
  if (!Remove(index, index.root_, key, number, 1, &below)) return;
  if (below) {
    const int slot = GetPage(index, index.root_);
    if (slot < 0) return;
    const PageReader r = SlotPage(index, slot);
    // The root may hold fewer than 18 items; it is replaced when it has none. Its left child then
    // becomes the root, or 0 when the index is empty.
    if (r.count() == 0) {
      const int32_t old_root = index.root_;
      // Changed before ReturnPage, which writes root_ into the status record.
      index.root_ = r.left();
      ReturnPage(index, old_root);
    }
  }
  index.depth_ = 0;
}

// ---- Public operations ----

void Store::CreateIndex(IndexFile& index, std::string_view path, int key_length,
                        bool duplicates) {
  if (!Ready(true)) return;
  const int length = ClampKeyLength(key_length);
  RunWaitingForLocks([&] {
    // The object may still own pages of an earlier file, which must not be written into the new
    // one.
    DropPages(index);
    index.duplicates_ = duplicates;
    index.key_length_ = length;
    index.root_ = 0;
    index.depth_ = 0;
    DataFile& file = index.data_;
    file.Clear();
    file.path_.assign(path);
    file.name_.assign(path.substr(0, kMaxNameLength));
    file.open_size_ = IndexRecordSize(length);
    status_ = 0;
    if (!Check(file.file_.Create(file.path_), &file, 0)) return;
    file.index_ = true;
    GiveAppendBuffer(file);
    file.status_ = StatusRecord{kEndOfChain, 0, 0, 0, file.open_size_};
    file.record_count_ = 0;
    if (!StatusWrite(file)) return;
    // The status record counts as record 0, leaving 0 free to mean "no page".
    file.record_count_ = 1;
    success_ = true;
  });
}

bool Store::HoldIndexFile(IndexFile& index) {
  platform::File& file = index.data_.file_;
  // The tests run in this order, so the path is compared once the lock is held.
  return file.is_open() && file.Lock(0, 0) == 0 && file.IsNamedBy(index.data_.path_);
}

void Store::OpenIndex(IndexFile& index, std::string_view path, int key_length, bool duplicates) {
  if (!Ready(true)) return;
  const int length = ClampKeyLength(key_length);
  RunWaitingForLocks([&] {
    DropPages(index);
    // The flag comes from the caller, not from the file. Bisect's ordering depends on it, so it
    // must match the one the index was built with.
    index.duplicates_ = duplicates;
    index.key_length_ = length;
    index.root_ = 0;
    index.depth_ = 0;
    if (!OpenOnce(index.data_, path, IndexRecordSize(length), kCodeDifferentKeySize)) return;
    index.data_.index_ = true;
    index.root_ = index.data_.status_.spare;
  });
}

void Store::CloseIndex(IndexFile& index) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] {
    // Pages go first; if one cannot be written, the file is not closed and the changed page keeps
    // its slot.
    if (!FlushPages(index)) return;
    CloseOnce(index.data_, &index.root_);
  });
  index.depth_ = 0;
}

void Store::FlushIndex(IndexFile& index) {
  if (!Ready(false)) return;
  Run(RetryKind::kData, [&] {
    // The key position survives a flush, because the path holds page numbers rather than slots.
    if (!FlushPages(index)) return;
    FlushOnce(index.data_, &index.root_);
  });
}

void Store::AddKey(IndexFile& index, int32_t number, Key& key) {
  if (!Ready(true)) return;
  Run(RetryKind::kKey, [&] { AddOnce(index, number, key); });
  // A refused or failed insertion skips the flush.
  if (switches_.index_flush && success_) FlushIndex(index);
}

void Store::DeleteKey(IndexFile& index, int32_t* number, Key& key) {
  if (!Ready(true)) return;
  Run(RetryKind::kKey, [&] { DeleteOnce(index, number, key); });
  if (switches_.index_flush && success_) FlushIndex(index);
}

void Store::FindKey(IndexFile& index, int32_t* number, Key& key) {
  if (!Ready(true)) return;
  key.Cut(static_cast<size_t>(index.key_length_));
  const Key given = key;
  Run(RetryKind::kKey, [&] {
    // NextOnce may have overwritten the key in an earlier attempt, so each retry starts from the
    // caller's value.
    key = given;
    success_ = false;
    if (!RefreshRoot(index)) return;
    if (FindOnce(index, number, key)) {
      success_ = true;
      return;
    }
    if (pending_ != 0 || !index.duplicates_) return;
    // With duplicates the search stops just before the first entry of the
    // key; the next item tells whether the key is there.
    NextOnce(index, number, &key);
    // With entries K/5 and K/9, looking for K yields number 5. If a different key follows, the
    // result is failure, though key and number then hold that next entry.
    success_ = success_ && key == given;
  });
}

void Store::SearchKey(IndexFile& index, int32_t* number, Key& key) {
  if (!Ready(true)) return;
  key.Cut(static_cast<size_t>(index.key_length_));
  const Key given = key;
  Run(RetryKind::kKey, [&] {
    key = given;
    success_ = false;
    if (!RefreshRoot(index)) return;
    if (FindOnce(index, number, key)) {
      success_ = true;
      return;
    }
    if (pending_ != 0) return;
    // Without an exact match the first greater entry is returned, and success_ is whatever
    // NextOnce finds.
    NextOnce(index, number, &key);
  });
}

void Store::NextKey(IndexFile& index, int32_t* number, Key* key) {
  if (!Ready(true)) return;
  Run(RetryKind::kKey, [&] {
    if (RefreshRoot(index)) NextOnce(index, number, key);
  });
}

void Store::PreviousKey(IndexFile& index, int32_t* number, Key* key) {
  if (!Ready(true)) return;
  Run(RetryKind::kKey, [&] {
    if (RefreshRoot(index)) PreviousOnce(index, number, key);
  });
}

// Afterwards NextKey starts at the first key and PreviousKey at the last.
void Store::ResetKeyPosition(IndexFile& index) { index.depth_ = 0; }

}  // namespace zr::store
