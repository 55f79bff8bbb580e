/*
 * Turns the locale's strftime formats and numeric separators into a CountryInfo.
 * CountryFromEnvironment fetches the four texts and passes them to CountryFromFormats, which
 * starts from the C values and overwrites only what it can read. Date and time formats are first
 * split into pieces by SplitFormat; the order of the date parts comes from the positions of those
 * pieces, and the separators from the literals between them.
 */
#include "runtime/platform/locale.h"

#include <langinfo.h>
#include <locale.h>

#include <string>
#include <vector>

namespace zr::platform {
namespace {

// One piece of a strftime format: a conversion letter, or a literal text.
struct FormatPiece {
  char conversion = 0;  // 0 for a literal
  std::string literal;
};

// Splits a strftime format into conversions and literals; the composite
// conversions %D, %F, %T, %R and %r are expanded into their parts, and
// flags, widths and the E and O modifiers are skipped.
std::vector<FormatPiece> SplitFormat(std::string_view format) {
  std::vector<FormatPiece> pieces;
  auto add_literal = [&pieces](char c) {
    // Neighbouring plain characters join one piece, so two literals never stand side by side: "%d.
    // %m" gives d, ". " and m. SeparatorAfter relies on this when it looks exactly one piece
    // ahead.
    if (pieces.empty() || pieces.back().conversion != 0) pieces.push_back({});
    pieces.back().literal.push_back(c);
  };
  auto add_conversion = [&pieces](char c) { pieces.push_back({c, {}}); };
  auto add_expansion = [&](std::string_view text) {
    // The recursion goes one level deep, because the expansions contain no composite conversions.
    // Literals are added again character by character so that they merge with text already before
    // them.
    for (const FormatPiece& p : SplitFormat(text)) {
      if (p.conversion != 0) {
        add_conversion(p.conversion);
      } else {
        for (char c : p.literal) add_literal(c);
      }
    }
  };
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      add_literal(c);
      continue;
    }
    // Skipping these leaves the bare letter, so "%-d" counts as d.
    while (i < format.size() && std::string_view("-_0^#EO123456789").find(format[i]) !=
                                    std::string_view::npos) {
      ++i;
    }
    // A format that ends inside a conversion drops that unfinished part.
    if (i >= format.size()) break;
    const char letter = format[i++];
    switch (letter) {
      case 'D': add_expansion("%m/%d/%y"); break;
      case 'F': add_expansion("%Y-%m-%d"); break;
      case 'T': add_expansion("%H:%M:%S"); break;
      case 'R': add_expansion("%H:%M"); break;
      case 'r': add_expansion("%I:%M:%S %p"); break;
      case '%': add_literal('%'); break;
      case 'n': add_literal('\n'); break;
      case 't': add_literal('\t'); break;
      default: add_conversion(letter); break;
    }
  }
  return pieces;
}

// The literal between the first conversion of `first` and the conversion
// after it, when that literal is one plain printable character.
bool SeparatorAfter(const std::vector<FormatPiece>& pieces, std::string_view first, char* out) {
  // A separator needs three pieces in a row; writing the bound as i + 2 also keeps an empty list
  // from wrapping below zero.
  for (size_t i = 0; i + 2 < pieces.size(); ++i) {
    if (pieces[i].conversion == 0 || first.find(pieces[i].conversion) == std::string_view::npos) {
      continue;
    }
    const FormatPiece& lit = pieces[i + 1];
    // The first matching conversion decides alone: in "%d%m/%Y" no literal follows d, so the
    // result is false and the later "/" is not tried.
    if (lit.conversion != 0 || pieces[i + 2].conversion == 0) return false;
    if (lit.literal.size() != 1) return false;
    const unsigned char c = static_cast<unsigned char>(lit.literal[0]);
    // This shuts out spaces, control characters and the bytes of multi-byte UTF-8 characters.
    if (c < 0x21 || c > 0x7E) return false;
    *out = static_cast<char>(c);
    return true;
  }
  return false;
}

constexpr std::string_view kDayLetters = "de";
constexpr std::string_view kMonthLetters = "mbBh";
constexpr std::string_view kYearLetters = "yYCG";

