// What the data-entry program's record operations share: the one item record
// buffer, the current record of the data file, the sequence chosen for
// finding, the form's switches and the browse layouts.
//
// One CatalogueState per program run; tests build a fresh one.
#pragma once

#include <cstdint>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/keys.h"

namespace zr::keepsake {

struct CatalogueState {
  // The item record buffer every field of the form shows and edits.
  catalogue::ItemRecord record;
  // The current record number of the data file (0 when none) and whether
  // the buffer holds that record.
  int32_t current = 0;
  bool has_current = false;
  // The sequence chosen for finding (1 or 2); walking is always key 1.
  int current_key = 1;
  // Off while a record is being replaced: repaint requests are ignored.
  bool painting = true;
  // Off: reading the current record never clears the buffer.
  bool clear_allowed = true;
  // 'A' add, 'C' copy, 'E' edit, 'D' delete, 0 otherwise.
  char operation = 0;
  // On while an existing record is edited: a memo left in the memo box is
  // also written into the stored record at once.
  bool memo_write_through = false;
  // Where the List of Records opens, per key.
  catalogue::BrowseLayouts layouts;
};

}  // namespace zr::keepsake
