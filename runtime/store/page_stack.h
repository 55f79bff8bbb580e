// The PageStack: 32 index pages in memory, shared by all open indexes.
//
// Each slot holds one page widened to 41-character keys, the IndexFile it
// belongs to (none when free), its page number and a changed flag. A use
// order runs from the least to the most recently used slot; at start every
// slot is free and the order is slot 1 to slot 32. Freed slots move to the
// least recently used end, so they are taken first.
//
// This class only keeps the slots and their order; reading and writing pages
// is the Store's job.
#pragma once

#include <cstdint>

#include "runtime/store/file_format.h"

namespace zr::store {

class IndexFile;

class PageStack {
 public:
  static constexpr int kSlots = 32;

  PageStack();
  PageStack(const PageStack&) = delete;
  PageStack& operator=(const PageStack&) = delete;

  // The slot (0..31) holding page number of owner, or -1. Scans the slots in
  // their own order.
  int Find(const IndexFile* owner, int32_t number) const;
  // The least recently used slot.
  int Oldest() const { return head_; }
  // Makes slot the most recently used.
  void Touch(int slot);
  // Gives slot to (owner, number), unchanged.
  void Assign(int slot, IndexFile* owner, int32_t number);
  // Frees slot (its page is dropped) and makes it the least recently used.
  void Free(int slot);

  Page& page(int slot) { return slots_[slot].page; }
  IndexFile* owner(int slot) const { return slots_[slot].owner; }
  int32_t number(int slot) const { return slots_[slot].number; }
  bool changed(int slot) const { return slots_[slot].changed; }
  void set_changed(int slot, bool changed) { slots_[slot].changed = changed; }
  // The slots from least to most recently used, for tests and tools.
  int OrderAt(int i) const;

 private:
  struct Slot {
    Page page;
    IndexFile* owner = nullptr;
    int32_t number = 0;
    bool changed = false;
    int older = -1;  // towards the least recently used end
    int newer = -1;  // towards the most recently used end
  };
  void Unlink(int slot);

  Slot slots_[kSlots];
  int head_ = 0;  // least recently used
  int tail_ = kSlots - 1;
};

}  // namespace zr::store