void ReadDateFormat(std::string_view date_format, CountryInfo* info) {
  const std::vector<FormatPiece> pieces = SplitFormat(date_format);
  // Indexes into pieces, with -1 for a part not seen; the first occurrence of each part counts.
  int day = -1, month = -1, year = -1;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const char c = pieces[i].conversion;
    if (c == 0) continue;
    const int at = static_cast<int>(i);
    if (day < 0 && kDayLetters.find(c) != std::string_view::npos) day = at;
    if (month < 0 && kMonthLetters.find(c) != std::string_view::npos) month = at;
    if (year < 0 && kYearLetters.find(c) != std::string_view::npos) year = at;
  }
  // Without all three parts the order is unknown, so the separator keeps its C value too.
  if (day < 0 || month < 0 || year < 0) return;
  // "%d.%m.%Y" puts day at 0, month at 2 and year at 4, which gives day-month-year. When the year
  // is not first, only day against month decides.
  if (year < month && year < day) {
    info->date_format = kYearMonthDay;
  } else if (day < month) {
    info->date_format = kDayMonthYear;
  } else {
    info->date_format = kMonthDayYear;
  }
  char sep = 0;
  const std::string all_letters = std::string(kDayLetters) + std::string(kMonthLetters) +
                                  std::string(kYearLetters);
  // Letters outside the three sets are passed over, so "%a, %d.%m.%Y" gives "." and not the comma
  // after the weekday.
  if (SeparatorAfter(pieces, all_letters, &sep)) info->date_separator = sep;
}

void ReadTimeFormat(std::string_view time_format, CountryInfo* info) {
  char sep = 0;
  // The text after the hour decides: "%r" expands to "%I:%M:%S %p" and gives ":".
  if (SeparatorAfter(SplitFormat(time_format), "HIkl", &sep)) info->time_separator = sep;
}

// A separator that is one byte, or a no-break/thin space (read as a space).
bool OneCharacter(std::string_view text, char* out) {
  // Unlike in dates, a plain space is accepted here; empty text fails and leaves the C value.
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) >= 0x20 &&
      static_cast<unsigned char>(text[0]) < 0x7F) {
    *out = text[0];
    return true;
  }
  if (text == "\xC2\xA0" || text == "\xE2\x80\xAF" || text == "\xE2\x80\x89") {
    *out = ' ';
    return true;
  }
  return false;
}

// Loads one category of the environment's locale; null when it cannot be had.
locale_t LoadCategory(int mask) { return newlocale(mask, "", static_cast<locale_t>(0)); }

}  // namespace

CountryInfo CountryFromFormats(std::string_view date_format, std::string_view time_format,
                               std::string_view decimal_point, std::string_view thousands_sep) {
  CountryInfo info;
  ReadDateFormat(date_format, &info);
  ReadTimeFormat(time_format, &info);
  char c = 0;
  if (OneCharacter(decimal_point, &c)) info.decimal_separator = c;
  if (OneCharacter(thousands_sep, &c)) info.thousands_separator = c;
  return info;
}

CountryInfo CountryFromEnvironment() {
  std::string date_format, time_format, decimal_point, thousands_sep;
  // Time and numeric settings load separately, so one that fails leaves its own texts empty and
  // the other still counts.
  if (locale_t time_locale = LoadCategory(LC_TIME_MASK)) {
    // The returned text belongs to the locale object, so it is copied into a string before
    // freelocale.
    date_format = nl_langinfo_l(D_FMT, time_locale);
    time_format = nl_langinfo_l(T_FMT, time_locale);
    freelocale(time_locale);
  }
  if (locale_t numeric_locale = LoadCategory(LC_NUMERIC_MASK)) {
    decimal_point = nl_langinfo_l(RADIXCHAR, numeric_locale);
    thousands_sep = nl_langinfo_l(THOUSEP, numeric_locale);
    freelocale(numeric_locale);
  }
  return CountryFromFormats(date_format, time_format, decimal_point, thousands_sep);
}

}  // namespace zr::platform
