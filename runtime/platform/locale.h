// The country settings: how the user's country writes dates, times and
// numbers.
//
// The settings come from the POSIX locale of the environment (LANG, LC_ALL,
// LC_TIME, LC_NUMERIC): the order of day, month and year and the date
// separator from the locale's date format, the time separator from its time
// format, and the decimal and thousands separators from its numeric
// conventions. The C (POSIX) locale, and any locale that cannot be loaded or
// whose separators are not single characters, give month-day-year with "/",
// ":", "." and ",".
//
// Tests build a CountryInfo directly, or from format texts through
// CountryFromFormats, so that no test depends on the machine's locales.
#pragma once

#include <string_view>

namespace zr::platform {

// Order of the parts of a date.
inline constexpr int kMonthDayYear = 0;
inline constexpr int kDayMonthYear = 1;
inline constexpr int kYearMonthDay = 2;

struct CountryInfo {
  int date_format = kMonthDayYear;  // kMonthDayYear, kDayMonthYear or kYearMonthDay
  char thousands_separator = ',';
  char decimal_separator = '.';
  char date_separator = '/';
  char time_separator = ':';
};

// Builds the settings from a locale's strftime date format (as nl_langinfo
// D_FMT gives it, e.g. "%d.%m.%Y"), time format (T_FMT, e.g. "%H:%M:%S" or
// "%r") and numeric separators (RADIXCHAR, THOUSEP). Anything that cannot be
// read, or a separator that is not one plain character, keeps the C value;
// a no-break space (U+00A0, U+202F, U+2009) as thousands separator reads as a
// space.
CountryInfo CountryFromFormats(std::string_view date_format, std::string_view time_format,
                               std::string_view decimal_point, std::string_view thousands_sep);

// The settings of the environment's locale. Reads the locale through its own
// locale object, so the process's C locale (used for number printing
// elsewhere) is left as it is.
CountryInfo CountryFromEnvironment();

}  // namespace zr::platform
