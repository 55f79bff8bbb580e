// The catalogue's two keys: one index file per key.
//
//   Key Name          Field         Length Search Duplicates Kind Re-edit
//    1  TYPE_OF_ITEM  TYPE_OF_ITEM  40     40     allowed    C    edit-order 1
//    2  SOURCE_MFR    SOURCE_MFR    40     40     allowed    C    edit-order 3
//
// A key is the stored text of its field, all 40 characters with trailing
// spaces, passed through the key hook (which returns it unchanged) and cut to
// 41 characters. No case conversion happens: the pictures "40U" make both
// fields upper case when they are typed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "apps/catalogue/item_record.h"

namespace zr::catalogue {

inline constexpr int kKeyCount = 2;
inline constexpr int kMaxKeyText = 41;

struct KeyDef {
  int number;               // 1 or 2: the index file the key lives in
  std::string_view name;    // shown in the sequence choice and key messages
  Field field;
  int key_length;           // handed to the index file on create and open
  int search_length;        // characters of a typed search text that count
  bool duplicates;
  char kind;                // 'C': the key is the field's text itself
  int reedit_position;      // edit-order position edited again on a key error
};

inline constexpr std::array<KeyDef, kKeyCount> kKeyTable = {{
    {1, "TYPE_OF_ITEM", Field::kTypeOfItem, 40, 40, true, 'C', 1},
    {2, "SOURCE_MFR", Field::kSourceMfr, 40, 40, true, 'C', 3},
}};

// Key j (1 or 2); j outside that range gives key 1.
const KeyDef& KeyOf(int j);

// The key hook of this application: the text itself, cut to 41 characters.
// The record browser builds its keys the same way.
std::string KeyHook(int file, int key_number, std::string_view text);

// True when key j's field is upper-cased as it is typed (its picture has
// "U"), so that its index holds capitals only.
bool KeyIsUpperCase(int key_number);

// The List of Records' key hook: KeyHook, and for an upper-cased key the
// text upper-cased with upper (the case tables), so that typing "coin"
// finds COIN.
std::string BrowseKeyHook(int file, int key_number, std::string_view text,
                          const std::function<uint8_t(uint8_t)>& upper);

// Builds key j of file 1 from an item record.
std::string BuildKey(const ItemRecord& record, int key_number);

// Where and how large the record browser's window is for a key. The browser
// corrects these values on entry and writes its size and place back when the
// user moves or resizes it, so a program keeps one BrowseLayouts for its run.
struct BrowseLayout {
  uint8_t column = 20;
  uint8_t row = 10;
  uint8_t width = 40;
  uint8_t height = 11;
};

class BrowseLayouts {
 public:
  BrowseLayouts() = default;
  // Layout of key j (1 or 2; anything else gives key 1's).
  BrowseLayout& For(int key_number);
  const BrowseLayout& For(int key_number) const;

 private:
  std::array<BrowseLayout, kKeyCount> layouts_{};
};

}  // namespace zr::catalogue
