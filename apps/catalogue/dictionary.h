// The application dictionary as a program holds it.
//
// Every program that touches the catalogue's records (the data-entry,
// recovery and report programs, and the CSV bridge) carries the same
// dictionary as constant data: the record layouts and the field table
// (item_record.h), the memo text (memo_text.h), the keys and browse layouts
// (keys.h), the three files (catalogue_files.h) and memo chains
// (memo_chain.h). A Dictionary is the part of it that lives for one program
// run: the field list set up over the one item record buffer, the memo
// buffer, and the browse layouts that the record browser may change. A
// program makes one at start-up, before any record is read; tests make a
// fresh one.
#pragma once

#include <span>
#include <string>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/keys.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/catalogue/memo_text.h"

namespace zr::catalogue {

class Dictionary {
 public:
  // Sets up the field list (record length 255, ten fields).
  Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  const FieldList& field_list() const { return field_list_; }
  // The item record buffer the field list describes.
  ItemRecord& record() { return record_; }
  const ItemRecord& record() const { return record_; }
  // The memo buffer (4096 characters; the MEMOS picture's shape).
  MemoText& memo() { return memo_; }
  BrowseLayouts& browse_layouts() { return browse_layouts_; }

  // The bytes of field i (0-based, dictionary order) inside the record
  // buffer: length byte and characters, or the 4-byte memo link.
  std::span<uint8_t> Value(int i);
  std::span<const uint8_t> Value(int i) const;

  // Clears the record buffer (status word untouched).
  void ClearRecord() { record_.Clear(); }
  // Sets the memo links of the buffer to 0; true when the record has a memo
  // field (the form is then repainted).
  bool ClearMemoLinks();
  // Key j of file 1 built from the buffer.
  std::string Key(int j) const { return BuildKey(record_, j); }

 private:
  FieldList field_list_;
  ItemRecord record_;
  MemoText memo_;
  BrowseLayouts browse_layouts_;
};

}  // namespace zr::catalogue
