/*
 * Table-driven checks of the number conversions in both directions. The reading tables mix valid
 * texts with near misses that must give 0, and the writing table concentrates on rounding,
 * carries, signs and width.
 */
#include "runtime/screen/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zr::screen {
namespace {

TEST(TextRoutines, StrToIntToleratesBlanksAndNeverFails) {
  struct Case {
    const char* in;
    int32_t out;
  };
  // "- 3" is valid because blanks go before the sign is looked at. The rows around 2147483647 sit
  // on both sides of the 32-bit limits, and the 20-digit text would overflow a plain 64-bit sum.
  const Case cases[] = {
      {" 1 2 ", 12},         {"12a", 0},           {"", 0},
      {"   ", 0},            {"-45", -45},         {"+7", 7},
      {"- 3", -3},           {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},     {"99999999999999999999", 0},
      {"1.5", 0},            {"-", 0},             {"+", 0},
      {"--1", 0},            {"0x10", 0},          {"007", 7},
  };
  // The quotes in the message make blank and empty inputs visible.
  for (const Case& c : cases) EXPECT_EQ(StrToInt(c.in), c.out) << '"' << c.in << '"';
}

TEST(TextRoutines, StrToRealReadsTheDecimalSeparator) {
  struct Case {
    const char* in;
    char separator;
    double out;
  };
  // "inf" and "nan" must read as 0 although the standard parser knows them. "1,234.5" fails since
  // a thousands separator is not skipped.
  const Case cases[] = {
      {"3,5", ',', 3.5},     {" 3 . 5 ", '.', 3.5}, {"3.5", ',', 3.5},   {"3,5", '.', 0.0},
      {"-2.25", '.', -2.25}, {"+4", '.', 4.0},      {".5", '.', 0.5},    {"5.", '.', 5.0},
      {"1E3", '.', 1000.0},  {"2.5e-1", '.', 0.25}, {"", '.', 0.0},      {"  ", ',', 0.0},
      {"1.2.3", '.', 0.0},   {"12x", '.', 0.0},     {"e5", '.', 0.0},    {"1e", '.', 0.0},
      {".", '.', 0.0},       {"1e999", '.', 0.0},   {"inf", '.', 0.0},   {"nan", '.', 0.0},
      {"1,234.5", '.', 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(StrToReal(c.in, c.separator), c.out) << '"' << c.in << "\" with " << c.separator;
  }
}

TEST(TextRoutines, IntAndRealToText) {
  EXPECT_EQ(IntToStr(42, 5), "   42");
  EXPECT_EQ(IntToStr(-42, 2), "-42");
  // Width is a minimum: a longer text is not cut.
  EXPECT_EQ(IntToStr(INT32_MIN, 0), "-2147483648");

  struct Case {
    double v;
    int width;
    int decimals;
    char separator;
    const char* out;
  };
  // 999.96 to one decimal carries through every digit and outgrows its width of 6 only if it
  // gained more; "1000.0" fits exactly. 5e-7 to six decimals drops a 5 and so rounds up to
  // 0.000001.
  const Case cases[] = {
      {3.5, 6, 2, ',', "  3,50"},
      {3.5, 6, 2, '.', "  3.50"},
      {-1.005, 0, 1, '.', "-1.0"},
      {2.5, 1, 0, '.', "3"},  // halves away from zero
      {-2.5, 0, 0, '.', "-3"},
      {2.675, 0, 2, '.', "2.68"},  // rounded as written, not as stored
      {0.125, 0, 2, ',', "0,13"},
      {9.995, 0, 2, '.', "10.00"},
      {999.96, 6, 1, '.', "1000.0"},
      {1234.5678, 10, 3, '.', "  1234.568"},
      {-0.001, 5, 2, '.', " 0.00"},
      {0.0, 0, 0, '.', "0"},
      {7, 3, -2, '.', "  7"},
      {1e20, 0, 1, '.', "100000000000000000000.0"},
      {1e-7, 0, 3, '.', "0.000"},
      {5e-7, 0, 6, '.', "0.000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToStr(c.v, c.width, c.decimals, c.separator), c.out) << c.v;
  }
  // Held to 30 decimals.
  EXPECT_EQ(RealToStr(0.1, 0, 99, '.'), "0.1" + std::string(29, '0'));
  // Special values are padded like numbers, but get no decimals.
  EXPECT_EQ(RealToStr(std::numeric_limits<double>::infinity(), 5, 2, '.'), "  INF");
  EXPECT_EQ(RealToStr(-std::numeric_limits<double>::infinity(), 0, 2, '.'), "-INF");
  EXPECT_EQ(RealToStr(std::numeric_limits<double>::quiet_NaN(), 0, 2, '.'), "NAN");
}

}  // namespace
}  // namespace zr::screen
