/*
 * Converts between the clock, compact date texts, day numbers and display texts. Day numbers are
 * the hub: DayNumber repairs and splits a text and hands the parts to DayNumberOfDate, while
 * DateInWords goes on from there through DateOfDayNumber and Weekday. The constructor fixes the
 * field positions from the country's format code, and the methods that build or split compact
 * dates rely on them. The two day-number formulas are inverses built on the same constants, so a
 * change to one needs the matching change in the other.
 */
#include "runtime/fields/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zr::fields {
namespace {

constexpr std::string_view kNames[kNameCount] = {
    "January  ", "February ", "March    ", "April    ", "May      ", "June     ", "July     ",
    "August   ", "September", "October  ", "November ", "December ", "Sunday   ", "Monday   ",
    "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday ",
};

// Int of the day-number formulas: the fraction cut off.
int64_t CutFraction(double v) { return static_cast<int64_t>(std::trunc(v)); }

// Int(365.25 x year - 395.25): the days before the year on the day scale.
int64_t YearBase(int64_t year) { return CutFraction(365.25 * static_cast<double>(year) - 395.25); }

// Always gives exactly two characters, which the fixed positions in compact texts depend on: 107
// gives "07" and a negative remainder gives "00".
std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v % 100 < 0 ? 0 : v % 100);
  return buf;
}

// v right-aligned in two characters, a space in place of a leading zero.
std::string TwoWide(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", v);
  return buf;
}

// The characters of `text` from position `from` (1-based), `count` of them,
// as far as the text reaches.
std::string_view Part(std::string_view text, int from, int count) {
  // For from = 0 this wraps to a huge value, but the test on from rejects it before it is used.
  const size_t at = static_cast<size_t>(from - 1);
  if (from < 1 || at >= text.size()) return {};
  return text.substr(at, static_cast<size_t>(count));
}

// The decimal value of a run of digits; 0 for an empty run or one holding
// anything else.
int DigitsValue(std::string_view digits) {
  int v = 0;
  if (digits.empty()) return 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string TrimRight(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.substr(0, n));
}

}  // namespace

std::string_view NameTableEntry(int i) {
  if (i < 1 || i > kNameCount) return {};
  return kNames[i - 1];
}

std::string_view MonthName(int month) {
  return month >= 1 && month <= 12 ? NameTableEntry(month) : std::string_view();
}

