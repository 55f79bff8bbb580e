/*
 * Reads UTF-8 source into numbered lines of code page 437 text, and supplies the number, colour
 * and quoting helpers that the source compilers and writers share. ReadSource splits the lines and
 * sends rows straight to Utf8ToCp437, while directives go through Tokenize and ParseQuoted, which
 * convert piece by piece. Quote, QuoteIfNeeded and AttributeName go the other way and produce text
 * that these parsers read back to the same bytes. Parsers report failure by returning false.
 */
#include "tools/zrc/source_text.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "runtime/platform/cp437.h"

namespace zr::zrc {
namespace {

// The index is the colour number: 0 to 7 can be foreground or background, 8 to 15 foreground only.
// ParseAttribute and AttributeName both depend on this order.
constexpr std::array<const char*, 16> kColourNames = {
    "black",     "blue",       "green",       "cyan",
    "red",       "magenta",    "brown",       "light-grey",
    "dark-grey", "light-blue", "light-green", "light-cyan",
    "light-red", "light-magenta", "yellow",   "white"};

std::string Hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFF);
  return buffer;
}

std::string CharacterName(char32_t ch) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
  return buffer;
}

// The code page 437 byte of a character, pictures of 1..31 and 127
// included. The exact glyph of a byte wins over a look-alike, so that
// every byte written out as its glyph reads back as the same byte.
bool ToByte(char32_t ch, uint8_t* byte) {
  if (ch >= 0x20 && ch < 0x7F) {
    *byte = static_cast<uint8_t>(ch);
    return true;
  }
  // Raw control characters are refused; inside a quoted string they have to be written as escapes.
  if (ch < 0x20 || ch == 0x7F) return false;  // control characters
  // Starts at 1, so a zero byte can only come from an escape such as \x00.
  for (unsigned b = 1; b < 256; ++b) {
    if (platform::Cp437ToUnicode(static_cast<uint8_t>(b)) == ch) {
      *byte = static_cast<uint8_t>(b);
      return true;
    }
  }
  // No byte has exactly this glyph, so the platform's own mapping has the last word.
  return platform::UnicodeToCp437(ch, byte);
}

// Ignores case and accepts both spellings: "Dark-Gray" becomes "dark-grey" and gives 8, while
// plain "gray" becomes "light-grey" and gives 7. Returns -1 for an unknown name.
int ColourIndex(const std::string& name) {
  std::string lower;
  for (char c : name) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const size_t gray = lower.find("gray");
  if (gray != std::string::npos) lower.replace(gray, 4, "grey");
  if (lower == "grey") lower = "light-grey";
  for (size_t i = 0; i < kColourNames.size(); ++i) {
    if (lower == kColourNames[i]) return static_cast<int>(i);
  }
  return -1;
}

// Leaves *pos just after the closing quote on success. Ordinary characters gather in utf8_run and
// are converted together, since one character may span several bytes; testing single bytes for a
// quote or backslash is still sound because UTF-8 never uses ASCII values inside a longer
// sequence.
bool ParseQuoted(std::string_view line, size_t* pos, std::string* out,
                 std::string* error) {
  // *pos is at the opening quote.
  ++*pos;
  std::string utf8_run;
  const auto flush = [&]() {
    std::string bytes;
    if (!Utf8ToCp437(utf8_run, &bytes, error)) return false;
    *out += bytes;
    utf8_run.clear();
    return true;
  };
  while (*pos < line.size()) {
    const char c = line[*pos];
    if (c == '"') {
      ++*pos;
      return flush();
    }
    if (c != '\\') {
      utf8_run += c;
      ++*pos;
      continue;
    }
    // Text before the escape must be converted first, or the escape's byte would land ahead of it.
    // That byte goes directly to out because it is already a code page value.
    if (!flush()) return false;
    // A backslash at the end of the line leaves the string unclosed.
    if (*pos + 1 >= line.size()) break;
    const char e = line[*pos + 1];
    *pos += 2;
    switch (e) {
      case '"': *out += '"'; break;
      case '\\': *out += '\\'; break;
      case 't': *out += '\t'; break;
      case 'n': *out += '\n'; break;
      case 'r': *out += '\r'; break;
      case 'f': *out += '\f'; break;
      case 'e': *out += '\x1B'; break;
      case 'x': {
        long value = 0;
        // Exactly two digits are taken, so "\x412" is the byte 0x41 followed by the character 2.
        // The 0x prefix makes ParseNumber read them as hexadecimal, where a sign or a closing
        // quote is rejected.
        if (*pos + 2 > line.size() ||
            !ParseNumber("0x" + std::string(line.substr(*pos, 2)), 0, 255,
                         &value)) {
          *error = "\\x needs two hexadecimal digits";
          return false;
        }
        *out += static_cast<char>(value);
        *pos += 2;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + e;
        return false;
    }
  }
  *error = "a quoted string is not closed";
  return false;
}

// An empty quoted string still makes a token, whose quoted flag tells it from a bare word.
bool Tokenize(std::string_view line, std::vector<Token>* tokens,
              std::string* error) {
  size_t pos = 0;
  while (true) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) return true;
    Token token;
    if (line[pos] == '"') {
      token.quoted = true;
      if (!ParseQuoted(line, &pos, &token.text, error)) return false;
      if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
        *error = "a quoted string must be followed by a blank";
        return false;
      }
    } else {
      const size_t start = pos;
      while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') {
        ++pos;
      }
      if (!Utf8ToCp437(line.substr(start, pos - start), &token.text, error)) {
        return false;
      }
    }
    tokens->push_back(std::move(token));
  }
}

}  // namespace

