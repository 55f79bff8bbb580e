// The refusals of an import file before any row is read.
//
// A file the import cannot read as UTF-8 CSV with a header row of column
// names is refused whole, with "FILE:LINE: reason", and nothing is written:
//   - a file in UTF-16 or UTF-32 (found by its byte-order mark or by the
//     zero bytes of its first characters);
//   - a header holding a NUL byte or a second byte-order mark (the first is
//     skipped by the reader): its first column name would not match;
//   - a header in which no column is known (every row would become a blank
//     item).
#pragma once

#include <string>
#include <vector>

#include "apps/catalogue/csv/csv_columns.h"

namespace zr::catalogue::csv {

// Looks at the first bytes of the file at path. False, with the reason,
// when it is not UTF-8 text. A file that cannot be read passes (opening it
// reports that).
bool CheckFileEncoding(const std::string& path, std::string* reason);

// False, with the reason, when the header row cannot name the columns.
bool CheckHeader(const std::vector<std::string>& header, const ColumnMap& columns,
                 std::string* reason);

}  // namespace zr::catalogue::csv
