// The byte layouts of data files and index files, defined once.
//
// A data file is a plain sequence of records of one size R (20..4096 bytes);
// record n starts at byte n * R. All integers are little-endian.
//
// Record 0 is the status record. Its first 20 bytes:
//   0  int32  free-chain head: most recently deleted record, -1 when none
//   4  int32  deleted count: records on the free chain
//   8  int32  spare value: 0 in data files, the root page in index files
//  12  int32  stored record count (record 0 included) as of the last write
//  16  int32  record size R
// The rest of record 0 is zero bytes.
//
// Records 1 and up begin with a 4-byte status word: 0 in a record in use,
// -2 in the application's memo records (also in use), otherwise the
// free-chain link of a deleted record (the next deleted record, -1 at the end
// of the chain). A record read while another station holds its lock comes
// back with -100 there.
//
// An index file is a data file whose records are B-tree pages. For key
// length L (1..41) the record size is 36 * L + 329, so the record size fixes
// L. Page layout:
//   0                     uint8  item count, 0..36
//   1                     int32  leftmost child page (0 when none)
//   5  + (i-1) * (L + 9)  int32  item i: data record number   (i = 1..36)
//   9  + (i-1) * (L + 9)  int32  item i: child page (0 when none)
//   13 + (i-1) * (L + 9)  L + 1  item i: key, a length byte then up to L
//                                characters (with zero-terminated keys:
//                                the characters then a zero byte)
// Slots beyond the item count and key bytes beyond a key's length carry no
// meaning. Freed pages sit on the free chain like deleted data records.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/platform/little_endian.h"

namespace zr::store {

inline constexpr int32_t kMinRecordSize = 20;
inline constexpr int32_t kMaxRecordSize = 4096;
inline constexpr size_t kStatusBytes = 20;
inline constexpr size_t kMaxNameLength = 66;

inline constexpr int32_t kEndOfChain = -1;
inline constexpr int32_t kMemoStatus = -2;
inline constexpr int32_t kLockedStatus = -100;

inline constexpr int kMaxKeyLength = 41;
inline constexpr int kPageItems = 36;  // at most 36 items per page
inline constexpr int kHalfPage = 18;   // every page but the root holds 18 or more
inline constexpr int kMaxPathDepth = 16;

inline constexpr int32_t IndexRecordSize(int key_length) { return 36 * key_length + 329; }
inline constexpr size_t ItemStride(int key_length) { return static_cast<size_t>(key_length) + 9; }
// Byte offset of item i (1..36) in a page of key length L.
inline constexpr size_t ItemOffset(int key_length, int i) {
  return 5 + static_cast<size_t>(i - 1) * ItemStride(key_length);
}
inline constexpr int32_t kMaxPageBytes = IndexRecordSize(kMaxKeyLength);

// The key length an index record size stands for, or 0 when the size is not
// 36 * L + 329 for any L in 1..41.
inline constexpr int KeyLengthForRecordSize(int32_t record_size) {
  if (record_size < IndexRecordSize(1) || record_size > kMaxPageBytes) return 0;
  if ((record_size - 329) % 36 != 0) return 0;
  return (record_size - 329) / 36;
}

// The store's numbers are signed 32-bit, low byte first.
inline int32_t LoadI32(const uint8_t* p) { return platform::LoadLeI32(p); }
inline void StoreI32(uint8_t* p, int32_t value) { platform::StoreLeI32(p, value); }

// The five numbers of the status record.
struct StatusRecord {
  int32_t free_head = kEndOfChain;
  int32_t deleted_count = 0;
  int32_t spare = 0;
  int32_t stored_count = 0;
  int32_t record_size = 0;
};

// Writes the 20 status bytes.
inline void EncodeStatus(const StatusRecord& s, uint8_t* out) {
  StoreI32(out + 0, s.free_head);
  StoreI32(out + 4, s.deleted_count);
  StoreI32(out + 8, s.spare);
  StoreI32(out + 12, s.stored_count);
  StoreI32(out + 16, s.record_size);
}

// Reads the 20 status bytes.
inline StatusRecord DecodeStatus(const uint8_t* in) {
  StatusRecord s;
  s.free_head = LoadI32(in + 0);
  s.deleted_count = LoadI32(in + 4);
  s.spare = LoadI32(in + 8);
  s.stored_count = LoadI32(in + 12);
  s.record_size = LoadI32(in + 16);
  return s;
}

// One item of a page in memory. The key is held length-prefixed with room
// for 41 characters whatever the index's key length.
struct PageItem {
  int32_t record = 0;
  int32_t child = 0;
  uint8_t key[kMaxKeyLength + 1] = {};  // key[0] = length, then the characters
};

// A page in memory: items are numbered 1..36 as on disk (items[0] unused).
struct Page {
  int count = 0;
  int32_t left = 0;
  PageItem items[kPageItems + 1];

