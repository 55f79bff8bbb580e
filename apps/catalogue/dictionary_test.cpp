/*
 * Checks that the field list, the Value spans, the record and its keys all look at the same bytes,
 * and that the memo buffer has its expected size.
 */
#include "apps/catalogue/dictionary.h"

#include <gtest/gtest.h>

#include <string>

namespace zr::catalogue {
namespace {

TEST(Dictionary, FieldListDescribesTheOneRecordBuffer) {
  Dictionary d;
  d.ClearRecord();
  // Writing through the field list's value places changes the record's values.
  for (int i = 0; i < kFieldCount; ++i) {
    const FieldDef& f = d.field_list().fields[i];
    const std::span<uint8_t> v = d.Value(i);
    ASSERT_EQ(v.data(), d.record().bytes().data() + f.value_offset) << f.name;
    // Byte 0 is the length, so byte 1 is the first character.
    if (f.type == 'C') v[1] = 'Q';
  }
  EXPECT_EQ(d.record().Text(Field::kTypeOfItem)[0], 'Q');
  EXPECT_EQ(d.Key(1).substr(0, 1), "Q");
  EXPECT_TRUE(d.Value(kFieldCount).empty());
  d.record().set_memo_link(5);
  EXPECT_TRUE(d.ClearMemoLinks());
  EXPECT_EQ(d.record().memo_link(), 0);
  // 136 lines of 30 characters.
  EXPECT_EQ(d.memo().capacity(), 4080);
  EXPECT_EQ(d.memo().visible_length(), 150);
}

}  // namespace
}  // namespace zr::catalogue
