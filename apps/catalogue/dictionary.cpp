/*
 * Ties the field list, record buffer and memo buffer together and reaches a field's bytes through
 * the offsets in the field table.
 */
#include "apps/catalogue/dictionary.h"

namespace zr::catalogue {

Dictionary::Dictionary() : field_list_(SetUpFieldList()) {
  MemoShape shape;
  // If the picture cannot be read, the memo keeps its default shape.
  if (ReadMemoPicture(InfoOf(Field::kMemos).picture, &shape)) memo_ = MemoText(shape);
}

std::span<uint8_t> Dictionary::Value(int i) {
  // An index out of range gives an empty span, so callers must check before indexing.
  if (i < 0 || i >= kFieldCount) return {};
  const FieldInfo& s = kFieldTable[i];
  return record_.bytes().subspan(static_cast<size_t>(s.offset), static_cast<size_t>(s.bytes));
}

std::span<const uint8_t> Dictionary::Value(int i) const {
  if (i < 0 || i >= kFieldCount) return {};
  const FieldInfo& s = kFieldTable[i];
  return record_.bytes().subspan(static_cast<size_t>(s.offset), static_cast<size_t>(s.bytes));
}

bool Dictionary::ClearMemoLinks() {
  record_.ClearMemoLinks();
  for (const FieldDef& d : field_list_.fields) {
    if (d.type == 'M') return true;
  }
  return false;
}

}  // namespace zr::catalogue
