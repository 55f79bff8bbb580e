// Dates, times and numbers in the country's form.
//
// Dates are handled as compact dates: 8 digits without separators, day and
// month two digits each and the year four, in the order of the country's date
// format code:
//
//   code 0  MMDDYYYY   month at 1, day at 3, year at 5
//   code 1  DDMMYYYY   day at 1, month at 3, year at 5
//   code 2  YYYYMMDD   year at 1, month at 5, day at 7
//
// (positions count from 1). A day number counts days on a fixed scale so that
// consecutive days differ by 1 (exact for 1 January 1901 to 31 December 2099);
// its weekday runs from 1 (Sunday) to 7 (Saturday).
//
// Dates is the program-wide date state: the country settings, the positions
// of the compact date, the numeric characters and the century prefix. It is
// started once with the country settings and the program's clock; tests build
// one with the settings and a virtual clock of their choice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform/clock.h"
#include "runtime/platform/locale.h"

namespace zr::fields {

// A calendar date.
struct CalendarDate {
  int day = 1;
  int month = 1;
  int year = 1900;
};

// The 19 names of 9 characters, padded with spaces: months 1..12 are
// entries 1..12, weekdays 1 (Sunday) to 7 (Saturday) are entries 13..19.
inline constexpr int kNameCount = 19;
inline constexpr int kNameWidth = 9;
// Entry i (1..19); empty for any other i.
std::string_view NameTableEntry(int i);
// The month name (1..12) or weekday name (1..7), padded to 9; empty when out
// of range.
std::string_view MonthName(int month);
std::string_view WeekdayName(int weekday);

// Year divisible by 4 and not by 100, or divisible by 400.
bool LeapYear(int year);
// ((n - 1) mod 7) + 1, 1 for Sunday.
int Weekday(int32_t day_number);
// The day number of a calendar date.
int32_t DayNumberOfDate(int day, int month, int year);
// The calendar date of a day number.
CalendarDate DateOfDayNumber(int32_t day_number);

class Dates {
 public:
  // Takes the format code and the separators from `country` (a code other
  // than 0, 1, 2 keeps the month-day-year positions), builds the numeric
  // characters and takes the century prefix from today's date.
  Dates(const platform::CountryInfo& country, const platform::Clock& clock);

  const platform::CountryInfo& country() const { return country_; }
  char decimal_separator() const { return country_.decimal_separator; }
  char thousands_separator() const { return country_.thousands_separator; }

  // Positions (from 1) of the month, day and year in a compact date.
  int month_position() const { return month_at_; }
  int day_position() const { return day_at_; }
  int year_position() const { return year_at_; }

  // The space, the minus sign, the digits and the decimal separator.
  const std::string& numeric_characters() const { return numeric_; }
  bool IsNumericCharacter(char c) const;

  // The first two digits of the year at start-up.
  const std::string& century_prefix() const { return century_; }

  // Today as a compact date (8 digits).
  std::string Today() const;
  // The compact date with the date separator: "12/25/1990" (codes 0 and 1:
  // 2, 2, 4 characters; code 2: 4, 2, 2). At most 14 characters.
  std::string DateInFigures(std::string_view compact) const;
  // "Tuesday, December 25, 1990." padded with spaces to exactly 30
  // characters; day, month and year are those of the compact date's day
  // number.
  std::string DateInWords(std::string_view compact) const;
  // The time of day as HHMMSSCC (hours, minutes, seconds, hundredths).
  std::string TimeNow() const;
  // "HH:MM:SS" from a time text, with the decimal separator and the
  // hundredths appended when the text is longer than 6 characters.
  std::string TimeWithSeparators(std::string_view time) const;
  // The clock display: format 0 " 9:05:07" (24 hours), 1 " 9:05 am",
  // 2 " 9:05:07 am"; the hour has a leading space instead of a zero.
  std::string ClockText(int format) const;
  // Seconds since midnight, hundredths included.
  double SecondsSinceMidnight() const;
  // The day number of a compact date of up to 10 characters; a date of 6
  // characters or fewer (after removing trailing spaces) gets the century
  // prefix at the year position; spaces read as "0" and day 0 as 1.
  int32_t DayNumber(std::string_view compact) const;

 private:
  platform::CountryInfo country_;
  const platform::Clock& clock_;
  int month_at_ = 1;
  int day_at_ = 3;
  int year_at_ = 5;
  std::string numeric_;
  std::string century_;
};

}  // namespace zr::fields
