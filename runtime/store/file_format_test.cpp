#include "runtime/store/file_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zr::store {
namespace {

std::string Prefixed(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Keys order byte by byte as unsigned characters, a prefix first, whatever
// their lengths and wherever they first differ (within or past the first
// eight characters).
TEST(CompareKeysTest, OrdersAsUnsignedBytesWithPrefixesFirst) {
  struct Case {
    std::string a, b;
    int want;
  } cases[] = {
      {"", "", 0},
      {"", "A", -1},
      {"AB", "ABC", -1},
      {"ABCDEFGH", "ABCDEFGH", 0},
      {"ABCDEFGH", "ABCDEFGHI", -1},
      {"ABCDEFGHIJ", "ABCDEFGHIK", -1},
      {"ABCDEFGX", "ABCDEFGHZZZZ", 1},
      {"aBCDEFGHIJ", "ZBCDEFGHIJ", 1},
      {"\x80" "BCDEFGHIJ", "\x7f" "BCDEFGHIJ", 1},
      {"ABCDEFG\xff", "ABCDEFG\x01", 1},
  };
  for (const Case& c : cases) {
    const std::string a = Prefixed(c.a);
    const std::string b = Prefixed(c.b);
    const auto* pa = reinterpret_cast<const uint8_t*>(a.data());
    const auto* pb = reinterpret_cast<const uint8_t*>(b.data());
    EXPECT_EQ(Sign(CompareKeys(pa, pb)), c.want) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareKeys(pb, pa)), -c.want) << c.b << " / " << c.a;
  }
  // Random keys from a few characters (so that long common prefixes occur)
  // against the standard library's order of unsigned characters.
  std::mt19937 rng(5);
  const char alphabet[] = {'A', 'B', '\x80', '\xfe'};
  for (int i = 0; i < 20000; ++i) {
    std::string a, b;
    const size_t la = rng() % 42;
    const size_t lb = rng() % 42;
    for (size_t j = 0; j < la; ++j) a += alphabet[rng() % 4];
    for (size_t j = 0; j < lb; ++j) b += j < la && rng() % 8 != 0 ? a[j] : alphabet[rng() % 4];
    const std::string pa = Prefixed(a);
    const std::string pb = Prefixed(b);
    ASSERT_EQ(Sign(CompareKeys(reinterpret_cast<const uint8_t*>(pa.data()),
                               reinterpret_cast<const uint8_t*>(pb.data()))),
              Sign(a.compare(b)))
        << i;
  }
}

}  // namespace
}  // namespace zr::store
