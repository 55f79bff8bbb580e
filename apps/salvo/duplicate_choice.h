// The choice between two records that carry the same key in an index that
// forbids duplicates, made while purging.
//
// A window at column 2, row 20, 78 columns by 4 rows: row 1 the key in
// double quotes, row 2 the new record, row 3 the record already in the
// index (each its fields that are not memo fields, in dictionary order from
// the pan position, each after " │ ", from column 4 in 0x4E), "-->" at
// column 1 of the chosen row, and the key help on row 4. Up and Down swap
// the choice, Left and Right pan one field (the pan position counts every
// field, memo fields too), Enter takes the marked record, Esc neither, F10
// both; other keys are ignored.
#pragma once

#include <string>
#include <string_view>

#include "apps/catalogue/item_record.h"
#include "runtime/fields/editor.h"

namespace zr::salvo {

enum class DuplicateChoice {
  kKeepNew,       // the existing record goes
  kKeepExisting,  // the new record goes
  kNeither,       // both go
  kBoth,          // both stay; the new one has no entry in this index
};

// The line of a record's fields from pan position pan (1 = first field in
// dictionary order), cut to 75 characters.
std::string FieldsLine(const catalogue::ItemRecord& record, int pan);

// The key help of row 4, 78 characters.
std::string DuplicateHelpLine();

DuplicateChoice ChooseDuplicate(const fields::FieldContext& context, std::string_view key,
                                const catalogue::ItemRecord& new_record,
                                const catalogue::ItemRecord& existing_record);

}  // namespace zr::salvo
