/*
 * Reads and writes the values of a 255-byte item record in place, finding each one through its
 * offset, length and type in kFieldTable. Text values carry a length byte in front, while the memo
 * link and the status word are plain 32-bit little-endian numbers. Memo records share the record
 * size and are converted to and from MemoRecord by the functions at the end.
 */
#include "apps/catalogue/item_record.h"

#include <algorithm>

#include "runtime/platform/little_endian.h"

namespace zr::catalogue {

FieldList SetUpFieldList() {
  FieldList list;
  list.record_length = kRecordLength;
  list.field_count = kFieldCount;
  for (int i = 0; i < kFieldCount; ++i) {
    const FieldInfo& s = kFieldTable[i];
    // Every field gets security level 0. The picture and name are views of the literals in
    // kFieldTable, so the list owns no text.
    list.fields[i] = FieldDef{s.type, 0, s.picture, s.offset, s.name};
  }
  return list;
}

int32_t ItemRecord::status_word() const {
  return platform::LoadLeI32(bytes_.data());
}

void ItemRecord::set_status_word(int32_t value) {
  platform::StoreLeI32(bytes_.data(), value);
}

std::string ItemRecord::Text(Field f) const {
  const FieldInfo& s = InfoOf(f);
  // The four memo bytes are a link with no length byte, so they must not be read as text.
  if (s.type == 'M') return std::string();
  const int n = std::min<int>(bytes_[s.offset], s.length);
  return std::string(reinterpret_cast<const char*>(bytes_.data() + s.offset + 1), n);
}

void ItemRecord::SetText(Field f, std::string_view text) {
  const FieldInfo& s = InfoOf(f);
  if (s.type == 'M') return;
  uint8_t* at = bytes_.data() + s.offset;
  // The length byte is the field's full length, not that of the text, so the padding counts as
  // part of the value.
  at[0] = static_cast<uint8_t>(s.length);
  // Cutting here protects the length byte of the next field. "ANTIQUE" in a 40-character field
  // copies 7 characters and leaves 33 to fill with spaces.
  const size_t n = std::min<size_t>(text.size(), s.length);
  std::copy_n(text.data(), n, reinterpret_cast<char*>(at + 1));
  std::fill(at + 1 + n, at + 1 + s.length, static_cast<uint8_t>(' '));
}

int32_t ItemRecord::memo_link() const {
  const FieldInfo& s = InfoOf(Field::kMemos);
  return platform::LoadLeI32(bytes_.data() + s.offset);
}

void ItemRecord::set_memo_link(int32_t record_number) {
  const FieldInfo& s = InfoOf(Field::kMemos);
  platform::StoreLeI32(bytes_.data() + s.offset, record_number);
}

void ItemRecord::Clear() {
  for (const FieldInfo& s : kFieldTable) {
    switch (s.type) {
      case 'C':
        SetText(s.field, "");
        break;
      case 'N':
        // The number 0 as the picture "10#" formats it: right-aligned.
        SetText(s.field, std::string(s.length - 1, ' ') + "0");
        break;
      case 'M':
        platform::StoreLeI32(bytes_.data() + s.offset, 0);
        break;
    }
  }
}

void ItemRecord::ClearMemoLinks() {
  for (const FieldInfo& s : kFieldTable) {
    if (s.type == 'M') platform::StoreLeI32(bytes_.data() + s.offset, 0);
  }
}

// Compares all 255 bytes, so records with equal fields still differ if their status words or memo
// links do.
bool operator==(const ItemRecord& a, const ItemRecord& b) {
  return std::equal(a.bytes().begin(), a.bytes().end(), b.bytes().begin());
}

// The three parts cover 4 + 247 + 4 = 255 bytes, so nothing from the buffer's earlier use remains.
void EncodeMemoRecord(const MemoRecord& memo, std::span<uint8_t, kRecordLength> out) {
  platform::StoreLeI32(out.data(), kMemoMarker);
  std::copy(memo.text.begin(), memo.text.end(), out.begin() + kMemoTextOffset);
  platform::StoreLeI32(out.data() + kMemoNextOffset, memo.next);
}

MemoRecord DecodeMemoRecord(std::span<const uint8_t, kRecordLength> in) {
  MemoRecord memo;
  std::copy_n(in.begin() + kMemoTextOffset, kMemoPieceLength, memo.text.begin());
  memo.next = platform::LoadLeI32(in.data() + kMemoNextOffset);
  return memo;
}

bool IsMemoRecord(std::span<const uint8_t, kRecordLength> in) {
  return platform::LoadLeI32(in.data()) == kMemoMarker;
}

}  // namespace zr::catalogue
