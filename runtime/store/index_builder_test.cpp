/*
 * Builds index files from generated items and compares them with what the tree checker and the
 * store read back. MakeItems supplies items in index order, Build feeds them to an IndexBuilder,
 * and Check and Walk return the contents as the same kind of list, so one comparison covers keys,
 * numbers and order. Other tests change a built tree through the store, feed the builder wrong
 * input, and give it a file it cannot write. The random generators have fixed seeds, so a failing
 * case can be repeated.
 */
#include "runtime/store/index_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/store/check.h"
#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

using testing::Cat;
using Items = std::vector<std::pair<std::string, int32_t>>;

// Gives pages of 36 * 12 + 329 = 761 bytes; the keys from MakeItems are at most 10 characters and
// always fit.
constexpr int kKeyLength = 12;

// count items with keys drawn from `distinct` names (so with duplicates when
// distinct < count), record numbers 1..count shuffled, sorted into index
// order: by key, then by record number as unsigned.
Items MakeItems(int64_t count, int distinct, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int32_t> numbers(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) numbers[static_cast<size_t>(i)] = static_cast<int32_t>(i + 1);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  Items items;
  for (int64_t i = 0; i < count; ++i) {
    // The lower bound of 1 keeps the remainder defined when distinct is zero.
    const int name = static_cast<int>(rng() % static_cast<uint32_t>(std::max(distinct, 1)));
    // Names of different lengths, so that prefixes meet longer keys.
    std::string key = Cat("K", name);
    // Lengths run from 4 to 10, padded with Z for odd names and spaces for even ones. Long names
    // may be cut: 133 and 1330 both give K133, so equal keys can occur between different names.
    key.resize(1 + static_cast<size_t>(name % 7) + 3, name % 2 ? 'Z' : ' ');
    items.emplace_back(key.substr(0, kKeyLength), numbers[static_cast<size_t>(i)]);
  }
  // This must be the order IndexBuilder::Add checks, or building stops with kOutOfOrder. The bytes
  // are compared as unsigned because char may be signed.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) {
      return std::lexicographical_compare(
          a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
          [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
    }
    return static_cast<uint32_t>(a.second) < static_cast<uint32_t>(b.second);
  });
  return items;
}

class IndexBuilderTest : public testing::StoreTest {
 protected:
  // Builds the index file name from items; the builder's result.
  IndexBuilder::Result Build(const std::string& name, const Items& items, int fill,
                             bool duplicates = true, int32_t* root = nullptr) {
    platform::File file;
    // EXPECT rather than ASSERT, because the ASSERT macros need a function that returns void.
    EXPECT_EQ(file.Create(Path(name)), 0);
    IndexBuilder builder(file, kKeyLength, duplicates, static_cast<int64_t>(items.size()), fill);
    for (const auto& [key, number] : items) {
      const IndexBuilder::Result r = builder.Add(key, number);
      // Leaves root unset and skips Finish, so the file is then no complete index.
      if (r != IndexBuilder::Result::kOk) return r;
    }
    const IndexBuilder::Result r = builder.Finish();
    if (root != nullptr) *root = builder.root();
    EXPECT_EQ(file.Close(), 0);
    return r;
  }

  // The tree checker's verdict and the entries it found, in order.
  std::vector<std::string> Check(const std::string& name, Items* entries, bool duplicates = true) {
    std::vector<IndexEntry> found;
    CheckReport report;
    CheckIndexFile(Path(name), duplicates, &found, &report);
    entries->clear();
    // Kept in the order found, so comparing with the built items also tests the order.
    for (const IndexEntry& e : found) entries->emplace_back(e.key, e.record);
    return report.faults;
  }

  // The items as the store gives them walking forwards, and backwards
  // (turned round into index order).
  std::pair<Items, Items> Walk(const std::string& name) {
    IndexFile index;
    store_.OpenIndex(index, Path(name), kKeyLength, true);
    EXPECT_TRUE(store_.success());
    Items forward, backward;
    Key key;
    int32_t number = 0;
    // The forward walk ends on the call that fails past the last entry. The backward walk relies
    // on that position: its first PreviousKey must give the last entry again, and the list is
    // reversed afterwards.
    for (store_.NextKey(index, &number, &key); store_.success();
         store_.NextKey(index, &number, &key)) {
      forward.emplace_back(std::string(key.view()), number);
    }
    for (store_.PreviousKey(index, &number, &key); store_.success();
         store_.PreviousKey(index, &number, &key)) {
      backward.emplace_back(std::string(key.view()), number);
    }
    std::reverse(backward.begin(), backward.end());
    store_.CloseIndex(index);
    return {forward, backward};
  }
};

