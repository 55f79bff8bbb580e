#include "runtime/store/page_stack.h"

#include "runtime/store/store.h"

namespace zr::store {

PageStack::PageStack() {
  for (int i = 0; i < kSlots; ++i) {
    slots_[i].older = i - 1;
    slots_[i].newer = i + 1 < kSlots ? i + 1 : -1;
  }
}

int PageStack::Find(const IndexFile* owner, int32_t number) const {
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i].number == number && slots_[i].owner == owner) return i;
  }
  return -1;
}

void PageStack::Unlink(int slot) {
  Slot& s = slots_[slot];
  if (s.older >= 0) {
    slots_[s.older].newer = s.newer;
  } else {
    head_ = s.newer;
  }
  if (s.newer >= 0) {
    slots_[s.newer].older = s.older;
  } else {
    tail_ = s.older;
  }
  s.older = s.newer = -1;
}

void PageStack::Touch(int slot) {
  if (slot == tail_) return;
  Unlink(slot);
  Slot& s = slots_[slot];
  s.older = tail_;
  if (tail_ >= 0) slots_[tail_].newer = slot;
  tail_ = slot;
  if (head_ < 0) head_ = slot;
}

void PageStack::Assign(int slot, IndexFile* owner, int32_t number) {
  Slot& s = slots_[slot];
  if (s.owner != nullptr) Free(slot);
  s.owner = owner;
  s.number = number;
  s.changed = false;
  ++owner->pages_in_stack_;
}

void PageStack::Free(int slot) {
  Slot& s = slots_[slot];
  if (s.owner != nullptr) {
    if (--s.owner->pages_in_stack_ == 0) s.owner->store_ = nullptr;
  }
  s.owner = nullptr;
  s.number = 0;
  s.changed = false;
  if (slot == head_) return;
  Unlink(slot);
  s.newer = head_;
  if (head_ >= 0) slots_[head_].older = slot;
  head_ = slot;
  if (tail_ < 0) tail_ = slot;
}

int PageStack::OrderAt(int i) const {
  int s = head_;
  while (i-- > 0 && s >= 0) s = slots_[s].newer;
  return s;
}

}  // namespace zr::store
