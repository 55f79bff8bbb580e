// The byte layout of the printer definitions file ZRPRINT.DEF, defined once
// here. The report programs and the resource compiler read and write these
// bytes only through the helpers below (plain structs and functions, no other
// dependency).
//
// The file is a sequence of records of 104 bytes, read in order to its end:
//   offset  size  field
//    0       2    code: length byte and one character
//    2      51    first control text: length byte and up to 50 characters
//   53      51    second control text: length byte and up to 50 characters
// Bytes past a text's length are written as 0 and ignored when read. A report
// line may ask for a code at its start (first text) and at its end (second
// text); the text is sent to the printer unchanged, with trailing blanks
// removed. The first record of a code is the one used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zr::fields::format {

inline constexpr size_t kPrinterRecordSize = 104;
inline constexpr size_t kControlTextCapacity = 50;

struct PrinterCode {
  std::string code;    // one character (empty only in a damaged record)
  std::string first;   // sent at the start of a line asking for the code
  std::string second;  // sent at its end

  bool operator==(const PrinterCode&) const = default;
};

// Writes one record. False with *error (and out untouched) when the code is
// not one character or a text is longer than 50 characters.
bool EncodePrinterRecord(const PrinterCode& code,
                         std::span<uint8_t, kPrinterRecordSize> out,
                         std::string* error);
// Reads one record as stored (texts not trimmed). Length bytes above the
// field's capacity are read as the capacity.
PrinterCode DecodePrinterRecord(std::span<const uint8_t, kPrinterRecordSize> in);

// The bytes of a whole file.
bool EncodePrinterDefinitions(const std::vector<PrinterCode>& codes,
                              std::vector<uint8_t>* out, std::string* error);
// Reads every record of a file. False with *error when the file does not end
// on a record boundary; *codes then holds the whole records before the cut.
bool DecodePrinterDefinitions(std::span<const uint8_t> bytes,
                              std::vector<PrinterCode>* codes,
                              std::string* error);

// A control text as the reports use it: trailing blanks removed.
std::string TrimControlText(const std::string& text);

// The first record whose code is `code`, or nullptr.
const PrinterCode* FindPrinterCode(const std::vector<PrinterCode>& codes,
                                   char code);

}  // namespace zr::fields::format
