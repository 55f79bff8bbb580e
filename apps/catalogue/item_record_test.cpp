/*
 * Pins the byte layout of item and memo records, which data files depend on. The first tests check
 * the field table against itself and against the pictures, using the runtime's picture functions.
 * The later ones write through ItemRecord or EncodeMemoRecord and look at the raw bytes, or alter
 * raw bytes and read them back. Offsets and lengths are often written as plain numbers, so a
 * change to the table's constants shows up here.
 */
#include "apps/catalogue/item_record.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/catalogue/field_values.h"
#include "runtime/fields/field_state.h"
#include "runtime/fields/picture.h"
#include "runtime/platform/clock.h"

namespace zr::catalogue {
namespace {

TEST(FieldTable, ValuesLieBackToBackAfterTheStatusWord) {
  // Fields sorted by offset must tile bytes 4..254 without gaps or overlaps.
  std::array<int, kRecordLength> owner{};
  // owner[b] is the number of the field that holds byte b; field numbers start at 1, so 0 means
  // unclaimed.
  for (const FieldInfo& s : kFieldTable) {
    for (int b = s.offset; b < s.offset + s.bytes; ++b) {
      // Has to stop the test, since the next lines index owner with b.
      ASSERT_LT(b, kRecordLength) << s.name;
      EXPECT_EQ(owner[b], 0) << s.name << " overlaps at byte " << b;
      owner[b] = static_cast<int>(s.field);
    }
    // Text and number values need one byte more than their characters, for the length; the memo
    // link has none.
    if (s.type != 'M') {
      EXPECT_EQ(s.bytes, s.length + 1) << s.name;
    }
  }
  // Bytes 0 to 3 must stay unclaimed because the status word lies there.
  for (int b = 0; b < kRecordLength; ++b) EXPECT_EQ(owner[b] != 0, b >= 4) << "byte " << b;
}

// The edit order is written down twice, in kEditOrder and in each table row, so the two must be
// changed together.
TEST(FieldTable, DictionaryOrderIsAlphabeticalAndEditOrderIsAPermutation) {
  for (int i = 1; i < kFieldCount; ++i) EXPECT_LT(kFieldTable[i - 1].name, kFieldTable[i].name);
  std::array<bool, kFieldCount + 1> seen{};
  for (int pos = 1; pos <= kFieldCount; ++pos) {
    const FieldInfo& s = InfoOf(kEditOrder[pos - 1]);
    EXPECT_EQ(s.edit_order, pos) << s.name;
    EXPECT_FALSE(seen[pos]);
    seen[pos] = true;
  }
}

TEST(FieldTable, StoredFormsAreThoseOfThePictures) {
  const platform::VirtualClock clock(platform::LocalTime{});
  const fields::FieldState state(platform::CountryInfo{}, clock);
  ItemRecord r;
  r.Clear();
  for (const FieldInfo& s : kFieldTable) {
    if (s.type == 'M') continue;
    const std::string expanded = fields::ExpandPicture(s.picture);
    // Only positions that take a character are counted: "##/##/####" is 10 characters wide but
    // gives 8, the stored length of the date.
    EXPECT_EQ(fields::TemplateCount(expanded, s.type, '.'), s.length) << s.name;
    // A stored value shows unchanged under its picture (no "ERR" for
    // numbers): the cleared value and a typical value of each kind.
    if (s.type == 'N') {
      EXPECT_EQ(fields::FormatValue(state, r.Text(s.field), 'N', 0, 0, s.picture), r.Text(s.field));
      // The last two values are the widest that fit, each filling all 10 characters.
      for (const char* v : {"125", "-42", "9999999999", "-999999999"}) {
        // Not cleared first: only the field just stored is read, and storing writes its length
        // byte too.
        ItemRecord n;
        std::string reason;
        ASSERT_TRUE(StoreFieldValue(s.field, v, &n, &reason)) << v;
        EXPECT_EQ(fields::FormatValue(state, n.Text(s.field), 'N', 0, 0, s.picture),
                  n.Text(s.field))
            << v;
      }
    }
  }
  ItemRecord d;
  std::string reason;
  ASSERT_TRUE(StoreFieldValue(Field::kDatePurchased, "12/25/1990", &d, &reason));
  // The picture supplies the slashes, which are not in the record.
  EXPECT_EQ(fields::FormatValue(state, d.Text(Field::kDatePurchased), 'C', 0, 0, "##/##/####"),
            "12/25/1990");
}

TEST(FieldList, SetUpGivesHeaderAndEntriesInDictionaryOrder) {
  const FieldList list = SetUpFieldList();
  EXPECT_EQ(list.record_length, 255);
  EXPECT_EQ(list.field_count, 10);
  EXPECT_EQ(list.fields[0].name, "CONDITION");
  // Entries are indexed from 0, so field 9 is entry 8.
  EXPECT_EQ(list.fields[8].name, "TYPE_OF_ITEM");
  EXPECT_EQ(list.fields[8].picture, "40U");
  EXPECT_EQ(list.fields[8].value_offset, 173);
  EXPECT_EQ(list.fields[4].type, 'M');
  for (const FieldDef& d : list.fields) EXPECT_EQ(d.security_level, 0);
}

TEST(ItemRecord, ClearedRecordHoldsTheEmptyValues) {
  ItemRecord r;
  // The header and the link start out nonzero, so the test can tell a value that was kept from one
  // that was reset.
  r.set_status_word(77);
  r.set_memo_link(12);
  r.Clear();
  EXPECT_EQ(r.status_word(), 77) << "clearing leaves the header alone";
  EXPECT_EQ(r.Text(Field::kCondition), std::string(10, ' '));
  EXPECT_EQ(r.Text(Field::kDatePurchased), std::string(8, ' '));
  EXPECT_EQ(r.Text(Field::kTypeOfItem), std::string(40, ' '));
  EXPECT_EQ(r.Text(Field::kCurrentValue), "         0");
  EXPECT_EQ(r.Text(Field::kOriginalCost), "         0");
  EXPECT_EQ(r.memo_link(), 0);
  // Every text value carries its full length in the length byte.
  for (const FieldInfo& s : kFieldTable) {
    if (s.type != 'M') {
      EXPECT_EQ(r.bytes()[s.offset], s.length) << s.name;
    }
  }
}

TEST(ItemRecord, ValuesAreStoredAtTheirBytesLittleEndian) {
  ItemRecord r;
  r.Clear();
  r.SetText(Field::kTypeOfItem, "ANTIQUE");
  // Four different bytes make the order visible: the low byte 04 comes first, at offset 76.
  r.set_memo_link(0x01020304);
  r.set_status_word(-2);
  // This is a view of the record, not a copy, so the check after the second SetText sees the new
  // bytes.
  const auto b = r.bytes();
  EXPECT_EQ(b[173], 40);
  // Eight characters take in the seven letters and the first space of the padding.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[174]), 8), "ANTIQUE ");
  EXPECT_EQ(b[76], 0x04);
  EXPECT_EQ(b[79], 0x01);
  EXPECT_EQ(b[0], 0xFE);
  EXPECT_EQ(b[3], 0xFF);
  // CONDITION has 10 characters in bytes 5 to 14, so one more would land on byte 15, the length
  // byte of CURRENT_VALUE.
  r.SetText(Field::kCondition, "MUCH TOO LONG FOR TEN");
  EXPECT_EQ(r.Text(Field::kCondition), "MUCH TOO L");
  EXPECT_EQ(b[15], 10) << "the next field's length byte is untouched";
}

TEST(ItemRecord, OversizedLengthByteFromAFileIsReadOnlyToTheFieldLength) {
  ItemRecord r;
  r.Clear();
  r.bytes()[4] = 200;  // CONDITION claims 200 characters
  EXPECT_EQ(r.Text(Field::kCondition).size(), 10u);
  r.bytes()[4] = 3;  // a short value
  // The length byte decides how much is read, so a short value comes back without padding up to
  // the field length.
  EXPECT_EQ(r.Text(Field::kCondition), "   ");
}

TEST(ItemRecord, ClearMemoLinksTouchesOnlyTheMemoField) {
  ItemRecord r;
  r.Clear();
  r.SetText(Field::kNotes, "keep me");
  r.set_memo_link(99);
  // A copy that differs only in its link: comparing whole records proves that no other byte was
  // changed.
  ItemRecord expected = r;
  expected.set_memo_link(0);
  r.ClearMemoLinks();
  EXPECT_TRUE(r == expected);
}

TEST(MemoRecord, EncodesMarkerTextAndNextLink) {
  MemoRecord m;
  m.text.fill('x');
  m.text[0] = 'A';
  // The last of the 247 text characters, which lands at byte 4 + 246 = 250, just before the next
  // link.
  m.text[246] = 'Z';
  // 513 is 2 * 256 + 1, so its bytes in the file are 01 02 00 00.
  m.next = 513;
  std::array<uint8_t, kRecordLength> buf{};
  EncodeMemoRecord(m, buf);
  EXPECT_EQ(buf[0], 0xFE);
  EXPECT_EQ(buf[1], 0xFF);
  EXPECT_EQ(buf[2], 0xFF);
  EXPECT_EQ(buf[3], 0xFF);
  EXPECT_EQ(buf[4], 'A');
  EXPECT_EQ(buf[250], 'Z');
  EXPECT_EQ(buf[251], 0x01);
  EXPECT_EQ(buf[252], 0x02);
  EXPECT_EQ(buf[253], 0);
  EXPECT_TRUE(IsMemoRecord(buf));
  const MemoRecord back = DecodeMemoRecord(buf);
  EXPECT_EQ(back.text, m.text);
  EXPECT_EQ(back.next, 513);
  // One changed byte is enough, because the marker is compared as a whole 32-bit number.
  buf[0] = 0;
  EXPECT_FALSE(IsMemoRecord(buf));
}

}  // namespace
}  // namespace zr::catalogue