// Appends to out only once the whole text has been converted, so a failure leaves out unchanged.
bool Utf8ToCp437(std::string_view utf8, std::string* out, std::string* error) {
  std::string result;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t ch = 0;
    const int taken =
        platform::DecodeUtf8(utf8.data() + pos, utf8.size() - pos, &ch);
    if (taken <= 0) {
      *error = "the text is not valid UTF-8";
      return false;
    }
    uint8_t byte = 0;
    if (!ToByte(ch, &byte)) {
      std::string shown;
      platform::AppendUtf8(ch, &shown);
      *error = "the character " + CharacterName(ch) +
               (ch >= 0x20 ? " (" + shown + ")" : std::string()) +
               " has no code page 437 form";
      return false;
    }
    result += static_cast<char>(byte);
    pos += static_cast<size_t>(taken);
  }
  *out += result;
  return true;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    // Zero is passed through as it is, without asking for a glyph.
    if (b == 0) {
      out += '\0';
    } else {
      platform::AppendUtf8(platform::Cp437ToUnicode(b), &out);
    }
  }
  return out;
}

// Line numbers count skipped lines too, so errors match the source as an editor shows it. Since
// blank lines are dropped here, a directive line has at least one token, and callers can read
// tokens[0] without a size check.
bool ReadSource(std::string_view source, std::vector<SourceLine>* lines,
                CompileError* error) {
  lines->clear();
  int number = 0;
  size_t start = 0;
  while (start < source.size()) {
    size_t end = source.find('\n', start);
    if (end == std::string_view::npos) end = source.size();
    std::string_view text = source.substr(start, end - start);
    start = end + 1;
    ++number;
    // Removed before anything else, or files with CRLF endings would carry the carriage return
    // into rows and tokens.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    size_t first = 0;
    while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
      ++first;
    }
    // A # starts a comment only as the first non-blank character of a line.
    if (first == text.size() || text[first] == '#') continue;
    SourceLine line;
    line.number = number;
    std::string message;
    if (text[first] == '|' || text[first] == '~') {
      line.kind = text[first] == '|' ? SourceLine::Kind::kRow
                                     : SourceLine::Kind::kMask;
      // Blanks before the marker are indentation and are dropped; those after it, trailing ones
      // included, belong to the row.
      const std::string_view rest = text.substr(first + 1);
      if (rest.find('\t') != std::string_view::npos) {
        *error = {number, "tabs are not allowed in rows (use blanks)"};
        return false;
      }
      if (!Utf8ToCp437(rest, &line.row, &message)) {
        *error = {number, message};
        return false;
      }
    } else if (!Tokenize(text.substr(first), &line.tokens, &message)) {
      *error = {number, message};
      return false;
    }
    lines->push_back(std::move(line));
  }
  return true;
}

