/*
 * Builds an item's CSV cells column by column, with kEditOrder naming the field that fills the
 * column at the same place in kCsvColumnNames.
 */
#include "apps/catalogue/csv/csv_row.h"

#include "apps/catalogue/csv/csv_columns.h"
#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/field_values.h"

namespace zr::catalogue::csv {

void ItemCsvRow(const ItemRecord& record, const MemoText& memo, std::vector<std::string>* row) {
  row->resize(kCsvColumnNames.size());
  for (size_t c = 0; c < kCsvColumnNames.size(); ++c) {
    std::string& cell = (*row)[c];
    // The conversion appends, so a reused row must first lose the texts of the item before.
    cell.clear();
    const Field f = kEditOrder[c];
    if (f == Field::kMemos) {
      const std::vector<std::string> lines = PlainMemoLines(memo);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) cell.push_back('\n');
        AppendCp437AsUtf8(lines[i], &cell);
      }
    } else {
      AppendCp437AsUtf8(PlainFieldValue(record, f), &cell);
    }
  }
}

}  // namespace zr::catalogue::csv
