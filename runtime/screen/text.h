// Text routines used everywhere: filling up, centring and trimming texts,
// conversions between texts and numbers that tolerate blanks and never fail,
// directory and file tests, and the default hooks.
//
// Texts are byte strings in code page 437. The system's texts hold at most
// kMaxText characters (they are stored behind one length byte), so the
// routines that add blanks or repeat a character never make a text longer
// than that; none of them ever cuts the text it is given. A blank is the
// space character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform/console.h"

namespace zr::screen {

inline constexpr int kMaxText = 255;

// n copies of c; empty when n is 0 or less, at most kMaxText characters.
std::string StrRepeat(int n, char c);

// t with every blank removed.
std::string StrNoSpaces(std::string_view t);
// t without its trailing / leading blanks.
std::string StrTrimRight(std::string_view t);
std::string StrTrimLeft(std::string_view t);

// When t is shorter than w (w held to kMaxText): t followed by blanks up to
// width w when right is true, blanks followed by t when it is false.
// Otherwise t unchanged, never cut.
std::string StrPad(std::string_view t, int w, bool right);

// When t is shorter than w (w held to kMaxText): (w - length) / 2 blanks
// (rounded down), t, then blanks up to width w, so the odd blank goes to the
// right. Otherwise t unchanged.
std::string StrCentre(std::string_view t, int w);

// t when it has at most room characters; otherwise t shortened in the
// middle to at most room characters, "..." standing for what was left out:
// the first path component and as much of the end as fits, the end starting
// at a "/" where one lies in it ("/home/.../data/KEEPSAKE"). For a path shown
// in a row of limited room. Empty when room is 0 or less.
std::string StrShortenMiddle(std::string_view t, int room);

// True when t holds nothing but blanks (also when it is empty).
bool StrIsBlank(std::string_view t);

// t with c inserted before its first non-blank character (at the end when
// there is none).
std::string StrInsertLead(char c, std::string_view t);

// The 32-bit number written in t once every blank is removed: an optional
// sign and decimal digits. 0 when nothing is left, when the text is not such
// a number, or when the number does not fit in 32 bits.
int32_t StrToInt(std::string_view t);

// The real number written in t once every blank is removed, with
// decimal_separator (the country's setting) read as ".": an optional sign,
// digits with at most one decimal point (at least one digit), and an
// optional exponent ("E" or "e", optional sign, digits). 0 when nothing is
// left, when the text is not such a number, or when it is out of range.
double StrToReal(std::string_view t, char decimal_separator = '.');

// The decimal text of v, right-aligned in at least w characters.
std::string IntToStr(int32_t v, int w);

// v with d decimals (d held to 0..30), right-aligned in at least w
// characters, its "." written as decimal_separator. The value is rounded as
// it would be written out in decimals, halves away from zero (2.675 to two
// decimals is 2.68); a value that rounds to zero has no minus sign; an
// infinity or a non-number gives "INF", "-INF" or "NAN".
std::string RealToStr(double v, int w, int d, char decimal_separator = '.');

inline int32_t MaxLong(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t MinLong(int32_t a, int32_t b) { return a < b ? a : b; }

// True when path is a directory that can be searched: the search of its
// entries finds one or ends with "no more files". A path ending in "/" is
// searched as it is, any other gets "/" appended (so "" is the root).
bool DirExists(std::string_view path);

// False for a name that is blank; otherwise true when the name (without its
// leading and trailing blanks) is a file in the current directory, or at the
// place the name itself gives when it has a directory part.
bool FileExists(std::string_view name);

// Moves the console cursor to column 1 of row and clears the row to its end
// with blanks of the given attribute (the console text attribute). Rows
// outside the screen are left alone.
void ClearScreenLine(platform::Console& console, int row, uint8_t attribute);

// The default validator of questions: always true.
bool ValidateAny(std::string_view text, int position);
// True when the first character of text is "Y" or "N".
bool ValidateYesNo(std::string_view text);
// The default procedure for empty hooks: does nothing.
void NoOp();

}  // namespace zr::screen