std::string_view WeekdayName(int weekday) {
  return weekday >= 1 && weekday <= 7 ? NameTableEntry(12 + weekday) : std::string_view();
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Weekday(int32_t day_number) {
  // Widened first, so that subtracting 1 cannot overflow at the lowest day number. For 25 December
  // 1990, 726841, the remainder is 2 and the result 3, Tuesday.
  int64_t r = (static_cast<int64_t>(day_number) - 1) % 7;
  if (r < 0) r += 7;
  return static_cast<int>(r) + 1;
}

CalendarDate DateOfDayNumber(int32_t day_number) {
  const double n = static_cast<double>(day_number);
  CalendarDate d;
  int64_t year = CutFraction(n / 365.26) + 1;
  // The estimate falls one year short in the first days of some years (the
  // scale counts 1900 as 366 days long, so 1 to 18 January 1901 would come
  // back one day late): take the next year when the day lies past the
  // estimated year's 31 December.
  if (day_number > DayNumberOfDate(31, 12, static_cast<int>(year))) ++year;
  // The day within the year, but starting at 31 for 1 January, because the month term of
  // DayNumberOfDate is already 30 for month 1.
  int64_t r = static_cast<int64_t>(day_number) - YearBase(year);
  const int64_t k = LeapYear(static_cast<int>(year)) ? 1 : 2;
  // Undoes the shortening of February, so that the 30.57 steps fit again from March on. In 1999,
  // 28 February has r = 89 and stays; 1 March has 90, becomes 92, and gives month 3 and day 92 -
  // 91 = 1.
  if (r > 91 - k) r += k;
  int64_t month = CutFraction(static_cast<double>(r) / 30.57);
  const int64_t day = r - CutFraction(30.57 * static_cast<double>(month));
  // A remainder of 398 or more divides to month 13, which is read as January of the next year.
  if (month > 12) {
    month = 1;
    ++year;
  }
  d.day = static_cast<int>(day);
  d.month = static_cast<int>(month);
  d.year = static_cast<int>(year);
  return d;
}

int32_t DayNumberOfDate(int day, int month, int year) {
  // The cut multiples of 30.57 run 30, 61, 91, 122 and so on, which yields the right month lengths
  // except for a February of 30 days.
  int64_t n = YearBase(year) + CutFraction(30.57 * month) + day;
  // Takes back February's surplus, one day in leap years and two in others. 25 December 1990 is
  // 726452 + 366 + 25 - 2 = 726841.
  if (month > 2) {
    --n;
    if (!LeapYear(year)) --n;
  }
  return static_cast<int32_t>(n);
}

Dates::Dates(const platform::CountryInfo& country, const platform::Clock& clock)
    : country_(country), clock_(clock) {
  switch (country_.date_format) {
    case platform::kMonthDayYear:
      month_at_ = 1, day_at_ = 3, year_at_ = 5;
      break;
    case platform::kDayMonthYear:
      month_at_ = 3, day_at_ = 1, year_at_ = 5;
      break;
    case platform::kYearMonthDay:
      month_at_ = 5, day_at_ = 7, year_at_ = 1;
      break;
    default:
      break;
  }
  numeric_ = " -0123456789";
  numeric_.push_back(country_.decimal_separator);
  // Must come after the switch, since Today places the year by the positions set there. The prefix
  // is not renewed later, even if the clock passes into another century.
  century_ = std::string(Part(Today(), year_at_, 2));
}

bool Dates::IsNumericCharacter(char c) const {
  return numeric_.find(c) != std::string::npos;
}

std::string Dates::Today() const {
  const platform::LocalTime now = clock_.Now();
  // Each replacement has the length of the piece it overwrites, so the three can be done in any
  // order without shifting the others.
  std::string text(8, '0');
  char year[16];
  std::snprintf(year, sizeof year, "%04d", now.year % 10000);
  text.replace(static_cast<size_t>(day_at_ - 1), 2, TwoDigits(now.day));
  text.replace(static_cast<size_t>(month_at_ - 1), 2, TwoDigits(now.month));
  text.replace(static_cast<size_t>(year_at_ - 1), 4, year);
  return text;
}

std::string Dates::DateInFigures(std::string_view compact) const {
  const char sep = country_.date_separator;
  std::string out;
  if (year_at_ == 5) {
    // A short text leaves its missing parts empty but keeps both separators: "1225" gives
    // "12/25/".
    out.append(Part(compact, 1, 2)).push_back(sep);
    out.append(Part(compact, 3, 2)).push_back(sep);
    out.append(Part(compact, 5, 4));
  } else {
    out.append(Part(compact, 1, 4)).push_back(sep);
    out.append(Part(compact, 5, 2)).push_back(sep);
    out.append(Part(compact, 7, 2));
  }
  return out;
}

std::string Dates::DateInWords(std::string_view compact) const {
  // Going through the day number turns an impossible date into a real one: 31 February 1999 comes
  // out as March 3.
  const int32_t n = DayNumber(compact);
  const CalendarDate d = DateOfDayNumber(n);
  char year[16];
  std::snprintf(year, sizeof year, "%04d", d.year);
  std::string out = TrimRight(WeekdayName(Weekday(n)));
  out += ", ";
  out += TrimRight(MonthName(d.month));
  out += " ";
  out += TwoWide(d.day);
  out += ", ";
  out += year;
  out += ".";
  // The longest names fill this exactly, as in "Wednesday, September 30, 1990."; shorter texts are
  // padded.
  out.resize(30, ' ');
  return out;
}

std::string Dates::TimeNow() const {
  // One reading supplies all the parts, so they cannot come from either side of a second's change.
  const platform::LocalTime now = clock_.Now();
  return TwoDigits(now.hour) + TwoDigits(now.minute) + TwoDigits(now.second) +
         TwoDigits(now.hundredths);
}

std::string Dates::TimeWithSeparators(std::string_view time) const {
  const char sep = country_.time_separator;
  std::string out;
  out.append(Part(time, 1, 2)).push_back(sep);
  out.append(Part(time, 3, 2)).push_back(sep);
  out.append(Part(time, 5, 2));
  if (time.size() > 6) {
    out.push_back(country_.decimal_separator);
    out.append(Part(time, 7, 2));
  }
  return out;
}

std::string Dates::ClockText(int format) const {
  // The view into the temporary string is valid only until the end of this statement; the result
  // is a string of its own.
  std::string text = TimeWithSeparators(std::string_view(TimeNow()).substr(0, 6));
  const int hour = DigitsValue(Part(text, 1, 2));
  text.replace(0, 2, TwoWide(hour));
  if (format == 1) text.resize(5);
  if (format == 1 || format == 2) {
    // Noon is pm but keeps its 12, and 13 becomes " 1". Midnight stays " 0" with am.
    if (hour > 11) {
      text += " pm";
      if (hour > 12) text.replace(0, 2, TwoWide(hour - 12));
    } else {
      text += " am";
    }
  }
  // Format 2 needs 11 characters; the other formats are held to 8.
  if (format != 2 && text.size() > 8) text.resize(8);
  return text;
}

double Dates::SecondsSinceMidnight() const {
  const platform::LocalTime now = clock_.Now();
  return now.hour * 3600.0 + now.minute * 60.0 + now.second + now.hundredths / 100.0;
}

int32_t Dates::DayNumber(std::string_view compact) const {
  // Trailing spaces must go before the length test and before spaces become zeros; otherwise
  // "122590    " would turn into "1225900000" and read as the year 9000.
  std::string text(compact.substr(0, 10));
  while (text.size() > 6 && text.back() == ' ') text.pop_back();
  if (text.size() <= 6) {
    // Under code 0 "122590" becomes "12251990"; under code 2 the prefix goes in front. The minimum
    // keeps the insertion inside a text that ends before the year position.
    const size_t at = std::min(static_cast<size_t>(year_at_ - 1), text.size());
    text.insert(at, century_);
  }
  for (char& c : text) {
    if (c == ' ') c = '0';
  }
  int day = DigitsValue(Part(text, day_at_, 2));
  const int month = DigitsValue(Part(text, month_at_, 2));
  const int year = DigitsValue(Part(text, year_at_, 4));
  if (day == 0) day = 1;
  return DayNumberOfDate(day, month, year);
}

}  // namespace zr::fields
