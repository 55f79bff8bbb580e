/*
 * Checks the country settings in two ways: a table of format texts goes through CountryFromFormats
 * without touching the machine's locales, and CountryFromEnvironment runs under locale names set
 * in the environment. Both cover input that must fall back to the C values.
 */
#include "runtime/platform/locale.h"

#include <gtest/gtest.h>

#include <string>

namespace zr::platform {
namespace {

// The first four fields are the input, in the argument order of CountryFromFormats; the rest are
// the expected settings.
struct FormatCase {
  const char* date_format;
  const char* time_format;
  const char* decimal;
  const char* thousands;
  int code;
  char date_sep;
  char time_sep;
  char decimal_sep;
  char thousands_sep;
};

TEST(CountryFromFormats, ReadsTheLocaleFormats) {
  // Empty or unusable texts expect the C value for that field alone: "%d %b %Y" still gives
  // day-month-year, but its spaces are refused and "/" stays.
  const FormatCase cases[] = {
      // The C locale.
      {"%m/%d/%y", "%H:%M:%S", ".", "", kMonthDayYear, '/', ':', '.', ','},
      // Common European and ISO forms.
      {"%d.%m.%Y", "%T", ",", ".", kDayMonthYear, '.', ':', ',', '.'},
      {"%d/%m/%y", "%H:%M:%S", ".", ",", kDayMonthYear, '/', ':', '.', ','},
      {"%Y-%m-%d", "%H.%M.%S", ",", "\xC2\xA0", kYearMonthDay, '-', '.', ',', ' '},
      {"%F", "%R", ".", "'", kYearMonthDay, '-', ':', '.', '\''},
      {"%D", "%r", ".", ",", kMonthDayYear, '/', ':', '.', ','},
      {"%-d-%-m-%Y", "%k:%M", ",", "\xE2\x80\xAF", kDayMonthYear, '-', ':', ',', ' '},
      // Separators that are not one plain character keep the C values.
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x97\xB6%M", "\xD9\xAB", "\xD9\xAC",
       kYearMonthDay, '/', ':', '.', ','},
      {"%d %b %Y", "%Hh%M", ".", ",", kDayMonthYear, '/', 'h', '.', ','},
      // Nothing readable: the C settings.
      {"", "", "", "", kMonthDayYear, '/', ':', '.', ','},
      {"%a", "%p", "..", ",,", kMonthDayYear, '/', ':', '.', ','},
  };
  for (const FormatCase& c : cases) {
    // Names the formats in a failure message, since all rows share the same checks.
    SCOPED_TRACE(std::string(c.date_format) + " | " + c.time_format);
    const CountryInfo info = CountryFromFormats(c.date_format, c.time_format, c.decimal, c.thousands);
    EXPECT_EQ(info.date_format, c.code);
    EXPECT_EQ(info.date_separator, c.date_sep);
    EXPECT_EQ(info.time_separator, c.time_sep);
    EXPECT_EQ(info.decimal_separator, c.decimal_sep);
    EXPECT_EQ(info.thousands_separator, c.thousands_sep);
  }
}

TEST(CountryFromEnvironment, CLocaleGivesTheDefaults) {
  // LC_ALL outranks the other three variables; clearing them all first keeps the machine's own
  // settings out of the result.
  for (const char* var : {"LC_ALL", "LC_TIME", "LC_NUMERIC", "LANG"}) {
    ::unsetenv(var);
  }
  ::setenv("LC_ALL", "C", 1);
  const CountryInfo info = CountryFromEnvironment();
  EXPECT_EQ(info.date_format, kMonthDayYear);
  EXPECT_EQ(info.date_separator, '/');
  EXPECT_EQ(info.time_separator, ':');
  EXPECT_EQ(info.decimal_separator, '.');
  EXPECT_EQ(info.thousands_separator, ',');
  // A locale that does not exist gives the same defaults, not a failure.
  ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  // No locale object can be loaded under this name, so all four texts stay empty and the C values
  // remain.
  const CountryInfo fallback = CountryFromEnvironment();
  EXPECT_EQ(fallback.date_format, kMonthDayYear);
  EXPECT_EQ(fallback.decimal_separator, '.');
  ::unsetenv("LC_ALL");
}

}  // namespace
}  // namespace zr::platform
