// Code page 437, the character set of the screen memory, and UTF-8.
//
// Every byte 0..255 has its glyph (1..31 and 127 are the pictures the
// display shows for them, 255 is the no-break space). Byte 0 is shown as a
// blank. Input goes the other way: a typed Unicode character becomes its
// code page 437 byte when it has one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr::platform {

// The Unicode character shown for a code page 437 byte (0 gives U+0000).
char32_t Cp437ToUnicode(uint8_t byte);

// The code page 437 byte of a typed character: ASCII 32..126 and the
// characters of 128..255 (with a few look-alikes such as Greek beta for
// 225); false for everything else, including the pictures of 1..31 and
// 127, which would arrive as control codes.
bool UnicodeToCp437(char32_t ch, uint8_t* byte);

// Appends ch as UTF-8 (invalid code points append U+FFFD).
void AppendUtf8(char32_t ch, std::string* out);

// Appends the UTF-8 text a byte shows as (byte 0 gives a blank).
void AppendCp437AsUtf8(uint8_t byte, std::string* out);
// The same as a string of its own.
std::string Cp437ToUtf8(uint8_t byte);

// Decodes one UTF-8 character from the start of text[0..size). Returns the
// bytes it takes; 0 when the text ends inside the character; -1 when the
// first byte does not start a valid character (skip one byte).
int DecodeUtf8(const char* text, size_t size, char32_t* ch);

// A UTF-8 text (a path, say) as the code page 437 bytes that show it on the
// screen: each character becomes its byte, a character without one (or a
// byte that is not UTF-8) becomes missing.
std::string Utf8ToCp437(std::string_view text, char missing = '?');

}  // namespace zr::platform
