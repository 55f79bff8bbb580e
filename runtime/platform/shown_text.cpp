/*
 * Copies text byte by byte in one pass, replacing control bytes with printable \xHH escapes
 * through Hex and passing other bytes on unchanged.
 */
#include "runtime/platform/shown_text.h"

#include <cstdio>

namespace zr::platform {

namespace {

void Hex(unsigned char c, std::string* out) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\x%02X", c);
  out->append(buf);
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      Hex(c, &out);
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8 (the terminal would act on it).
      Hex(c, &out);
      // The second byte is consumed here too, so C2 9B becomes \xC2\x9B, while C2 A9 is outside
      // the range and stays as it is.
      Hex(static_cast<unsigned char>(text[++i]), &out);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace zr::platform
