#include "runtime/store/page_stack.h"

#include <bit>

#include "runtime/store/store.h"

namespace zr::store {

PageStack::PageStack() {
  for (int i = 0; i < kSlots; ++i) {
    older_[i] = static_cast<int8_t>(i - 1);
    newer_[i] = static_cast<int8_t>(i + 1 < kSlots ? i + 1 : -1);
  }
}

int PageStack::Find(const IndexFile* owner, int32_t number) const {
  // The page just used is asked for again most often.
  if (numbers_[tail_] == number && owners_[tail_] == owner) return tail_;
  // One pass over the page numbers without a branch (the compiler makes it
  // a few vector compares), then the owners of the slots that matched.
  uint32_t matches = 0;
  for (int i = 0; i < kSlots; ++i) {
    matches |= static_cast<uint32_t>(numbers_[i] == number) << i;
  }
  while (matches != 0) {
    const int i = std::countr_zero(matches);
    if (owners_[i] == owner) return i;
    matches &= matches - 1;
  }
  return -1;
}

void PageStack::Unlink(int slot) {
  const int older = older_[slot];
  const int newer = newer_[slot];
  if (older >= 0) {
    newer_[older] = static_cast<int8_t>(newer);
  } else {
    head_ = newer;
  }
  if (newer >= 0) {
    older_[newer] = static_cast<int8_t>(older);
  } else {
    tail_ = older;
  }
  older_[slot] = newer_[slot] = -1;
}

void PageStack::Touch(int slot) {
  if (slot == tail_) return;
  Unlink(slot);
  older_[slot] = static_cast<int8_t>(tail_);
  if (tail_ >= 0) newer_[tail_] = static_cast<int8_t>(slot);
  tail_ = slot;
  if (head_ < 0) head_ = slot;
}

void PageStack::Assign(int slot, IndexFile* owner, int32_t number) {
  if (owners_[slot] != nullptr) Free(slot);
  owners_[slot] = owner;
  numbers_[slot] = number;
  changed_[slot] = false;
  in_view_[slot] = false;
  ++owner->pages_in_stack_;
}

void PageStack::Free(int slot) {
  IndexFile* owner = owners_[slot];
  if (owner != nullptr) {
    if (--owner->pages_in_stack_ == 0) owner->store_ = nullptr;
  }
  owners_[slot] = nullptr;
  numbers_[slot] = 0;
  changed_[slot] = false;
  in_view_[slot] = false;
  if (slot == head_) return;
  Unlink(slot);
  newer_[slot] = static_cast<int8_t>(head_);
  if (head_ >= 0) older_[head_] = static_cast<int8_t>(slot);
  head_ = slot;
  if (tail_ < 0) tail_ = slot;
}

int PageStack::OrderAt(int i) const {
  int s = head_;
  while (i-- > 0 && s >= 0) s = newer_[s];
  return s;
}

}  // namespace zr::store
