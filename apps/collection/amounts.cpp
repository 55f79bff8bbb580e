/*
 * Turns stored text into numbers and 128-bit amounts back into text, and takes percentages through
 * double. The functions share no state; a refused text or a zero whole gives an empty optional, so
 * 0 remains a real result.
 */
#include "apps/collection/amounts.h"

#include <algorithm>

namespace zr::collection {

std::optional<int64_t> ParseStoredNumber(std::string_view stored) {
  size_t i = 0;
  while (i < stored.size() && stored[i] == ' ') ++i;
  std::string_view t = stored.substr(i);
  const bool negative = !t.empty() && t.front() == '-';
  if (negative) t.remove_prefix(1);
  if (t.empty() || t.size() > 10) return std::nullopt;
  if (t.size() > 1 && t.front() == '0') return std::nullopt;
  int64_t value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative && value == 0) return std::nullopt;
  return negative ? -value : value;
}

std::string AmountText(Amount amount, char separator) {
  const bool negative = amount < 0;
  // Adding 1 before negating keeps the lowest amount in range: -5 goes through 4 to 5, and -2^127
  // through 2^127 - 1 to 2^127.
  unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(amount + 1)) + 1 : static_cast<unsigned __int128>(amount);
  std::string digits;
  int count = 0;
  do {
    // Built lowest digit first: -1234 with ',' grows to "432,1-" and is then reversed to "-1,234".
    if (separator != 0 && count > 0 && count % 3 == 0) digits.push_back(separator);
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
    ++count;
  } while (magnitude != 0);
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::optional<double> Percent(Amount part, Amount whole) {
  if (whole == 0) return std::nullopt;
  return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace zr::collection