TEST_F(IndexBuilderTest, TreesOfEveryShapeCheckCleanAndWalkBothWays) {
  struct Case {
    int64_t count;
    int distinct;
    int fill;
  };
  // The counts and fills reach the different branches of the planning. For 1333 items at fill 18,
  // the leaves start at 71 pages, but 1263 items are fewer than 71 * 18 = 1278, so 70 pages share
  // 1264. The 69 separators go up, where 4 pages would be too many and 3 share 67, and the last 2
  // items form the root: 74 pages on three levels.
  const Case cases[] = {
      {0, 1, IndexBuilder::kDefaultFill},
      {1, 1, IndexBuilder::kDefaultFill},
      {36, 36, IndexBuilder::kDefaultFill},   // a full root leaf
      {37, 37, IndexBuilder::kDefaultFill},   // the smallest tree of two levels
      {37, 5, 36},                            // two leaves of 18, all full fill
      {18 * 37, 40, IndexBuilder::kDefaultFill},
      {18 * 37, 40, 18},                      // every page at the minimum
      {18 * 37, 3, 36},
      {1333, 1333, 18},
      {25000, 900, IndexBuilder::kDefaultFill},  // three levels
      {25000, 2, 36},
  };
  std::mt19937 rng(77);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (int i = 0; i < 12; ++i) {
    // Counts run from 0 to 3999, names from 1 to 300 and fills from 18 to 36. Braces evaluate
    // their values left to right, so the three draws have a fixed order.
    all.push_back({static_cast<int64_t>(rng() % 4000), static_cast<int>(1 + rng() % 300),
                   static_cast<int>(18 + rng() % 19)});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(Cat("count ", c.count, " distinct ", c.distinct, " fill ", c.fill));
    const Items items = MakeItems(c.count, c.distinct, static_cast<uint32_t>(c.count + c.fill));
    // No page has this number, so a root that was never set would not pass for a real one.
    int32_t root = -1;
    ASSERT_EQ(Build("T.K1", items, c.fill, true, &root), IndexBuilder::Result::kOk);
    Items entries;
    EXPECT_EQ(Check("T.K1", &entries), std::vector<std::string>{});
    EXPECT_EQ(entries, items);
    const auto [forward, backward] = Walk("T.K1");
    EXPECT_EQ(forward, items);
    EXPECT_EQ(backward, items);

    // The status record: no free chain, the root, the file's own size.
    const std::vector<uint8_t> bytes = testing::ReadFileBytes(Path("T.K1"));
    ASSERT_GE(bytes.size(), 20u);
    const StatusRecord s = DecodeStatus(bytes.data());
    EXPECT_EQ(s.free_head, -1);
    EXPECT_EQ(s.deleted_count, 0);
    EXPECT_EQ(s.spare, root);
    EXPECT_EQ(s.record_size, IndexRecordSize(kKeyLength));
    EXPECT_EQ(int64_t{s.stored_count} * s.record_size, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(root == 0, c.count == 0);
    // The average is taken over all pages, inner ones included. Small trees are left out because a
    // nearly empty root would pull it down too far. For 25000 items at fill 30 there are 807 + 27
    // + 1 = 835 pages and about 29.9 items a page, within the bounds of 26 and 31.
    if (c.count >= 1000) {
      // Pages hold the chosen fill, give or take the one item that makes
      // the level come out even (pages cannot fall under 18).
      const int32_t leaves_or_more = s.stored_count - 1;
      const double per_page = static_cast<double>(c.count) / leaves_or_more;
      EXPECT_LE(per_page, c.fill + 1.0);
      EXPECT_GE(per_page, std::min(c.fill, 28) - 2.0);
    }
  }
}

TEST_F(IndexBuilderTest, BuiltTreeTakesAddsAndDeletesThroughTheStore) {
  const Items items = MakeItems(5000, 200, 5);
  ASSERT_EQ(Build("T.K1", items, IndexBuilder::kDefaultFill), IndexBuilder::Result::kOk);
  // Mirrors each change made through the store; its order does not matter until the final sort.
  Items model = items;
  IndexFile index;
  store_.OpenIndex(index, Path("T.K1"), kKeyLength, true);
  ASSERT_TRUE(store_.success());
  std::mt19937 rng(9);
  for (int i = 0; i < 3000; ++i) {
    // About two steps in three delete, so the tree shrinks overall while adds still land between
    // the deletes.
    if (rng() % 3 != 0 && !model.empty()) {
      const size_t at = rng() % model.size();
      Key key(model[at].first);
      int32_t number = model[at].second;
      store_.DeleteKey(index, &number, key);
      ASSERT_TRUE(store_.success());
      // Removes this exact pair, so the final comparison fails if the store took another entry
      // with the same key.
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      const std::string text = Cat("K", rng() % 250);
      // Lies above the built numbers 1 to 5000 and differs at each step, so no added pair repeats
      // an existing one even when its key does.
      const int32_t number = 6000 + i;
      Key key(text);
      store_.AddKey(index, number, key);
      ASSERT_TRUE(store_.success());
      model.emplace_back(text, number);
    }
  }
  store_.CloseIndex(index);
  ASSERT_FALSE(Failed());
  // std::string compares characters as unsigned, so plain < on the keys gives index order here.
  std::sort(model.begin(), model.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first
                              : static_cast<uint32_t>(a.second) < static_cast<uint32_t>(b.second);
  });
  Items entries;
  EXPECT_EQ(Check("T.K1", &entries), std::vector<std::string>{});
  EXPECT_EQ(entries, model);
  EXPECT_EQ(Walk("T.K1").first, model);
}

