/*
 * Checks index page records and converts them between the file layout, the in-memory Page and the
 * two key forms. The item count is tested or capped at 36 before the items in use are walked, and
 * key lengths are held to the index's key length, so damaged counts or length bytes cannot lead
 * past the record.
 */
#include "runtime/store/file_format.h"

namespace zr::store {

bool Page::IsLeaf() const {
  if (left != 0) return false;
  // Looks only at slots in use, since those beyond count may hold old child numbers.
  for (int i = 1; i <= count; ++i) {
    if (items[i].child != 0) return false;
  }
  return true;
}

// A false result caused by a key leaves page partly filled.
bool DecodePage(const uint8_t* record, int key_length, bool zero_terminated, Page* page) {
  const int count = record[0];
  if (count > kPageItems) return false;
  page->count = count;
  page->left = LoadI32(record + 1);
  const size_t key_bytes = static_cast<size_t>(key_length) + 1;
  for (int i = 1; i <= kPageItems; ++i) {
    const uint8_t* p = record + ItemOffset(key_length, i);
    PageItem& item = page->items[i];
    item.record = LoadI32(p);
    item.child = LoadI32(p + 4);
    const uint8_t* key = p + 8;
    if (i > count) {
      // Unused slots are kept as they are, so that writing the page back
      // gives the same bytes.
      std::memcpy(item.key, key, key_bytes);
      continue;
    }
    if (!zero_terminated) {
      if (key[0] > key_length) return false;
      std::memcpy(item.key, key, key_bytes);
    } else {
      const void* end = std::memchr(key, 0, key_bytes);
      if (end == nullptr) return false;
      const auto length = static_cast<size_t>(static_cast<const uint8_t*>(end) - key);
      item.key[0] = static_cast<uint8_t>(length);
      std::memcpy(item.key + 1, key, length);
    }
  }
  return true;
}

bool PageRecordValid(const uint8_t* record, int key_length) {
  const int count = record[0];
  if (count > kPageItems) return false;
  const size_t stride = ItemStride(key_length);
  // The first key follows 5 header bytes and the item's two 4-byte numbers; at key length 12 the
  // keys start at 13, 34, 55 and so on.
  const uint8_t* key = record + 13;
  for (int i = 1; i <= count; ++i, key += stride) {
    if (key[0] > key_length) return false;
  }
  return true;
}

bool ZeroTerminatedToPrefixed(uint8_t* record, int key_length) {
  const int count = record[0];
  if (count > kPageItems) return false;
  const size_t key_bytes = static_cast<size_t>(key_length) + 1;
  for (int i = 1; i <= count; ++i) {
    uint8_t* key = record + ItemOffset(key_length, i) + 8;
    const void* end = std::memchr(key, 0, key_bytes);
    if (end == nullptr) return false;
    const auto length = static_cast<size_t>(static_cast<const uint8_t*>(end) - key);
    // The characters shift up one byte within the same field, so the ranges overlap; A, B, zero
    // becomes 2, A, B.
    std::memmove(key + 1, key, length);
    key[0] = static_cast<uint8_t>(length);
  }
  return true;
}

void PrefixedToZeroTerminated(const uint8_t* record, int key_length, uint8_t* out) {
  std::memcpy(out, record, static_cast<size_t>(IndexRecordSize(key_length)));
  const int count = record[0] <= kPageItems ? record[0] : kPageItems;
  const size_t key_bytes = static_cast<size_t>(key_length) + 1;
  for (int i = 1; i <= count; ++i) {
    const size_t at = ItemOffset(key_length, i) + 8;
    const uint8_t* key = record + at;
    // Capped so that at least one of the key_length + 1 bytes is left for the terminating zero.
    const size_t length = key[0] < key_length ? key[0] : static_cast<size_t>(key_length);
    std::memcpy(out + at, key + 1, length);
    std::memset(out + at + length, 0, key_bytes - length);
  }
}

}  // namespace zr::store
