/*
 * Turns the header row into a map from column positions to field numbers, then uses it to turn
 * data rows into item records and memos. ColumnMap::Read has to succeed first, and the map must
 * outlive the RowConverter, which keeps only a reference. A value is encoded before it is stored,
 * and the first one refused ends the row, leaving record and memo partly filled. The PHOTOS column
 * bypasses the converter and is read through PhotoPaths.
 */
#include "apps/catalogue/csv/csv_columns.h"

#include "apps/catalogue/field_values.h"

namespace zr::catalogue::csv {

namespace {

std::string_view TrimSpaces(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Only a is folded to upper case, and only its ASCII letters, so b must already be in upper case:
// "Notes" as a matches "NOTES" as b, but not the other way round.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool FieldOfColumn(std::string_view name, Field* field) {
  name = TrimSpaces(name);
  if (SameName(name, "MEMO")) {
    *field = Field::kMemos;
    return true;
  }
  for (const FieldInfo& s : kFieldTable) {
    if (SameName(name, s.name)) {
      *field = s.field;
      return true;
    }
  }
  return false;
}

std::vector<std::string> SplitPhotoPaths(std::string_view value) {
  std::vector<std::string> paths;
  size_t at = 0;
  // at may equal the size, which covers an empty last piece: in "a;" the second round starts at 2,
  // finds nothing and drops it. For "a;b" the rounds start at 0 and 2, and 4 ends the loop.
  while (at <= value.size()) {
    size_t end = value.find(';', at);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view path = TrimSpaces(value.substr(at, end - at));
    if (!path.empty()) paths.emplace_back(path);
    at = end + 1;
  }
  return paths;
}

std::vector<std::string> ColumnMap::PhotoPaths(std::span<const std::string_view> row) const {
  // Without a PHOTOS column the index is SIZE_MAX, so one test covers both that case and a row too
  // short to reach the column.
  if (photos_column_ >= row.size()) return {};
  return SplitPhotoPaths(row[photos_column_]);
}

bool ColumnMap::Read(const std::vector<std::string>& header, std::string* reason) {
  // The 0 stays in place for unknown columns and for PHOTOS, which FieldAt therefore reports as
  // ignored.
  columns_.assign(header.size(), 0);
  unknown_.clear();
  photos_column_ = SIZE_MAX;
  std::array<bool, kFieldCount + 1> seen{};
  for (size_t i = 0; i < header.size(); ++i) {
    if (SameName(TrimSpaces(header[i]), kPhotosColumnName)) {
      if (photos_column_ != SIZE_MAX) {
        *reason = std::string(kPhotosColumnName) + ": column given twice";
        return false;
      }
      photos_column_ = i;
      continue;
    }
    Field f;
    if (!FieldOfColumn(header[i], &f)) {
      unknown_.push_back(header[i]);
      continue;
    }
    const int n = static_cast<int>(f);
    if (seen[n]) {
      *reason = std::string(TrimSpaces(header[i])) + ": column given twice";
      return false;
    }
    seen[n] = true;
    columns_[i] = n;
  }
  return true;
}

bool ColumnMap::FieldAt(size_t i, Field* field) const {
  if (i >= columns_.size() || columns_[i] == 0) return false;
  *field = static_cast<Field>(columns_[i]);
  return true;
}

namespace {

// The lines of text as views (CR LF, LF or a lone CR between them).
void SplitLineViews(std::string_view text, std::vector<std::string_view>* lines) {
  lines->clear();
  size_t pos = 0;
  while (true) {
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines->push_back(text.substr(pos));
      return;
    }
    lines->push_back(text.substr(pos, end - pos));
    // CR LF counts as one break: in "a\r\nb" it is found at 1 and the next line starts at 3. Text
    // that ends in a break gives a last empty line, and empty text gives one empty line.
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}

}  // namespace

void SplitLines(std::string_view text, std::vector<std::string>* lines) {
  std::vector<std::string_view> views;
  SplitLineViews(text, &views);
  lines->assign(views.begin(), views.end());
}

bool RowConverter::Convert(const std::vector<std::string>& row, ItemRecord* record, MemoText* memo,
                           std::string* column, std::string* reason) {
  views_.assign(row.begin(), row.end());
  return Convert(std::span<const std::string_view>(views_), record, memo, column, reason);
}

bool RowConverter::Convert(std::span<const std::string_view> row, ItemRecord* record,
                           MemoText* memo, std::string* column, std::string* reason) {
  record->Clear();
  record->set_status_word(0);
  memo->Clear();
  lookalikes_ = 0;
  int* lookalikes = strict_ ? nullptr : &lookalikes_;
  // A shorter row is accepted and its missing fields stay as cleared. With 3 header columns, 2
  // values pass and 4 are refused, even when the fourth is empty.
  if (row.size() > columns_.column_count()) {
    *column = "row";
    *reason = std::to_string(row.size()) + " fields, the header has " +
              std::to_string(columns_.column_count());
    return false;
  }
  for (size_t i = 0; i < row.size(); ++i) {
    Field f;
    if (!columns_.FieldAt(i, &f)) continue;
    if (f == Field::kMemos) {
      SplitLineViews(row[i], &line_views_);
      // lines_ only grows, so its strings can be used again. After a memo of 5 lines, one of 2
      // leaves 3 old strings behind, which is why the span below stops at line_views_.size().
      if (lines_.size() < line_views_.size()) lines_.resize(line_views_.size());
      for (size_t k = 0; k < line_views_.size(); ++k) {
        if (!encoder_.Encode(line_views_[k], &lines_[k], reason, lookalikes)) {
          *column = "MEMO";
          return false;
        }
      }
      if (!StoreMemoLines(std::span<const std::string>(lines_.data(), line_views_.size()), memo,
                          reason)) {
        *column = "MEMO";
        return false;
      }
      continue;
    }
    if (!encoder_.Encode(row[i], &text_, reason, lookalikes) ||
        !StoreFieldValue(f, text_, record, reason)) {
      column->assign(InfoOf(f).name);
      return false;
    }
  }
  return true;
}

}  // namespace zr::catalogue::csv
