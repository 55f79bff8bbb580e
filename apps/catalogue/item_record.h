// The catalogue's record layouts: the item record and the memo record.
//
// Both live in the data file KEEPSK1.DAT, whose records are 255 bytes long.
// This header is the one place that describes their bytes.
//
// Item record (one collectable item):
//
//   bytes 0..3     status word, 32-bit little-endian; 0 in every live item
//                  record (the record store keeps its free-chain links here)
//   bytes 4..254   the ten field values below, back to back, no gaps
//
//   Nr Name            Type Picture       Offset Bytes Stored form
//    1 CONDITION       C    10X                4    11 10 characters
//    2 CURRENT_VALUE   N    10#               15    11 number, right-aligned in 10
//    3 DATE_PURCHASED  C    ##/##/####        26     9 the 8 digit positions
//    4 DESCRIPTION     C    40X               35    41 40 characters
//    5 MEMOS           M    30*5              76     4 memo link, 32-bit LE
//    6 NOTES           C    40X               80    41 40 characters
//    7 ORIGINAL_COST   N    10#              121    11 number, right-aligned in 10
//    8 SOURCE_MFR      C    40U              132    41 40 characters
//    9 TYPE_OF_ITEM    C    40U              173    41 40 characters
//   10 YEAR_PERIOD     C    40X              214    41 40 characters
//
//   A text value is one length byte followed by the characters in code page
//   437; the programs always write the full length (character fields padded
//   with spaces on the right, numbers padded on the left). The memo link is
//   the record number of the first memo record of the item's memo chain, or
//   0 for an empty memo.
//
// Memo record (one piece of a memo chain, in the same data file):
//
//   bytes 0..3     -2 (FE FF FF FF): marks a memo record
//   bytes 4..250   247 characters of memo text
//   bytes 251..254 record number of the next memo record, 0 in the last one
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zr::catalogue {

inline constexpr int kRecordLength = 255;
inline constexpr int kFieldCount = 10;

// The fields by their number in dictionary (alphabetical) order.
enum class Field : int {
  kCondition = 1,
  kCurrentValue = 2,
  kDatePurchased = 3,
  kDescription = 4,
  kMemos = 5,
  kNotes = 6,
  kOriginalCost = 7,
  kSourceMfr = 8,
  kTypeOfItem = 9,
  kYearPeriod = 10,
};

// One row of the field table: everything the dictionary fixes about a field.
struct FieldInfo {
  Field field;
  std::string_view name;
  char type;                // 'C' character, 'N' numeric, 'M' memo
  std::string_view picture;
  int offset;               // first byte of the value in the item record
  int bytes;                // bytes the value occupies
  int length;               // characters stored (0 for the memo link)
  int edit_order;           // 1..10: the order in which the form visits fields
  int form_row;             // row of the value on the form (first memo row)
};

inline constexpr int kFormValueColumn = 18;
inline constexpr int kMemoFormRows = 5;  // the memo shows on rows 13 to 17

inline constexpr std::array<FieldInfo, kFieldCount> kFieldTable = {{
    {Field::kCondition, "CONDITION", 'C', "10X", 4, 11, 10, 6, 8},
    {Field::kCurrentValue, "CURRENT_VALUE", 'N', "10#", 15, 11, 10, 7, 9},
    {Field::kDatePurchased, "DATE_PURCHASED", 'C', "##/##/####", 26, 9, 8, 8, 10},
    {Field::kDescription, "DESCRIPTION", 'C', "40X", 35, 41, 40, 2, 3},
    {Field::kMemos, "MEMOS", 'M', "30*5", 76, 4, 0, 10, 13},
    {Field::kNotes, "NOTES", 'C', "40X", 80, 41, 40, 5, 6},
    {Field::kOriginalCost, "ORIGINAL_COST", 'N', "10#", 121, 11, 10, 9, 11},
    {Field::kSourceMfr, "SOURCE_MFR", 'C', "40U", 132, 41, 40, 3, 4},
    {Field::kTypeOfItem, "TYPE_OF_ITEM", 'C', "40U", 173, 41, 40, 1, 2},
    {Field::kYearPeriod, "YEAR_PERIOD", 'C', "40X", 214, 41, 40, 4, 5},
}};

inline constexpr const FieldInfo& InfoOf(Field f) { return kFieldTable[static_cast<int>(f) - 1]; }

// The fields in edit order (edit-order position 1 first).
inline constexpr std::array<Field, kFieldCount> kEditOrder = {
    Field::kTypeOfItem, Field::kDescription, Field::kSourceMfr, Field::kYearPeriod,
    Field::kNotes,      Field::kCondition,   Field::kCurrentValue, Field::kDatePurchased,
    Field::kOriginalCost, Field::kMemos};

// One entry of the field list as the generic record code sees it.
struct FieldDef {
  char type = 'C';
  uint8_t security_level = 0;
  std::string_view picture;
  int value_offset = 0;  // where the value lies inside the item record buffer
  std::string_view name;
};

// The field list: record length, field count and the entries in dictionary
// order.
struct FieldList {
  uint16_t record_length = 0;
  uint16_t field_count = 0;
  std::array<FieldDef, kFieldCount> fields{};
};

// Builds the field list from the dictionary (every program does this once at
// start-up, before any record is read).
FieldList SetUpFieldList();

// An item record buffer of 255 bytes with typed access to its values. Reads
// never go past a value's bytes, whatever the length bytes of a record read
// from a file say.
class ItemRecord {
 public:
  ItemRecord() { bytes_.fill(0); }

  std::span<uint8_t, kRecordLength> bytes() { return bytes_; }
  std::span<const uint8_t, kRecordLength> bytes() const { return bytes_; }

  int32_t status_word() const;
  void set_status_word(int32_t value);

  // The characters of a character or numeric value (as many as its length
  // byte says, at most the field's length).
  std::string Text(Field f) const;
  // Stores text as the value of a character or numeric field at its full
  // length: padded with spaces on the right, cut at the field's length.
  void SetText(Field f, std::string_view text);

  int32_t memo_link() const;
  void set_memo_link(int32_t record_number);

  // Sets every field to its empty value: spaces in character fields, the
  // number 0 in its stored form in numeric fields, memo link 0. The status
  // word is not touched.
  void Clear();
  // Sets every memo link to 0 (a copy of a record must not share the memo
  // chain of the record it was copied from).
  void ClearMemoLinks();

 private:
  std::array<uint8_t, kRecordLength> bytes_;
};

bool operator==(const ItemRecord& a, const ItemRecord& b);

// Memo record layout.
inline constexpr int32_t kMemoMarker = -2;
inline constexpr int kMemoTextOffset = 4;
inline constexpr int kMemoPieceLength = kRecordLength - 8;  // 247
inline constexpr int kMemoNextOffset = kMemoTextOffset + kMemoPieceLength;  // 251

// A memo record's contents, decoded.
struct MemoRecord {
  std::array<uint8_t, kMemoPieceLength> text{};
  int32_t next = 0;
};

// Writes a memo record (marker, text, next link) into a record buffer.
void EncodeMemoRecord(const MemoRecord& memo, std::span<uint8_t, kRecordLength> out);
// Reads the text and the next link of a record; the marker is not checked
// (see IsMemoRecord).
MemoRecord DecodeMemoRecord(std::span<const uint8_t, kRecordLength> in);
// True when the record's first four bytes carry the memo marker.
bool IsMemoRecord(std::span<const uint8_t, kRecordLength> in);

}  // namespace zr::catalogue