// Other bytes are written as their glyphs, which ToByte maps back to the same byte. Quote,
// backslash and escape get short forms, so ESC [ 1 m becomes "\e[1m".
std::string Quote(std::string_view cp437) {
  std::string out = "\"";
  std::string run;
  for (char c : cp437) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (b == 0x1B) {
      out += "\\e";
    } else if (b == 0 || b == 255 || b == '\t' || b == '\n' || b == '\r' ||
               b == '\f') {
      // Bytes whose pictures would be hard to read or to type.
      out += "\\x" + Hex2(b);
    } else {
      out += Cp437ToUtf8(std::string_view(&c, 1));
    }
  }
  return out + "\"";
}

std::string QuoteIfNeeded(std::string_view cp437) {
  // A leading # could turn the line into a comment, and an empty text would vanish without its
  // quotes.
  bool bare = !cp437.empty() && cp437.front() != '#';
  for (char c : cp437) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (b <= ' ' || b >= 0x7F || c == '"' || c == '\\') bare = false;
  }
  return bare ? std::string(cp437) : Quote(cp437);
}

// Accepts decimal with an optional minus, 0x1F and 1Fh; the last two both give 31. The result is
// stored only if it lies within min and max, both inclusive.
bool ParseNumber(const std::string& text, long min, long max, long* value) {
  if (text.empty()) return false;
  int base = 10;
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits = digits.substr(2);
  } else if (digits.size() > 1 &&
             (digits.back() == 'h' || digits.back() == 'H')) {
    base = 16;
    digits.pop_back();
  }
  bool negative = false;
  if (base == 10 && !digits.empty() && digits[0] == '-') {
    negative = true;
    digits = digits.substr(1);
  }
  if (digits.empty() || digits.size() > 12) return false;
  long result = 0;
  for (char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return false;
    result = result * base + d;
  }
  if (negative) result = -result;
  if (result < min || result > max) return false;
  *value = result;
  return true;
}

// Takes either one number or FOREGROUND on BACKGROUND with an optional blink, and moves *pos past
// what it used. On failure *pos stays where it was, and the caller must check for words left over.
bool ParseAttribute(const std::vector<Token>& tokens, size_t* pos,
                    uint8_t* attribute, std::string* error) {
  if (*pos >= tokens.size()) {
    *error = "a colour is missing (for example: yellow on blue)";
    return false;
  }
  long number = 0;
  if (!tokens[*pos].quoted && ParseNumber(tokens[*pos].text, 0, 255, &number)) {
    *attribute = static_cast<uint8_t>(number);
    ++*pos;
    return true;
  }
  const int foreground = ColourIndex(tokens[*pos].text);
  if (tokens[*pos].quoted || foreground < 0) {
    *error = "unknown colour \"" + Cp437ToUtf8(tokens[*pos].text) + "\"";
    return false;
  }
  // Both the "on" and the background must exist before they are read, hence the + 2.
  if (*pos + 2 >= tokens.size() || tokens[*pos + 1].text != "on") {
    *error = "a colour is written FOREGROUND on BACKGROUND";
    return false;
  }
  const int background = ColourIndex(tokens[*pos + 2].text);
  if (background < 0 || background > 7) {
    *error = "unknown background colour \"" +
             Cp437ToUtf8(tokens[*pos + 2].text) +
             "\" (backgrounds are black to light-grey)";
    return false;
  }
  *pos += 3;
  // The foreground fills the low four bits, the background the next three, and blink the top bit.
  // Yellow on blue is 14 | 1 << 4 = 0x1E, or 0x9E with blink.
  int value = foreground | (background << 4);
  if (*pos < tokens.size() && tokens[*pos].text == "blink") {
    value |= 0x80;
    ++*pos;
  }
  *attribute = static_cast<uint8_t>(value);
  return true;
}

// Zero is written as a number, which ParseAttribute accepts; other values get names, so 0x9E gives
// "yellow on blue blink".
std::string AttributeName(uint8_t attribute) {
  if (attribute == 0) return "0";
  std::string name = std::string(kColourNames[attribute & 0x0F]) + " on " +
                     kColourNames[(attribute >> 4) & 0x07];
  if (attribute & 0x80) name += " blink";
  return name;
}

}  // namespace zr::zrc
