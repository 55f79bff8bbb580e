// One item as a row of the catalogue's CSV form: the columns of
// kCsvColumnNames (csv_columns.h) in their order, UTF-8, texts without
// trailing spaces, numbers plain, the date with its slashes (empty when
// blank), the memo's lines joined by line breaks without trailing blank
// lines. The export and every program that writes items as CSV use it.
#pragma once

#include <string>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"

namespace zr::catalogue::csv {

// Fills row (resized to the column count) with the item and its memo.
void ItemCsvRow(const ItemRecord& record, const MemoText& memo, std::vector<std::string>* row);

}  // namespace zr::catalogue::csv
