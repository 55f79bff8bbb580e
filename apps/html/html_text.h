// Text for web pages: every text from the catalogue is escaped, so that
// nothing a value holds (markup, quotes, ampersands) can change the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr::html {

// Appends utf8 with & < > " ' written as character references; control
// characters (other than tab and line breaks) become spaces.
void AppendEscaped(std::string_view utf8, std::string* out);
// The same for code page 437 text (as the catalogue stores it), converted
// to UTF-8 on the way, each byte as the glyph the form shows for it.
void AppendEscapedCp437(std::string_view cp437, std::string* out);
std::string Escaped(std::string_view utf8);
std::string EscapedCp437(std::string_view cp437);

// A whole number with thousands separators ("1,234,567", "-5").
std::string GroupedNumber(int64_t n);

// A file name (UTF-8) as one part of a relative URL: everything outside
// letters, digits and "-._~" percent-encoded.
std::string UrlPart(std::string_view name);

}  // namespace zr::html
