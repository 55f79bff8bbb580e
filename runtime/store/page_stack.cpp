/*
 * Keeps two structures in step: a hash table with linear probing that leads from owner and page
 * number to a slot, and a doubly linked list of the slots in use order. Taking a slot enters it in
 * the table; freeing one removes it and closes the gap in the probe chain. Neither finding nor
 * taking a slot makes it recent, so the caller does that with Touch.
 */
#include "runtime/store/page_stack.h"

#include <cstdint>

#include "runtime/store/store.h"

namespace zr::store {

PageStack::PageStack() {
  for (int8_t& place : places_) place = -1;
  for (int i = 0; i < kSlots; ++i) {
    older_[i] = static_cast<int8_t>(i - 1);
    newer_[i] = static_cast<int8_t>(i + 1 < kSlots ? i + 1 : -1);
  }
}

int PageStack::Home(const IndexFile* owner, int32_t number) {
  const auto n = static_cast<uint32_t>(number) * 0x9E3779B1u;
  const auto o = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner) >> 4) * 0x85EBCA77u;
  return static_cast<int>((n ^ o) >> 26);  // the top 6 bits: 0..63
}

int PageStack::Find(const IndexFile* owner, int32_t number) const {
  for (int p = Home(owner, number);; p = (p + 1) & (kPlaces - 1)) {
    // At most 32 of the 64 places are filled, so the search always meets an empty one.
    const int slot = places_[p];
    if (slot < 0) return -1;
    if (numbers_[slot] == number && owners_[slot] == owner) return slot;
  }
}

// The slot must be in the table, or the loop never ends.
int PageStack::PlaceOf(int slot) const {
  int p = Home(owners_[slot], numbers_[slot]);
  while (places_[p] != slot) p = (p + 1) & (kPlaces - 1);
  return p;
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
  // The old entry has to leave while its owner and number are still stored, since its place is
  // found from them.
  if (owners_[slot] != nullptr) Free(slot);
  owners_[slot] = owner;
  numbers_[slot] = number;
  int p = Home(owner, number);
  while (places_[p] >= 0) p = (p + 1) & (kPlaces - 1);
  places_[p] = static_cast<int8_t>(slot);
  changed_[slot] = false;
  in_view_[slot] = false;
  ++owner->pages_in_stack_;
}

void PageStack::Free(int slot) {
  IndexFile* owner = owners_[slot];
  if (owner != nullptr) {
    if (--owner->pages_in_stack_ == 0) owner->store_ = nullptr;
    // Out of the hash table; entries after it that could no longer be
    // reached from their home move back into the gap.
    int gap = PlaceOf(slot);
    places_[gap] = -1;
    for (int p = (gap + 1) & (kPlaces - 1); places_[p] >= 0; p = (p + 1) & (kPlaces - 1)) {
      const int other = places_[p];
      const int home = Home(owners_[other], numbers_[other]);
      // The entry at p stays when its home lies cyclically in (gap, p].
      const bool stays = ((p - home) & (kPlaces - 1)) < ((p - gap) & (kPlaces - 1));
      if (!stays) {
        places_[gap] = static_cast<int8_t>(other);
        places_[p] = -1;
        gap = p;
      }
    }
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
