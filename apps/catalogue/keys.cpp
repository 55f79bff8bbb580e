/*
 * Turns item records and typed search texts into index keys, and looks up the definition and
 * browse window of each key. Both kinds of key text pass through KeyHook, so they are cut alike;
 * only the search text is also upper-cased.
 */
#include "apps/catalogue/keys.h"

namespace zr::catalogue {

namespace {

// Any number out of range falls back to the first key, so table lookups stay in bounds.
int KeyIndex(int j) { return (j >= 1 && j <= kKeyCount) ? j - 1 : 0; }

}  // namespace

const KeyDef& KeyOf(int j) { return kKeyTable[KeyIndex(j)]; }

std::string KeyHook(int /*file*/, int /*key_number*/, std::string_view text) {
  return std::string(text.substr(0, kMaxKeyText));
}

bool KeyIsUpperCase(int key_number) {
  return InfoOf(KeyOf(key_number).field).picture.find('U') != std::string_view::npos;
}

std::string BrowseKeyHook(int file, int key_number, std::string_view text,
                          const std::function<uint8_t(uint8_t)>& upper) {
  std::string key = KeyHook(file, key_number, text);
  // Without a conversion function the text keeps its case.
  if (upper && KeyIsUpperCase(key_number)) {
    for (char& c : key) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
  }
  return key;
}

std::string BuildKey(const ItemRecord& record, int key_number) {
  const KeyDef& key = KeyOf(key_number);
  return KeyHook(1, key.number, record.Text(key.field));
}

BrowseLayout& BrowseLayouts::For(int key_number) { return layouts_[KeyIndex(key_number)]; }

const BrowseLayout& BrowseLayouts::For(int key_number) const {
  return layouts_[KeyIndex(key_number)];
}

}  // namespace zr::catalogue
