/*
 * Converts text between UTF-8 and code page 437. Encoding copies printable ASCII directly and
 * looks other characters up in a sorted table that the constructor derives from the platform's
 * byte mapping; what has no byte becomes a plain look-alike or makes the call fail with a reason.
 * Decoding goes byte by byte and has no failure case.
 */
#include "apps/keepsake/csv/csv_text.h"

#include <algorithm>
#include <cstdio>

#include "runtime/platform/cp437.h"

namespace zr::keepsake {

namespace {

std::string CodePointName(char32_t ch) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  return buf;
}

}  // namespace

Cp437Encoder::Cp437Encoder() {
  // Byte 0 is left out, so no character is ever encoded as a zero byte. The pairs are sorted by
  // character for the binary search in Encode.
  for (int b = 1; b < 256; ++b) {
    if (b >= 32 && b < 127) continue;  // ASCII is handled directly
    table_.emplace_back(platform::Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
  }
  std::sort(table_.begin(), table_.end());
}

const char* PlainLookAlike(char32_t ch) {
  switch (ch) {
    case 0x2018:  // ‘
    case 0x2019:  // ’
    case 0x201A:  // ‚
    case 0x201B:  // ‛
    case 0x2032:  // ′
      return "'";
    case 0x201C:  // “
    case 0x201D:  // ”
    case 0x201E:  // „
    case 0x2033:  // ″
      return "\"";
    case 0x2010:  // ‐
    case 0x2011:  // non-breaking hyphen
    case 0x2012:  // ‒
    case 0x2013:  // –
    case 0x2014:  // —
    case 0x2212:  // −
      return "-";
    case 0x2026:  // …
      return "...";
    default:
      return nullptr;
  }
}

// On failure out holds the part converted so far and reason says why. A null lookalikes forbids
// replacements; otherwise the count is added to, not reset, so the caller sets its start.
bool Cp437Encoder::Encode(std::string_view utf8, std::string* out, std::string* reason,
                          int* lookalikes) const {
  out->clear();
  out->reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 32 && c < 127) {
      out->push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    if (c == '\n' || c == '\r') {
      *reason = "line break in a one-line field";
      return false;
    }
    char32_t ch = 0;
    const int n = platform::DecodeUtf8(utf8.data() + i, utf8.size() - i, &ch);
    if (n <= 0) {
      *reason = "invalid UTF-8";
      return false;
    }
    // Refused before the lookup, because the table also has entries for bytes 1 to 31 and 127. A
    // tab, for one, ends here as U+0009.
    if (ch < 32 || ch == 127 || (ch >= 0x80 && ch < 0xA0)) {
      *reason = "control character " + CodePointName(ch);
      return false;
    }
    // Zero is the lowest byte value, so the search lands on the first pair for ch if there is one.
    const auto it = std::lower_bound(table_.begin(), table_.end(), std::make_pair(ch, uint8_t{0}));
    if (it == table_.end() || it->first != ch) {
      const char* plain = PlainLookAlike(ch);
      if (plain != nullptr && lookalikes != nullptr) {
        out->append(plain);
        ++*lookalikes;
        i += static_cast<size_t>(n);
        continue;
      }
      *reason = "character " + CodePointName(ch) + " has no code page 437 form";
      if (plain != nullptr) *reason += " (a typographic character; refused with --strict)";
      return false;
    }
    out->push_back(static_cast<char>(it->second));
    i += static_cast<size_t>(n);
  }
  return true;
}

// Appends without clearing out. A zero byte becomes a space, and byte 0x82 becomes é, which takes
// two bytes in UTF-8.
void AppendCp437AsUtf8(std::string_view cp437, std::string* out) {
  for (const char ch : cp437) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127) {
      out->push_back(ch);
    } else if (c == 0) {
      out->push_back(' ');
    } else {
      platform::AppendUtf8(platform::Cp437ToUnicode(c), out);
    }
  }
}

}  // namespace zr::keepsake
