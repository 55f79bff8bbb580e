/*
 * Converts between numbers and text in two mirrored halves. The readers strip blanks, check the
 * whole text against a strict form and only then convert, so trailing junk gives 0 and not a
 * partial number. The writers build the digits first and leave the width to StrPad. Rounding of
 * reals is done on decimal digits and not on the binary value.
 */
#include "runtime/screen/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "runtime/screen/strings.h"

namespace zr::screen {
namespace {

// Compares directly, so the locale plays no part and bytes above 127, which may be negative as
// char, are simply not digits.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when s is: optional sign, digits with at most one ".", at least one
// digit, then optionally "E"/"e", an optional sign and at least one digit.
bool IsRealNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Digits on both sides of the point count together, so ".5" and "5." pass while "." fails.
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      // A second point also stops here; "1.2.3" then fails below because the character is no
      // exponent letter.
      break;
    }
  }
  if (digits == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != 'E' && s[i] != 'e') return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t exponent_start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i > exponent_start && i == s.size();
}

}  // namespace

int32_t StrToInt(std::string_view t) {
  const std::string s = StrNoSpaces(t);
  std::string_view digits(s);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // The empty case needs its own test, since all_of is true for an empty range; a lone "-" ends
  // here.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return 0;
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the int64_t from overflowing however long the text is. The
    // limit is one above INT32_MAX so that "-2147483648" gets through; the range check below turns
    // the positive one away.
    if (value > int64_t{2147483648}) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

double StrToReal(std::string_view t, char decimal_separator) {
  std::string s = StrNoSpaces(t);
  // A "." in the text still counts as a point, so "3.5" reads as 3.5 with ',' too.
  if (decimal_separator != '.') std::replace(s.begin(), s.end(), decimal_separator, '.');
  if (!IsRealNumber(s)) return 0.0;
  std::string_view number(s);
  bool negative = false;
  // The form check guarantees at least one character. The sign is taken off by hand because
  // from_chars does not accept a leading "+".
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    number.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  // "1e999" has a valid form but is out of range and ends here as 0.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

std::string IntToStr(int32_t v, int w) { return StrPad(std::to_string(v), w, false); }

std::string RealToStr(double v, int w, int d, char decimal_separator) {
  // Clamped before the cast, since a negative d would become a huge size_t.
  const size_t decimals = static_cast<size_t>(std::clamp(d, 0, 30));
  if (!std::isfinite(v)) {
    return StrPad(std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF"), w, false);
  }
  // The shortest decimal form that reads back as v, rounded to the decimals
  // asked for with halves away from zero, as the value was written: 2.675
  // gives 2.68 and 0.125 gives 0.13.
  char buffer[512];
  // Converting the absolute value keeps the sign out of the carry below. Fixed notation of a
  // double needs at most some 330 characters, so the buffer has room.
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(v), std::chars_format::fixed);
  if (error != std::errc()) return StrPad("0", w, false);
  const std::string_view shortest(buffer, static_cast<size_t>(end - buffer));
  const size_t point = shortest.find('.');
  // Without a point, find gives npos and substr takes the whole text.
  std::string digits(shortest.substr(0, point));  // the whole part
  std::string fraction =
      point == std::string_view::npos ? "" : std::string(shortest.substr(point + 1));
  // The first dropped digit alone decides, because halves go up whatever follows.
  const bool round_up = fraction.size() > decimals && fraction[decimals] >= '5';
  fraction.resize(decimals, '0');
  digits += fraction;
  // The carry runs left through the nines. 9.995 to two decimals leaves "999", which turns to
  // "000" and gets a 1 in front: "1000", cut below into "10.00".
  if (round_up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  // Counted from the right because the carry may have added a digit.
  const size_t whole_digits = digits.size() - decimals;
  std::string text = digits.substr(0, whole_digits);
  if (decimals > 0) text += decimal_separator + digits.substr(whole_digits);
  // Tested on the rounded digits, so -0.001 to two decimals is "0.00" without a minus.
  if (v < 0 && digits.find_first_not_of('0') != std::string::npos) text.insert(0, 1, '-');
  return StrPad(text, w, false);
}

}  // namespace zr::screen
