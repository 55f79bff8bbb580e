/*
 * Refuses a CSV file that would be misread, in two steps. CheckFileEncoding looks at the raw first
 * bytes and needs nothing parsed; CheckHeader looks at the parsed names together with a ColumnMap
 * that must already have been filled from them.
 */
#include "apps/catalogue/csv/csv_header_checks.h"

#include <cstdint>

#include "runtime/platform/file.h"

namespace zr::catalogue::csv {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

bool CheckFileEncoding(const std::string& path, std::string* reason) {
  platform::File file;
  if (file.OpenReadOnly(path) != 0) return true;
  int64_t size = 0;
  if (file.Size(&size) != 0) return true;
  uint8_t b[4] = {1, 1, 1, 1};
  const size_t n = static_cast<size_t>(size < 4 ? size : 4);
  if (n == 0 || file.ReadAt(0, b, n) != 0) return true;
  // UTF-32 has to be tested before UTF-16, whose little-endian mark FF FE is also the start of the
  // UTF-32 mark FF FE 00 00.
  const bool utf32 = n == 4 && ((b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) ||
                                (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF));
  if (utf32) {
    *reason = "the file is in UTF-32; save it as UTF-8 CSV";
    return false;
  }
  // Without a mark a zero byte gives UTF-16 away: a header starting with "TY" begins 54 00 in
  // little-endian order and 00 54 in big-endian order.
  const bool utf16 = n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF) ||
                                b[0] == 0 || b[1] == 0);
  if (utf16) {
    *reason = "the file is in UTF-16; save it as UTF-8 CSV";
    return false;
  }
  return true;
}

bool CheckHeader(const std::vector<std::string>& header, const ColumnMap& columns,
                 std::string* reason) {
  for (const std::string& name : header) {
    if (name.find('\0') != std::string::npos) {
      *reason = "the header holds a NUL byte (is the file UTF-8 text?)";
      return false;
    }
    if (name.find(kBom) != std::string::npos) {
      *reason = "the header holds a byte-order mark inside it (the file was saved twice?)";
      return false;
    }
  }
  for (size_t i = 0; i < columns.column_count(); ++i) {
    Field f;
    // One known field is enough. PHOTOS alone is not, since FieldAt reports that column as
    // ignored.
    if (columns.FieldAt(i, &f)) return true;
  }
  *reason = "no known column in the header (the columns are TYPE_OF_ITEM, DESCRIPTION, "
            "SOURCE_MFR, YEAR_PERIOD, NOTES, CONDITION, CURRENT_VALUE, DATE_PURCHASED, "
            "ORIGINAL_COST and MEMO)";
  return false;
}

}  // namespace zr::catalogue::csv
