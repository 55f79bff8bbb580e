/*
 * Converts text between UTF-8 and code page 437. Encode copies runs of printable ASCII and decodes
 * other characters one at a time, looking each up in a sorted table that the constructor builds
 * from the platform's byte-to-Unicode mapping. The way back uses the same mapping, so the two
 * directions agree. Encode replaces what *out held, while AppendCp437AsUtf8 adds to it.
 */
#include "apps/catalogue/csv/csv_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/platform/cp437.h"

namespace zr::catalogue::csv {

namespace {

std::string CodePointName(char32_t ch) {
  // Room for "U+", the at most eight hex digits of a 32-bit value and the closing zero.
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  return buf;
}

}  // namespace

Cp437Encoder::Cp437Encoder() {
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

namespace {

// The length of the run of printable ASCII (32..126) at the start of text:
// eight bytes at a time while they are all printable.
size_t PrintableAsciiRun(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    // A byte below 32, 127 or above, sets its high bit in one of these.
    const uint64_t below_space = w - kOnes * 32;
    const uint64_t from_del = w + kOnes * 1;  // 127 + 1 reaches 128
    // Borrows and carries start only at a byte that is itself out of range, so eight printable
    // bytes always pass and a bad one is always noticed. Which byte it was is left to the loop
    // below: for "abc\tdefg" the block is rejected and the loop stops at 3.
    if (((below_space | from_del | w) & kHigh) != 0) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) - 32u < 95u) ++i;
  return i;
}

}  // namespace

bool Cp437Encoder::Encode(std::string_view utf8, std::string* out, std::string* reason,
                          int* lookalikes) const {
  // Most values are plain ASCII: they are copied as they stand.
  size_t i = PrintableAsciiRun(utf8);
  out->assign(utf8.data(), i);
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c >= 32 && c < 127) {
      const size_t run = PrintableAsciiRun(utf8.substr(i));
      out->append(utf8.data() + i, run);
      i += run;
      continue;
    }
    // Tested before decoding so that a line break gets a reason of its own instead of the control
    // character message.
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
    // Code points 0x80 to 0x9F are control characters too; U+00A0, just above them, goes on to the
    // table.
    if (ch < 32 || ch == 127 || (ch >= 0x80 && ch < 0xA0)) {
      *reason = "control character " + CodePointName(ch);
      return false;
    }
    // Table bytes start at 1, so (ch, 0) sorts before any entry for ch and the search lands on
    // that entry if there is one. For U+00E9 it finds byte 0x82.
    const auto it = std::lower_bound(table_.begin(), table_.end(), std::make_pair(ch, uint8_t{0}));
    if (it == table_.end() || it->first != ch) {
      const char* plain = PlainLookAlike(ch);
      // Reached only when the table has no entry, so an exact glyph wins over a look-alike.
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

}  // namespace zr::catalogue::csv
