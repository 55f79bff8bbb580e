/*
 * Feeds the same pairs of key and number to a sorter at several run sizes and compares what it
 * drains with a std::sort of them. Each round adds every pair, looks at the size and the scratch
 * file, then drains once, so sorting in memory and through the file are held to one expected list.
 * A second test covers a scratch file whose directory is missing.
 */
#include "apps/catalogue/csv/key_sorter.h"

#include "runtime/platform/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace zr::catalogue::csv {
namespace {

namespace fs = std::filesystem;

struct Item {
  std::string key;
  int32_t number;
};

std::vector<Item> Drained(KeySorter& sorter) {
  std::vector<Item> out;
  EXPECT_TRUE(sorter.Drain([&](std::string_view k, int32_t n) {
    out.push_back({std::string(k), n});
    return true;
  }));
  return out;
}

TEST(KeySorter, OrdersLikeTheIndexInMemoryAndAcrossSpilledRuns) {
  // A directory of this run's own, so runs from several build trees at once
  // never share the scratch file.
  const fs::path dir = platform::MakeTempDirectory("zr_key_sorter");
  const fs::path spill = dir / "keys.spill";
  // Keys with duplicates, prefixes, high characters and numbers that are
  // negative as signed values (they sort last, as unsigned).
  std::vector<Item> items;
  std::mt19937 rng(7);
  const std::vector<std::string> keys = {"AB",
                                         "ABC",
                                         "ABB",
                                         "Z",
                                         "a",
                                         "\xC4"
                                         "X",
                                         "",
                                         "COIN"};
  for (int i = 0; i < 5000; ++i) {
    items.push_back({keys[rng() % keys.size()], static_cast<int32_t>(rng() % 3000) - 100});
  }
  std::vector<Item> expected = items;
  // Equal pairs cannot be told apart, so an unstable sort is enough. A number of -1 compares as
  // 4294967295 and so follows 2899, the largest drawn.
  std::sort(expected.begin(), expected.end(), [](const Item& a, const Item& b) {
    if (a.key != b.key) {
      return std::string_view(a.key).compare(b.key) < 0;
    }
    return static_cast<uint32_t>(a.number) < static_cast<uint32_t>(b.number);
  });
  for (size_t run : {size_t{100000}, size_t{333}, size_t{1}}) {
    KeySorter sorter(spill.string(), run);
    for (const Item& it : items) ASSERT_TRUE(sorter.Add(it.key, it.number));
    EXPECT_EQ(sorter.size(), 5000);
    if (run < 5000) {
      EXPECT_TRUE(fs::exists(spill)) << "run " << run;
    }
    const std::vector<Item> got = Drained(sorter);
    ASSERT_EQ(got.size(), expected.size()) << "run " << run;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].key, expected[i].key) << "run " << run << " at " << i;
      ASSERT_EQ(got[i].number, expected[i].number) << "run " << run << " at " << i;
    }
    // The sorter is still in scope, so Drain and not the destructor must have removed the file.
    EXPECT_FALSE(fs::exists(spill)) << "the scratch file goes after the merge";
  }
  // High characters sort after ASCII: unsigned comparison.
  KeySorter sorter(spill.string());
  sorter.Add("\xC4", 1);
  sorter.Add("z", 2);
  // 0xC4 is 196 and z is 122; as a signed char 0xC4 would be -60 and come first.
  EXPECT_EQ(Drained(sorter)[0].key, "z");
  fs::remove_all(dir);
}

TEST(KeySorter, ScratchFileThatCannotBeMadeIsAnError) {
  KeySorter sorter("/nonexistent-dir/zr.spill", 2);
  // With a run of 2 the first pair needs no file; the second fills the run, and that Add reports
  // the failure.
  EXPECT_TRUE(sorter.Add("A", 1));
  EXPECT_FALSE(sorter.Add("B", 2));
  EXPECT_NE(sorter.error().find("cannot create"), std::string::npos);
  EXPECT_FALSE(sorter.Drain([](std::string_view, int32_t) { return true; }));
}

}  // namespace
}  // namespace zr::catalogue::csv
