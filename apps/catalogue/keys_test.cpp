/*
 * Checks the key table against the field table, the text of stored and typed keys, and the window
 * layout kept for each key. The main contrast is case: a stored key repeats the field as it is,
 * while a search key is upper-cased first.
 */
#include "apps/catalogue/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace zr::catalogue {
namespace {

TEST(Keys, DefinitionsMatchTheirFields) {
  for (int j = 1; j <= kKeyCount; ++j) {
    const KeyDef& k = KeyOf(j);
    EXPECT_EQ(k.number, j);
    EXPECT_EQ(k.name, InfoOf(k.field).name);
    EXPECT_EQ(k.key_length, InfoOf(k.field).length);
    EXPECT_TRUE(k.duplicates);
    // After a key error the form returns to this position, so it must lead to the key's own field.
    EXPECT_EQ(kEditOrder[k.reedit_position - 1], k.field);
  }
}

TEST(Keys, BuildKeyIsTheWholeStoredFieldWithoutCaseChange) {
  ItemRecord r;
  r.Clear();
  r.SetText(Field::kTypeOfItem, "ANTIQUE");
  // SetText does not apply the picture, so lower case can reach the record and shows that BuildKey
  // leaves it alone.
  r.SetText(Field::kSourceMfr, "mixed Case");
  EXPECT_EQ(BuildKey(r, 1), "ANTIQUE" + std::string(33, ' '));
  EXPECT_EQ(BuildKey(r, 2), "mixed Case" + std::string(30, ' '));
  EXPECT_EQ(KeyHook(1, 1, std::string(50, 'k')), std::string(41, 'k'));
}

TEST(Keys, TheListsSearchKeyIsUpperCasedForUpperCasedKeys) {
  const auto upper = [](uint8_t c) -> uint8_t {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    return c == 0x82 ? 0x90 : c;  // é to É, as the case tables do
  };
  for (int key : {1, 2}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(KeyIsUpperCase(key));
    EXPECT_EQ(BrowseKeyHook(1, key, "coin", upper), "COIN");
    EXPECT_EQ(BrowseKeyHook(1, key, "Napol\x82on 1er", upper), "NAPOL\x90ON 1ER");
    // Cutting and upper-casing both apply: 50 letters become 41 capitals.
    EXPECT_EQ(BrowseKeyHook(1, key, std::string(50, 'a'), upper), std::string(41, 'A'));
  }
  // Building a stored key changes no case.
  EXPECT_EQ(KeyHook(1, 1, "coin"), "coin");
}

TEST(Keys, BrowseLayoutsStartAtDefaultsAndKeepChangesPerKey) {
  BrowseLayouts layouts;
  for (int j = 1; j <= 2; ++j) {
    const BrowseLayout& l = layouts.For(j);
    EXPECT_EQ(l.column, 20);
    EXPECT_EQ(l.row, 10);
    EXPECT_EQ(l.width, 40);
    EXPECT_EQ(l.height, 11);
  }
  // For returns a reference, so the change is made in the stored layout of key 2 and must not
  // reach key 1.
  layouts.For(2).height = 5;
  EXPECT_EQ(layouts.For(2).height, 5);
  EXPECT_EQ(layouts.For(1).height, 11);
}

}  // namespace
}  // namespace zr::catalogue
