/*
 * Trims, pads, shortens and converts byte-string texts, and adds small helpers for file tests,
 * clearing a screen row and default hooks. The text routines read views and return new strings, so
 * they keep no state between calls. Padding, centring and repeating take their width from one
 * limiter, and the number formatters build their digits first and leave alignment to StrPad.
 * Parsing removes blanks, checks the form and only then accepts a value, with 0 standing for a
 * text that fails.
 */
#include "runtime/screen/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "runtime/platform/path.h"

namespace zr::screen {
namespace {

constexpr char kBlank = ' ';

// Width held to what a text can hold.
size_t TextWidthLimit(int w) {
  // The clamp has to come before the cast: a width of -5 becomes 0 here, while a direct cast to
  // size_t would give a huge number.
  return static_cast<size_t>(std::clamp(w, 0, kMaxText));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when s is: optional sign, digits with at most one ".", at least one
// digit, then optionally "E"/"e", an optional sign and at least one digit.
bool IsRealNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      // A second point also ends the scan, so "1.2.3" stops at its second "." and is then refused
      // because that is not an exponent letter.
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
  // Both tests are needed: "1e" has no exponent digits, and "1e5x" has text left over after them.
  return i > exponent_start && i == s.size();
}

}  // namespace

std::string StrRepeat(int n, char c) { return std::string(TextWidthLimit(n), c); }

std::string StrNoSpaces(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  for (char c : t) {
    if (c != kBlank) out += c;
  }
  return out;
}

std::string StrTrimRight(std::string_view t) {
  const size_t end = t.find_last_not_of(kBlank);
  return end == std::string_view::npos ? std::string() : std::string(t.substr(0, end + 1));
}

std::string StrTrimLeft(std::string_view t) {
  const size_t start = t.find_first_not_of(kBlank);
  // Without the npos case an all-blank text would make substr throw, since the start would lie
  // past the end.
  return start == std::string_view::npos ? std::string() : std::string(t.substr(start));
}

std::string StrPad(std::string_view t, int w, bool right) {
  const size_t width = TextWidthLimit(w);
  // This return also protects the unsigned subtraction below, which would wrap around for a text
  // longer than the width.
  if (t.size() >= width) return std::string(t);
  const std::string blanks(width - t.size(), kBlank);
  return right ? std::string(t) + blanks : blanks + std::string(t);
}

std::string StrShortenMiddle(std::string_view t, int room) {
  if (room <= 0) return std::string();
  const size_t width = static_cast<size_t>(room);
  if (t.size() <= width) return std::string(t);
  constexpr std::string_view kGap = "...";
  // With room for 4 characters or fewer, the gap would leave at most one character of the text, so
  // the last characters are shown alone.
  if (width <= kGap.size() + 1) return std::string(t.substr(t.size() - width));
  // The head: the first path component with its "/" ("/home/"), at most
  // half the room.
  size_t head = t.find('/', t.front() == '/' ? 1 : 0);
  if (head != std::string_view::npos) ++head;
  // The cap keeps a long first component from crowding out the end. Without any slash the head is
  // simply half of what the gap leaves: 3 characters for room 10.
  if (head == std::string_view::npos || head > (width - kGap.size()) / 2) {
    head = (width - kGap.size()) / 2;
  }
  const size_t tail_room = width - kGap.size() - head;
  std::string_view tail = t.substr(t.size() - tail_room);
  // Begin the end part on a component when that keeps more than a few
  // characters of it.
  const size_t slash = tail.find('/');
  // A slash at 0 means the tail already starts on a component. Otherwise the cut is made only if
  // at least 9 characters stay, slash included: the tail "ngs/a.txt" would shrink to 6, so it is
  // kept whole.
  if (slash != std::string_view::npos && slash > 0 && tail.size() - slash > 8) {
    tail.remove_prefix(slash);
  }
  return std::string(t.substr(0, head)) + std::string(kGap) + std::string(tail);
}

std::string StrCentre(std::string_view t, int w) {
  const size_t width = TextWidthLimit(w);
  if (t.size() >= width) return std::string(t);
  const size_t left = (width - t.size()) / 2;
  std::string out(left, kBlank);
  out += t;
  out.append(width - out.size(), kBlank);
  return out;
}

bool StrIsBlank(std::string_view t) { return t.find_first_not_of(kBlank) == std::string_view::npos; }

std::string StrInsertLead(char c, std::string_view t) {
  std::string out(t);
  const size_t at = t.find_first_not_of(kBlank);
  out.insert(at == std::string_view::npos ? out.size() : at, 1, c);
  return out;
}

int32_t StrToInt(std::string_view t) {
  const std::string s = StrNoSpaces(t);
  std::string_view digits(s);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return 0;
  int64_t value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    // The bound is one above INT32_MAX so that the digits of -2147483648 get through; the range
    // test after the loop refuses the same digits without a minus. Stopping here also keeps value
    // from overflowing on long input.
    if (value > int64_t{2147483648}) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

double StrToReal(std::string_view t, char decimal_separator) {
  std::string s = StrNoSpaces(t);
  if (decimal_separator != '.') std::replace(s.begin(), s.end(), decimal_separator, '.');
  // The form is checked first because from_chars would also accept "inf" and "nan", which must
  // give 0.
  if (!IsRealNumber(s)) return 0.0;
  std::string_view number(s);
  bool negative = false;
  if (number[0] == '+' || number[0] == '-') {
    negative = number[0] == '-';
    // from_chars takes no leading "+", so the sign is removed here and applied to the result.
    number.remove_prefix(1);
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

std::string IntToStr(int32_t v, int w) { return StrPad(std::to_string(v), w, false); }

std::string RealToStr(double v, int w, int d, char decimal_separator) {
  const size_t decimals = static_cast<size_t>(std::clamp(d, 0, 30));
  if (!std::isfinite(v)) {
    return StrPad(std::isnan(v) ? "NAN" : (v < 0 ? "-INF" : "INF"), w, false);
  }
  // The shortest decimal form that reads back as v, rounded to the decimals
  // asked for with halves away from zero, as the value was written: 2.675
  // gives 2.68 and 0.125 gives 0.13.
  char buffer[512];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(v), std::chars_format::fixed);
  if (error != std::errc()) return StrPad("0", w, false);
  const std::string_view shortest(buffer, static_cast<size_t>(end - buffer));
  const size_t point = shortest.find('.');
  std::string digits(shortest.substr(0, point));  // the whole part
  std::string fraction =
      point == std::string_view::npos ? "" : std::string(shortest.substr(point + 1));
  // The first dropped digit alone decides the rounding, and it must be read before resize cuts it
  // off. resize also fills up a short fraction with zeros.
  const bool round_up = fraction.size() > decimals && fraction[decimals] >= '5';
  fraction.resize(decimals, '0');
  digits += fraction;
  if (round_up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      // The carry ran through all digits. For 9.995 with 2 decimals, "999" becomes "000" and then
      // "1000", and the split below, counted from the right, gives "10" and "00".
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  const size_t whole_digits = digits.size() - decimals;
  std::string text = digits.substr(0, whole_digits);
  if (decimals > 0) text += decimal_separator + digits.substr(whole_digits);
  // The sign waits until the digits are rounded, so -0.001 with 2 decimals has only zeros left and
  // stays "0.00".
  if (v < 0 && digits.find_first_not_of('0') != std::string::npos) text.insert(0, 1, '-');
  return StrPad(text, w, false);
}

bool DirExists(std::string_view path) {
  std::string dir(path);
  if (dir.empty() || dir.back() != platform::kPathSeparator) dir += platform::kPathSeparator;
  const int result = platform::SearchDirectory(dir);
  // Result 18 counts as success too: the search could run and merely found no entry.
  return result == 0 || result == 18;
}

bool FileExists(std::string_view name) {
  if (StrIsBlank(name)) return false;
  return platform::IsRegularFile(StrTrimLeft(StrTrimRight(name)));
}

void ClearScreenLine(platform::Console& console, int row, uint8_t attribute) {
  if (row < 1 || row > console.Rows()) return;
  // A cell holds the attribute in its high byte and the character in its low byte.
  const uint16_t blank = static_cast<uint16_t>(attribute << 8 | static_cast<uint8_t>(kBlank));
  uint16_t* cells = console.Cells() + (row - 1) * platform::kScreenColumns;
  std::fill(cells, cells + platform::kScreenColumns, blank);
  console.SetCursor(1, row);
}

bool ValidateAny(std::string_view /*text*/, int /*position*/) { return true; }

bool ValidateYesNo(std::string_view text) {
  return !text.empty() && (text[0] == 'Y' || text[0] == 'N');
}

void NoOp() {}

}  // namespace zr::screen
