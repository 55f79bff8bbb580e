// The one clock every wait and every date goes through.
//
// Programs take dates, times of day and pauses only from a Clock. The system
// clock reads the local time; the virtual clock starts at a chosen moment and
// moves only when told to (or when something sleeps on it), so that tests of
// timed behaviour never wait in real time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace zr::platform {

// A local calendar date and time of day.
struct LocalTime {
  int year = 1980;
  int month = 1;       // 1..12
  int day = 1;         // 1..31
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int hundredths = 0;  // 0..99
  int weekday = 2;     // 0 = Sunday .. 6 = Saturday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Current local date and time of day.
  virtual LocalTime Now() const = 0;
  // Milliseconds since an arbitrary start; never goes backwards.
  virtual int64_t MonotonicMs() const = 0;
  // Waits ms milliseconds (a virtual clock advances by ms at once).
  virtual void SleepMs(int64_t ms) = 0;
};

// The machine's clock: clock_gettime and localtime_r.
class SystemClock final : public Clock {
 public:
  LocalTime Now() const override;
  int64_t MonotonicMs() const override;
  void SleepMs(int64_t ms) override;
};

// A clock for tests and scripted runs: starts at a given local time and
// advances only through Advance() and SleepMs().
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(const LocalTime& start);
  LocalTime Now() const override;
  int64_t MonotonicMs() const override { return elapsed_ms_; }
  void SleepMs(int64_t ms) override { Advance(ms); }
  void Advance(int64_t ms) {
    if (ms > 0) elapsed_ms_ += ms;
  }

 private:
  int64_t start_seconds_;  // start as seconds since 1970 in a zone-free count
  int start_ms_;
  int64_t elapsed_ms_ = 0;
};

// Parses "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS"; false when malformed.
bool ParseLocalTime(const std::string& text, LocalTime* out);

// The clock chosen by the environment: ZR_CLOCK=virtual gives a virtual
// clock starting at ZR_DATE (as ParseLocalTime reads it; 2000-01-01T09:00:00
// when unset or malformed); anything else the system clock.
std::unique_ptr<Clock> MakeClockFromEnvironment();

}  // namespace zr::platform
