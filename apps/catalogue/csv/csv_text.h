// Text between a CSV file (UTF-8) and the catalogue (code page 437).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::catalogue::csv {

// Converts UTF-8 to code page 437, accepting characters that have a code
// page 437 glyph of their own. The typographic characters a spreadsheet puts
// in (’ ‘ “ ” – — … and the like) have none: they are written as their plain
// look-alikes (' " - ...) and counted, or, when the caller asks for strict
// conversion, refused. Control characters, line breaks among them, are
// refused: a memo is split into its lines before its lines are encoded.
class Cp437Encoder {
 public:
  Cp437Encoder();

  // False, with the reason, for invalid UTF-8, a control character, or a
  // character without a code page 437 form. lookalikes (null: strict) counts
  // the typographic characters written as their plain look-alikes.
  bool Encode(std::string_view utf8, std::string* out, std::string* reason,
              int* lookalikes = nullptr) const;

 private:
  // (code point, byte) for every byte above 127 and the glyphs of 1..31, 127,
  // sorted by code point.
  std::vector<std::pair<char32_t, uint8_t>> table_;
};

// The plain look-alike of a typographic character without a code page 437
// form, or null.
const char* PlainLookAlike(char32_t ch);

// Code page 437 to UTF-8: every byte as the glyph the screen shows for it
// (byte 0, which shows as a blank, becomes a space).
void AppendCp437AsUtf8(std::string_view cp437, std::string* out);

}  // namespace zr::catalogue::csv