  int32_t child(int position) const { return position == 0 ? left : items[position].child; }
  bool IsLeaf() const;
};

// Widens a page record of key length L into a Page. False when the record
// is not a valid page (item count above 36, a key longer than L, or with
// zero-terminated keys a key without its zero byte).
bool DecodePage(const uint8_t* record, int key_length, bool zero_terminated, Page* page);

// One page record in its file layout, read in place. The record must have
// room for 36 items of key length L. Items are numbered 1..36; an item is
// L + 9 bytes: record number, child page, key.
class PageReader {
 public:
  PageReader(const uint8_t* bytes, int key_length)
      : bytes_(bytes), stride_(ItemStride(key_length)) {}

  int count() const { return bytes_[0]; }
  int32_t left() const { return LoadI32(bytes_ + 1); }
  // The bytes of item i (1..36).
  const uint8_t* item(int i) const {
    return bytes_ + 5 + static_cast<size_t>(i - 1) * stride_;
  }
  size_t stride() const { return stride_; }
  int32_t record(int i) const { return LoadI32(item(i)); }
  // The child right of position (0 = the leftmost child).
  int32_t child(int position) const {
    return position == 0 ? left() : LoadI32(item(position) + 4);
  }
  // Item i's key: a length byte, then the characters. The length byte comes
  // from the file: callers check it against L before using the characters.
  const uint8_t* key(int i) const { return item(i) + 8; }

 protected:
  const uint8_t* bytes_;
  size_t stride_;
};

// One page record in its file layout, read and changed in place.
class PageRecord : public PageReader {
 public:
  PageRecord(uint8_t* bytes, int key_length) : PageReader(bytes, key_length), mutable_(bytes) {}

  void set_count(int n) { mutable_[0] = static_cast<uint8_t>(n); }
  void set_left(int32_t page) { StoreI32(mutable_ + 1, page); }
  using PageReader::item;
  uint8_t* item(int i) { return mutable_ + (PageReader::item(i) - bytes_); }
  void set_child(int i, int32_t page) { StoreI32(item(i) + 4, page); }
  // Item to = the item bytes at from (which may lie in this page).
  void SetItem(int to, const uint8_t* from) { std::memmove(item(to), from, stride_); }
  // Items from..from+n-1 move to to..to+n-1 (the ranges may overlap).
  void MoveItems(int to, int from, int n) {
    if (n > 0) std::memmove(item(to), item(from), static_cast<size_t>(n) * stride_);
  }

 private:
  uint8_t* mutable_;
};

// The parts of one item's bytes (as PageRecord::item gives them).
inline int32_t ItemChild(const uint8_t* item) { return LoadI32(item + 4); }
inline void SetItemChild(uint8_t* item, int32_t page) { StoreI32(item + 4, page); }

// True when a page record of key length L with length-prefixed keys is well
// formed: item count at most 36, every key in use at most L characters.
bool PageRecordValid(const uint8_t* record, int key_length);
// Turns the zero-terminated keys of the items in use into length-prefixed
// keys, in place. False when the count is above 36 or a key in use has no
// zero byte in its L + 1 bytes.
bool ZeroTerminatedToPrefixed(uint8_t* record, int key_length);
// Writes a page record whose keys are length-prefixed to out with the keys
// in use zero-terminated (the characters, then zero bytes).
void PrefixedToZeroTerminated(const uint8_t* record, int key_length, uint8_t* out);

// Orders two length-prefixed keys: byte by byte as unsigned characters, a
// prefix before the longer key. Negative, zero or positive.
inline int CompareKeys(const uint8_t* a, const uint8_t* b) {
  const int la = a[0];
  const int lb = b[0];
  if constexpr (std::endian::native == std::endian::little) {
    // Most keys differ in their first eight characters: those are compared
    // as one number whose most significant byte is the first character.
    if (la >= 8 && lb >= 8) {
      uint64_t wa = 0;
      uint64_t wb = 0;
      std::memcpy(&wa, a + 1, 8);
      std::memcpy(&wb, b + 1, 8);
      if (wa != wb) return __builtin_bswap64(wa) < __builtin_bswap64(wb) ? -1 : 1;
    }
  }
  const int r = std::memcmp(a + 1, b + 1, static_cast<size_t>(la < lb ? la : lb));
  if (r != 0) return r;
  return la - lb;
}

}  // namespace zr::store
