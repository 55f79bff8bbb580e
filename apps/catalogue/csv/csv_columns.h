// The columns of a catalogue CSV file and the conversion of one row into an
// item record and its memo.
//
// The header row names the columns: the field names TYPE_OF_ITEM,
// DESCRIPTION, SOURCE_MFR, YEAR_PERIOD, NOTES, CONDITION, CURRENT_VALUE,
// DATE_PURCHASED, ORIGINAL_COST and MEMO (MEMOS is read as MEMO too), in any
// order and any case. Unknown columns are ignored, missing ones are empty.
// Values are UTF-8 and must have a code page 437 form; each then follows the
// dictionary's value rules (field_values.h). A memo's lines are separated by
// line breaks.
//
// The column PHOTOS (any case) holds the item's photo files, paths
// separated by ";" (a relative path is taken from the CSV file's folder);
// the import copies them into the catalogue (apps/photos) and export writes
// the paths of the memo's photos back, whenever the data directory has a
// PHOTOS folder.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"

namespace zr::catalogue::csv {

// The columns written by export, in this order (the form's edit order).
inline constexpr std::array<std::string_view, kFieldCount> kCsvColumnNames = {
    "TYPE_OF_ITEM", "DESCRIPTION",   "SOURCE_MFR",     "YEAR_PERIOD",   "NOTES",
    "CONDITION",    "CURRENT_VALUE", "DATE_PURCHASED", "ORIGINAL_COST", "MEMO"};

// The field of a column name (case-insensitive, spaces around it ignored);
// false for an unknown name.
bool FieldOfColumn(std::string_view name, Field* field);

inline constexpr std::string_view kPhotosColumnName = "PHOTOS";
// The paths of a PHOTOS value: split at ";", spaces around each dropped,
// empty ones left out.
std::vector<std::string> SplitPhotoPaths(std::string_view value);

class ColumnMap {
 public:
  // Reads the header row. False, with the reason, when a field's column is
  // given twice. Unknown columns are listed in unknown().
  bool Read(const std::vector<std::string>& header, std::string* reason);

  size_t column_count() const { return columns_.size(); }
  // The field of column i, or false when the column is ignored.
  bool FieldAt(size_t i, Field* field) const;
  const std::vector<std::string>& unknown() const { return unknown_; }
  // The row's photo paths (none without a PHOTOS column).
  std::vector<std::string> PhotoPaths(std::span<const std::string_view> row) const;

 private:
  size_t photos_column_ = SIZE_MAX;
  std::vector<int> columns_;  // field number, or 0 for an ignored column
  std::vector<std::string> unknown_;
};

// Converts rows into records, keeping its buffers between rows.
class RowConverter {
 public:
  // strict: typographic characters without a code page 437 form are refused
  // instead of written as their look-alikes.
  explicit RowConverter(const ColumnMap& columns, bool strict = false)
      : columns_(columns), strict_(strict) {}

  // Typographic characters written as look-alikes in the row last converted.
  int lookalikes() const { return lookalikes_; }
  const ColumnMap& columns() const { return columns_; }

  // Fills record (cleared first, status word 0) and memo from a row. False
  // with the column's name and the reason when a value cannot be stored as
  // it stands.
  bool Convert(const std::vector<std::string>& row, ItemRecord* record, MemoText* memo,
               std::string* column, std::string* reason);
  // The same for a row of views (as CsvReader hands them out); after the
  // first rows it allocates nothing.
  bool Convert(std::span<const std::string_view> row, ItemRecord* record, MemoText* memo,
               std::string* column, std::string* reason);

 private:
  const ColumnMap& columns_;
  bool strict_ = false;
  int lookalikes_ = 0;
  Cp437Encoder encoder_;
  std::string text_;
  std::vector<std::string_view> views_;
  std::vector<std::string_view> line_views_;
  std::vector<std::string> lines_;  // the memo's lines, encoded (first line_count_ in use)
};

// Splits text at its line breaks (CR LF, LF or a lone CR).
void SplitLines(std::string_view text, std::vector<std::string>* lines);

}  // namespace zr::catalogue::csv