TEST_F(IndexBuilderTest, RefusesItemsOutOfOrderTwiceOrMiscounted) {
  using R = IndexBuilder::Result;
  struct Case {
    const char* what;
    Items items;
    int64_t announced;
    bool duplicates;
    R expected;
  };
  // Where order, duplicates or key length is tested, the announced count equals the number of
  // items, so kCount cannot hide the expected result. Of the two miscounts, too few items shows
  // only in Finish, while one too many is refused by the second Add.
  const Case cases[] = {
      {"key before the last", {{"B", 1}, {"A", 2}}, 2, true, R::kOutOfOrder},
      {"equal key, lower number", {{"A", 5}, {"A", 3}}, 2, true, R::kOutOfOrder},
      {"numbers compare unsigned", {{"A", -1}, {"A", 1}}, 2, true, R::kOutOfOrder},
      {"same key and number", {{"A", 5}, {"A", 5}}, 2, true, R::kDuplicate},
      {"equal key without duplicates", {{"A", 3}, {"A", 5}}, 2, false, R::kDuplicate},
      {"prefix after the longer key", {{"AB", 1}, {"A", 2}}, 2, true, R::kOutOfOrder},
      {"fewer than announced", {{"A", 1}}, 2, true, R::kCount},
      {"more than announced", {{"A", 1}, {"B", 1}}, 1, true, R::kCount},
      {"key longer than the key length", {{std::string(kKeyLength + 1, 'X'), 1}}, 1, true,
       R::kKeyTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::File file;
    ASSERT_EQ(file.Create(Path("T.K1")), 0);
    IndexBuilder builder(file, kKeyLength, c.duplicates, c.announced);
    R result = R::kOk;
    for (const auto& [key, number] : c.items) {
      result = builder.Add(key, number);
      if (result != R::kOk) break;
    }
    // Runs only when every Add succeeded, so result holds the first failure wherever it arises.
    if (result == R::kOk) result = builder.Finish();
    EXPECT_EQ(result, c.expected);
    // Once failed, it stays failed.
    EXPECT_EQ(builder.Finish(), c.expected);
  }
  // Unsigned order puts -1 after every positive number; a unique index
  // takes distinct keys.
  EXPECT_EQ(Build("T.K1", {{"A", 1}, {"A", -1}}, 30), IndexBuilder::Result::kOk);
  // Only the keys must differ in a unique index; the number 1 may repeat, and A comes before AB as
  // its prefix.
  EXPECT_EQ(Build("T.K2", {{"A", 1}, {"AB", 1}, {"B", 1}}, 30, false), IndexBuilder::Result::kOk);
  Items entries;
  EXPECT_EQ(Check("T.K2", &entries, false), std::vector<std::string>{});
}

TEST_F(IndexBuilderTest, AFileThatCannotBeWrittenIsAWriteError) {
  platform::File file;
  ASSERT_EQ(file.Create(Path("T.K1")), 0);
  // Closed and opened again for reading only, so that the builder's writes are refused.
  ASSERT_EQ(file.Close(), 0);
  platform::File read_only;
  ASSERT_EQ(read_only.OpenReadOnly(Path("T.K1")), 0);
  const Items items = MakeItems(100, 10, 1);
  IndexBuilder builder(read_only, kKeyLength, true, 100);
  IndexBuilder::Result r = IndexBuilder::Result::kOk;
  // The 100 items need 4 leaves and a root, far less than one block, so the adds only fill memory
  // and the error first appears when Finish writes the block.
  for (const auto& [key, number] : items) {
    r = builder.Add(key, number);
    if (r != IndexBuilder::Result::kOk) break;
  }
  if (r == IndexBuilder::Result::kOk) r = builder.Finish();
  EXPECT_EQ(r, IndexBuilder::Result::kWriteError);
  EXPECT_NE(builder.error_code(), 0);
}

}  // namespace
}  // namespace zr::store
