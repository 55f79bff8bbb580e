/*
 * Turns catalogue text, numbers and file names into text for HTML and URLs. Code page 437 input is
 * first made UTF-8 and then goes through AppendEscaped, so the escaping rules stand in one place.
 */
#include "apps/html/html_text.h"

#include "runtime/platform/cp437.h"

namespace zr::html {

void AppendEscaped(std::string_view utf8, std::string* out) {
  for (char c : utf8) {
    switch (c) {
      case '&':
        out->append("&amp;");
        break;
      case '<':
        out->append("&lt;");
        break;
      case '>':
        out->append("&gt;");
        break;
      case '"':
        out->append("&quot;");
        break;
      case '\'':
        out->append("&#39;");
        break;
      default:
        // Without the cast, a signed char from 0x80 up is negative and would pass as a control
        // character, breaking UTF-8 sequences.
        if (static_cast<uint8_t>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
        if (c == 0x7F) c = ' ';
        out->push_back(c);
    }
  }
}

// Every byte as the glyph the screen shows for it (1..31 and 127 have
// glyphs of their own; 0 shows as a blank).
void AppendEscapedCp437(std::string_view cp437, std::string* out) {
  std::string utf8;
  utf8.reserve(cp437.size() + 8);
  for (char c : cp437) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      utf8.push_back(c);
    } else {
      platform::AppendCp437AsUtf8(b, &utf8);
    }
  }
  AppendEscaped(utf8, out);
}

std::string Escaped(std::string_view utf8) {
  std::string out;
  AppendEscaped(utf8, &out);
  return out;
}

std::string EscapedCp437(std::string_view cp437) {
  std::string out;
  AppendEscapedCp437(cp437, &out);
  return out;
}

std::string GroupedNumber(int64_t n) {
  const bool negative = n < 0;
  // Negated as unsigned, because the positive of INT64_MIN does not fit int64_t.
  uint64_t u = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::to_string(u);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits is left: for 1234567 at i = 1 (six left)
    // and i = 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

std::string UrlPart(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : name) {
    const uint8_t b = static_cast<uint8_t>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      out.push_back(c);
    } else {
      // Each byte is encoded by itself, so "/" becomes %2F and a two-byte UTF-8 character gives
      // two escapes.
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace zr::html
