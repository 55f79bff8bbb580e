/*
 * Supplies the time from the POSIX clocks or from a simulated clock whose date is its start plus
 * the milliseconds elapsed. Both kinds pass their broken-down time through FromTm, so the fields
 * have the same ranges. MakeClockFromEnvironment picks the kind and lets ParseLocalTime read the
 * start of a virtual one.
 */
#include "runtime/platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zr::platform {
namespace {

LocalTime FromTm(const std::tm& tm, int hundredths) {
  LocalTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.hundredths = hundredths;
  t.weekday = tm.tm_wday;
  return t;
}

}  // namespace

LocalTime SystemClock::Now() const {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  // A hundredth is 10,000,000 ns, so the largest fraction, 999,999,999 ns, gives 99.
  return FromTm(tm, static_cast<int>(ts.tv_nsec / 10000000));
}

int64_t SystemClock::MonotonicMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SystemClock::SleepMs(int64_t ms) {
  if (ms <= 0) return;
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  // An interrupted nanosleep writes the time left back into the request, so the loop waits only
  // for the rest; another error ends the wait.
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

VirtualClock::VirtualClock(const LocalTime& start) {
  std::tm tm{};
  tm.tm_year = start.year - 1900;
  tm.tm_mon = start.month - 1;
  tm.tm_mday = start.day;
  tm.tm_hour = start.hour;
  tm.tm_min = start.minute;
  tm.tm_sec = start.second;
  // The virtual clock keeps its own zone-free count: timegm and gmtime_r
  // convert without any daylight-saving jumps.
  start_seconds_ = static_cast<int64_t>(timegm(&tm));
  start_ms_ = start.hundredths * 10;
}

LocalTime VirtualClock::Now() const {
  const int64_t total_ms = start_ms_ + elapsed_ms_;
  // Start fraction and elapsed time are added before splitting, so that they carry: 800 ms + 300
  // ms = 1100 ms gives one more second and 10 hundredths.
  const time_t secs = static_cast<time_t>(start_seconds_ + total_ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return FromTm(tm, static_cast<int>((total_ms % 1000) / 10));
}

bool ParseLocalTime(const std::string& text, LocalTime* out) {
  LocalTime t;
  t.hour = t.minute = t.second = 0;
  int n = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &n) != 3) return false;
  // Text left after the date must be a complete time with nothing behind it; "2000-01-01x" stops
  // at 10 of 11 characters and fails here.
  if (static_cast<size_t>(n) != text.size()) {
    int m = 0;
    if (std::sscanf(text.c_str() + n, "T%2d:%2d:%2d%n", &t.hour, &t.minute, &t.second, &m) != 3 ||
        static_cast<size_t>(n + m) != text.size()) {
      return false;
    }
  }
  if (t.year < 1900 || t.year > 2999 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
      t.hour > 23 || t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 || t.second < 0) {
    return false;
  }
  // Normalise through the calendar to get the weekday (and reject 31 April).
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = 12;
  const time_t s = timegm(&tm);
  std::tm back{};
  gmtime_r(&s, &back);
  // timegm turns 2001-02-29 into 1 March, so the day comes back as 1 instead of 29.
  if (back.tm_mday != t.day) return false;
  t.weekday = back.tm_wday;
  *out = t;
  return true;
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
  const char* kind = std::getenv("ZR_CLOCK");
  if (kind != nullptr && std::string(kind) == "virtual") {
    LocalTime start;
    start.year = 2000;
    start.month = 1;
    start.day = 1;
    start.hour = 9;
    start.weekday = 6;
    const char* date = std::getenv("ZR_DATE");
    // The result can be ignored: the parser writes to its output only on success, so a malformed
    // date leaves the default start.
    if (date != nullptr) ParseLocalTime(date, &start);
    return std::make_unique<VirtualClock>(start);
  }
  return std::make_unique<SystemClock>();
}

}  // namespace zr::platform
