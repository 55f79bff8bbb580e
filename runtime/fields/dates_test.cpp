/*
 * Checks the date arithmetic and the country-dependent texts against a virtual clock, so that
 * today's date and the time are known values. The day-number scale is compared with the calendar
 * of std::chrono over its whole exact range, and the other date tests build on that scale. Small
 * helpers make the clock readings, country settings and compact dates. Most cases sit in tables
 * whose rows mark a boundary or a format code.
 */
#include "runtime/fields/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace zr::fields {
namespace {

using platform::CountryInfo;
using platform::LocalTime;
using platform::VirtualClock;

// The defaults give nine o'clock exactly, for tests in which only the date matters.
LocalTime At(int year, int month, int day, int hour = 9, int minute = 0, int second = 0,
             int hundredths = 0) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  return t;
}

// Sets only the format code and date separator; the other settings keep the defaults of
// CountryInfo.
CountryInfo Country(int code, char date_sep = '/') {
  CountryInfo c;
  c.date_format = code;
  c.date_separator = date_sep;
  return c;
}

// Builds the text without using Dates, so the expected field order does not come from the code
// under test. Codes other than 1 and 2 fall back to month-day-year, as in the constructor.
std::string Compact(int code, int year, int month, int day) {
  char buf[32];
  switch (code) {
    case 1: std::snprintf(buf, sizeof buf, "%02d%02d%04d", day, month, year); break;
    case 2: std::snprintf(buf, sizeof buf, "%04d%02d%02d", year, month, day); break;
    default: std::snprintf(buf, sizeof buf, "%02d%02d%04d", month, day, year); break;
  }
  return buf;
}

// Walks 72684 days for each of the three codes. Besides the round trip it checks that the numbers
// have no gap or repeat at the ends of months and years, where the cut fractions of the formulas
// could cause one.
TEST(DayNumber, ConsecutiveAndRoundTripsFrom1901To2099) {
  VirtualClock clock(At(1995, 6, 1));
  for (int code : {0, 1, 2}) {
    SCOPED_TRACE(code);
    const Dates dates(Country(code), clock);
    using namespace std::chrono;
    const sys_days first = year{1901} / January / 1;
    const sys_days last = year{2099} / December / 31;
    // Starts one below the first day's number, so the test for consecutive days also holds on the
    // first pass. The scale's absolute value is therefore checked only through the weekday.
    int32_t previous = dates.DayNumber(Compact(code, 1901, 1, 1)) - 1;
    for (sys_days day = first; day <= last; day += days{1}) {
      const year_month_day ymd{day};
      const int y = static_cast<int>(ymd.year());
      const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
      const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
      const std::string compact = Compact(code, y, m, d);
      const int32_t n = dates.DayNumber(compact);
      // An assertion that ends the test, since one wrong day would otherwise be followed by
      // failures for thousands more.
      ASSERT_EQ(n, previous + 1) << compact;
      previous = n;
      const CalendarDate back = DateOfDayNumber(n);
      ASSERT_EQ(back.year, y) << compact;
      ASSERT_EQ(back.month, m) << compact;
      ASSERT_EQ(back.day, d) << compact;
      // Weekday 1 is Sunday; the calendar counts Sunday as 0.
      ASSERT_EQ(Weekday(n), static_cast<int>(weekday{day}.c_encoding()) + 1) << compact;
    }
  }
}

// The full eight-digit date is the reference for its shortened and padded forms, so this test
// shows that the forms agree, not that the number itself is right.
TEST(DayNumber, ShortYearsSpacesAndDayZero) {
  VirtualClock clock(At(1995, 6, 1));
  const Dates mdy(Country(0), clock);
  const Dates ymd(Country(2), clock);
  EXPECT_EQ(mdy.century_prefix(), "19");
  const int32_t christmas = mdy.DayNumber("12251990");
  struct Case {
    const Dates* dates;
    const char* text;
    int32_t expected;
  } cases[] = {
      {&mdy, "122590", christmas},        // two-digit year gets the century prefix
      {&mdy, "122590    ", christmas},    // trailing spaces removed first
      {&mdy, "12251990  ", christmas},    // ten characters at most
      {&ymd, "901225", christmas},        // the year comes first under code 2
      {&mdy, "12001990", mdy.DayNumber("12011990")},  // day 0 counts as 1
      {&mdy, "12 11990", mdy.DayNumber("12011990")},  // a space reads as "0"
  };
  for (const Case& c : cases) EXPECT_EQ(c.dates->DayNumber(c.text), c.expected) << c.text;
}

// The expected texts include the padding. The dates lie around the end of February in a common and
// a leap year, and the last row has a day and month that would give 3 May if swapped.
TEST(DateInWords, Examples) {
  VirtualClock clock(At(1995, 6, 1));
  const Dates mdy(Country(0), clock);
  const Dates dmy(Country(1), clock);
  struct Case {
    const Dates* dates;
    const char* compact;
    const char* words;
  } cases[] = {
      {&mdy, "12251990", "Tuesday, December 25, 1990.   "},
      {&mdy, "03012000", "Wednesday, March  1, 2000.    "},
      {&mdy, "02281999", "Sunday, February 28, 1999.    "},
      {&mdy, "03011999", "Monday, March  1, 1999.       "},
      {&dmy, "05031991", "Tuesday, March  5, 1991.      "},
  };
  for (const Case& c : cases) {
    const std::string words = c.dates->DateInWords(c.compact);
    EXPECT_EQ(words, c.words) << c.compact;
    EXPECT_EQ(words.size(), 30u);
  }
  // Adding 1 is enough here because the pair runs from Sunday, 1, to Monday, 2; a pair starting on
  // a Saturday would wrap to 1.
  EXPECT_EQ(Weekday(mdy.DayNumber("03011999")), Weekday(mdy.DayNumber("02281999")) + 1);
  // Malformed input still gives 30 characters, never reads outside the names.
  for (const char* odd : {"", "00000000", "99999999", "ab"}) {
    // "00000000", for example, leads to month 0, whose name is empty, and the padding makes up the
    // length.
    EXPECT_EQ(mdy.DateInWords(odd).size(), 30u) << odd;
  }
}

