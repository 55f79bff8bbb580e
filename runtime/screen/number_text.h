// Numbers read from and written as texts: the conversions tolerate blanks
// and never fail (a text that is not a number reads as 0), and the written
// forms are right-aligned in a given width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr::screen {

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

}  // namespace zr::screen
