// The PageStack: 32 index pages in memory, shared by all open indexes.
//
// Each slot holds one page in the file layout of its own index (a record of
// 36 * L + 329 bytes, see file_format.h; room is kept for L = 41, so pages of
// every index fit every slot), the IndexFile it belongs to (none when free),
// its page number and a changed flag. A page that is not changed may instead
// be used where it lies in the mapped view of its file (the slot is then "in
// the view" and its own bytes mean nothing); it is copied into the slot when
// it is first changed. Keys in a slot are always length-prefixed; with
// zero-terminated keys the store converts them as the page moves between
// file and slot. Owners and page numbers sit in small arrays of their own,
// and a small hash table (open addressing, 64 places for 32 slots) leads
// from an owner and page number to its slot without scanning the slots.
//
// A use order runs from the least to the most recently used slot; at start
// every slot is free and the order is slot 1 to slot 32. Freed slots move to
// the least recently used end, so they are taken first.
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

  // The slot (0..31) holding page number of owner, or -1.
  int Find(const IndexFile* owner, int32_t number) const;
  // The least recently used slot.
  int Oldest() const { return head_; }
  // Makes slot the most recently used.
  void Touch(int slot);
  // Gives slot to (owner, number), unchanged.
  void Assign(int slot, IndexFile* owner, int32_t number);
  // Frees slot (its page is dropped) and makes it the least recently used.
  void Free(int slot);

  // The page record of slot, kMaxPageBytes bytes of room.
  uint8_t* bytes(int slot) { return pages_[slot]; }
  IndexFile* owner(int slot) const { return owners_[slot]; }
  int32_t number(int slot) const { return numbers_[slot]; }
  bool changed(int slot) const { return changed_[slot]; }
  void set_changed(int slot, bool changed) { changed_[slot] = changed; }
  bool in_view(int slot) const { return in_view_[slot]; }
  void set_in_view(int slot, bool in_view) { in_view_[slot] = in_view; }
  // The slots from least to most recently used, for tests and tools.
  int OrderAt(int i) const;

 private:
  static constexpr int kPlaces = 64;  // hash table places, a power of two
  static int Home(const IndexFile* owner, int32_t number);
  // The place of the hash table that holds slot.
  int PlaceOf(int slot) const;
  void Unlink(int slot);

  IndexFile* owners_[kSlots] = {};
  int32_t numbers_[kSlots] = {};
  bool changed_[kSlots] = {};
  bool in_view_[kSlots] = {};
  int8_t places_[kPlaces];  // a slot, or -1 for an empty place
  int8_t older_[kSlots];  // towards the least recently used end, -1 at it
  int8_t newer_[kSlots];  // towards the most recently used end, -1 at it
  int head_ = 0;          // least recently used
  int tail_ = kSlots - 1;
  alignas(64) uint8_t pages_[kSlots][kMaxPageBytes];
};

}  // namespace zr::store
