// Reading and writing the text sources of the resource compiler: lines,
// tokens, quoted strings, UTF-8 to code page 437 and back, colour names.
//
// A source is UTF-8 text in lines. A line whose first non-blank character is
// "#" is a comment; blank lines are skipped. Other lines are either rows
// (first non-blank character "|" or "~", kept verbatim after it) or
// directives: words separated by blanks, where a word may be a quoted string
// "..." with the escapes \" \\ \t \n \r \f \e (Esc) and \xHH (the code page
// 437 byte HH).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::zrc {

// A compile error at a line of the source (line 0: the source as a whole).
struct CompileError {
  int line = 0;
  std::string message;
};

// Converts UTF-8 text to code page 437 bytes. Every character must have a
// code page 437 form (the pictures of bytes 1..31 and 127 included); control
// characters and malformed UTF-8 are refused. False with *error naming the
// character.
bool Utf8ToCp437(std::string_view utf8, std::string* out, std::string* error);
// The UTF-8 form of code page 437 bytes; byte 0 gives U+0000.
std::string Cp437ToUtf8(std::string_view bytes);

struct Token {
  std::string text;     // code page 437 bytes (quoted: without quotes)
  bool quoted = false;  // written as "..."
};

// One source line as read.
struct SourceLine {
  int number = 0;  // from 1
  enum class Kind { kDirective, kRow, kMask } kind = Kind::kDirective;
  std::string row;            // kRow, kMask: code page 437 bytes after | or ~
  std::vector<Token> tokens;  // kDirective
};

// Splits a source into its lines, dropping comments and blank lines. False
// with *error at the first line that cannot be read.
bool ReadSource(std::string_view source, std::vector<SourceLine>* lines,
                CompileError* error);

// A word as it is written in a directive: bare when it needs no quotes
// (no blanks, quotes, backslashes, "#" at the start or characters outside
// printable ASCII), otherwise quoted with escapes.
std::string QuoteIfNeeded(std::string_view cp437);
// Always quoted.
std::string Quote(std::string_view cp437);

// Numbers: decimal, 0xHH or HHh. False when the text is not a number in
// [min, max].
bool ParseNumber(const std::string& text, long min, long max, long* value);

// Attributes: a number (0..255), or "FOREGROUND on BACKGROUND" with an
// optional "blink", using the sixteen colour names (black, blue, green, cyan,
// red, magenta, brown, light-grey, dark-grey, light-blue, light-green,
// light-cyan, light-red, light-magenta, yellow, white); backgrounds are the
// first eight. Reads tokens[*pos...] and advances *pos.
bool ParseAttribute(const std::vector<Token>& tokens, size_t* pos,
                    uint8_t* attribute, std::string* error);
// The canonical source form: "0" for attribute 0 (keep the cell's colours),
// otherwise names ("yellow on blue", "white on red blink").
std::string AttributeName(uint8_t attribute);

}  // namespace zr::zrc
