/*
 * Checks that virtual time carries across a year's end and that the date parser refuses bad forms
 * and impossible dates.
 */
#include "runtime/platform/clock.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

TEST(VirtualClock, AdvancesOnlyWhenTold) {
  LocalTime start;
  ASSERT_TRUE(ParseLocalTime("1999-12-31T23:59:59", &start));
  VirtualClock clock(start);
  EXPECT_EQ(clock.Now().year, 1999);
  // From 23:59:59, 1500 ms lead half a second into the new year, hence second 0 and 50 hundredths.
  clock.SleepMs(1500);
  const LocalTime t = clock.Now();
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 50);
  EXPECT_EQ(t.weekday, 6);  // Saturday
  EXPECT_EQ(clock.MonotonicMs(), 1500);
}

TEST(ParseLocalTime, RejectsMalformed) {
  LocalTime t;
  for (const char* bad : {"", "2000-13-01", "2001-02-29", "2000-01-01T24:00:00", "2000-01-01x",
                          "2000-1-1T1:2"}) {
    EXPECT_FALSE(ParseLocalTime(bad, &t)) << bad;
  }
  // 2000 is a leap year, unlike 2001 in the list above.
  EXPECT_TRUE(ParseLocalTime("2000-02-29", &t));
  EXPECT_EQ(t.weekday, 2);  // Tuesday
}

}  // namespace
}  // namespace zr::platform