// 5 March has different day and month figures, so exchanged positions would show. Each code also
// has its own separator, which proves that it comes from the settings.
TEST(Today, CompactDateAndFiguresPerFormatCode) {
  VirtualClock clock(At(1991, 3, 5));
  struct Case {
    int code;
    char sep;
    const char* today;
    const char* figures;
  } cases[] = {
      {0, '/', "03051991", "03/05/1991"},
      {1, '.', "05031991", "05.03.1991"},
      {2, '-', "19910305", "1991-03-05"},
  };
  for (const Case& c : cases) {
    const Dates dates(Country(c.code, c.sep), clock);
    EXPECT_EQ(dates.Today(), c.today);
    EXPECT_EQ(dates.DateInFigures(dates.Today()), c.figures);
    EXPECT_EQ(dates.century_prefix(), "19");
  }
  const Dates mdy(Country(0), clock);
  EXPECT_EQ(mdy.DateInFigures("12251990"), "12/25/1990");
  // An unknown code keeps the month-day-year positions.
  const Dates odd(Country(7), clock);
  EXPECT_EQ(odd.month_position(), 1);
  EXPECT_EQ(odd.day_position(), 3);
  EXPECT_EQ(odd.year_position(), 5);
}

// The rows cover both sides of the am and pm change: hour 0 stays 0, 12 is pm without subtraction,
// and 13 and 23 lose 12.
TEST(ClockText, ThreeFormats) {
  struct Case {
    int hour, minute, second;
    const char* f0;
    const char* f1;
    const char* f2;
  } cases[] = {
      {0, 30, 0, " 0:30:00", " 0:30 am", " 0:30:00 am"},
      {9, 5, 7, " 9:05:07", " 9:05 am", " 9:05:07 am"},
      {12, 0, 0, "12:00:00", "12:00 pm", "12:00:00 pm"},
      {13, 5, 7, "13:05:07", " 1:05 pm", " 1:05:07 pm"},
      {23, 59, 0, "23:59:00", "11:59 pm", "11:59:00 pm"},
  };
  for (const Case& c : cases) {
    // The 42 hundredths must not appear in any of the formats.
    VirtualClock clock(At(2000, 1, 1, c.hour, c.minute, c.second, 42));
    const Dates dates(Country(0), clock);
    EXPECT_EQ(dates.ClockText(0), c.f0);
    EXPECT_EQ(dates.ClockText(1), c.f1);
    EXPECT_EQ(dates.ClockText(2), c.f2);
  }
}

// The time separator is a point and the decimal separator a comma, so each expected text shows
// which of the two was used.
TEST(TimeTexts, NowSeparatorsAndSeconds) {
  VirtualClock clock(At(2000, 1, 1, 13, 5, 7, 9));
  CountryInfo country = Country(1, '.');
  country.time_separator = '.';
  country.decimal_separator = ',';
  const Dates dates(country, clock);
  EXPECT_EQ(dates.TimeNow(), "13050709");
  EXPECT_EQ(dates.TimeWithSeparators(dates.TimeNow()), "13.05.07,09");
  // Six characters carry no hundredths, so no decimal separator is added.
  EXPECT_EQ(dates.TimeWithSeparators("130507"), "13.05.07");
  // 0.09 has no exact binary form, so the comparison allows for rounding: the value is about
  // 47107.09.
  EXPECT_DOUBLE_EQ(dates.SecondsSinceMidnight(), 13 * 3600 + 5 * 60 + 7 + 0.09);
  EXPECT_EQ(dates.numeric_characters(), " -0123456789,");
  EXPECT_TRUE(dates.IsNumericCharacter(','));
  // The accepted separator follows the country: with a decimal comma, the point is not numeric.
  EXPECT_FALSE(dates.IsNumericCharacter('.'));
}

// 1900 and 2100 are divisible by 100 but not by 400, while 2000 is divisible by both.
TEST(Calendar, LeapYearsAndNames) {
  struct Case {
    int year;
    bool leap;
  } cases[] = {{1900, false}, {1996, true}, {1999, false}, {2000, true}, {2100, false}};
  for (const Case& c : cases) EXPECT_EQ(LeapYear(c.year), c.leap) << c.year;
  EXPECT_EQ(NameTableEntry(1), "January  ");
  EXPECT_EQ(NameTableEntry(9), "September");
  EXPECT_EQ(NameTableEntry(13), "Sunday   ");
  EXPECT_EQ(NameTableEntry(19), "Saturday ");
  // 0 and 20 lie just outside the table at either end and give an empty name.
  EXPECT_EQ(NameTableEntry(0), "");
  EXPECT_EQ(NameTableEntry(20), "");
  // Weekday 4 is entry 12 + 4 = 16, after the twelve months.
  EXPECT_EQ(WeekdayName(4), "Wednesday");
}

}  // namespace
}  // namespace zr::fields
