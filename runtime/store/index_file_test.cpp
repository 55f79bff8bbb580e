/*
 * Runs the index operations of a Store against files and checks them in two ways: through the
 * store's own search and walk calls, and by decoding the bytes left on disk. The small tests pin
 * exact page contents for splits, borrowing and merges, while the random ones compare long runs
 * with a std::set or multiset that goes through the same operations. Changed pages stay in memory
 * for a time, so page contents are read from the file only after a close or flush.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

using testing::ReadFileBytes;

// Zero padding makes text order equal number order from 0 to 999: 9 gives K009, which sorts before
// K010. A larger number gets a longer text, and K1000 sorts before K101.
std::string Name(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "K%03d", i);
  return text;
}

// An index file as it lies on disk, read without the store.
struct DiskIndex {
  StatusRecord status;
  std::map<int32_t, Page> pages;  // every record but 0, decoded as a page
};

// The key length must be the one the index was created with, since it sets where each record
// starts. Freed records may decode as pages too, so a caller that judges pages has to leave out
// those on the free chain.
DiskIndex ReadDisk(const std::string& path, int key_length) {
  const std::vector<uint8_t> bytes = ReadFileBytes(path);
  DiskIndex d;
  d.status = DecodeStatus(bytes.data());
  const size_t size = static_cast<size_t>(IndexRecordSize(key_length));
  // Record n ends at (n + 1) * size, so a cut-off last record is not decoded. With size 473 and
  // 1892 bytes the loop takes n = 1, 2 and 3.
  for (size_t n = 1; (n + 1) * size <= bytes.size(); ++n) {
    Page p;
    // A record that does not decode gets no entry, so a later at() on its number throws instead of
    // giving an empty page.
    if (DecodePage(bytes.data() + n * size, key_length, false, &p)) {
      d.pages[static_cast<int32_t>(n)] = p;
    }
  }
  return d;
}

// The first byte of the key is its length and the text follows, so a zero byte inside the text
// does not end it.
std::string KeyOf(const PageItem& item) {
  return std::string(reinterpret_cast<const char*>(item.key + 1), item.key[0]);
}

std::vector<std::string> KeysOf(const Page& p) {
  std::vector<std::string> keys;
  for (int i = 1; i <= p.count; ++i) keys.push_back(KeyOf(p.items[i]));
  return keys;
}

std::vector<std::string> Names(int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(Name(i));
  return v;
}

// Gives the tests short calls that build a fresh Key each time, so a key that the store cuts never
// changes the caller's text.
class IndexFileTest : public testing::StoreTest {
 protected:
  void Create(IndexFile& ix, const std::string& name, int length, bool dups) {
    store_.CreateIndex(ix, Path(name), length, dups);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(store_.success());
  }
  bool AddKey(IndexFile& ix, const std::string& text, int32_t n) {
    Key k(text);
    store_.AddKey(ix, n, k);
    return store_.success();
  }
  // The number is passed by value, so the one the store gives back is lost here. Tests that need
  // it call the store themselves.
  bool DeleteKey(IndexFile& ix, const std::string& text, int32_t n) {
    Key k(text);
    store_.DeleteKey(ix, &n, k);
    return store_.success();
  }
  // Every (key, number) in key order through next key.
  std::vector<std::pair<std::string, int32_t>> Walk(IndexFile& ix) {
    std::vector<std::pair<std::string, int32_t>> out;
    // Without the reset the walk would go on from the last key used. It must also stop at the
    // first failure, because the call after that starts again at the first key.
    store_.ResetKeyPosition(ix);
    Key k;
    int32_t n = 0;
    for (;;) {
      store_.NextKey(ix, &n, &k);
      if (!store_.success()) break;
      out.emplace_back(std::string(k.view()), n);
    }
    return out;
  }
};

TEST_F(IndexFileTest, RecordSizeFollowsTheKeyLength) {
  struct Case {
    int asked;
    int length;
    int32_t size;
  } cases[] = {{1, 1, 365}, {10, 10, 689}, {40, 40, 1769}, {41, 41, 1805}, {60, 41, 1805}};
  // The size is 36 * length + 329, so length 10 gives 689. A request for 60 is held to 41, which
  // gives 1805.
  for (const Case& c : cases) {
    IndexFile ix;
    const std::string name = testing::Cat("L", c.asked, ".IDX");
    Create(ix, name, c.asked, false);
    EXPECT_EQ(ix.key_length(), c.length);
    EXPECT_EQ(ix.data().record_size(), c.size);
    store_.CloseIndex(ix);
    const std::vector<uint8_t> bytes = ReadFileBytes(Path(name));
    // An index without keys has no page on disk yet, only the status record, which takes the room
    // of one page record.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(c.size));
    const StatusRecord s = DecodeStatus(bytes.data());
    EXPECT_EQ(s.free_head, -1);
    EXPECT_EQ(s.spare, 0);
    EXPECT_EQ(s.record_size, c.size);
  }
}

TEST_F(IndexFileTest, OpenWithAnotherKeyLengthFails) {
  IndexFile ix;
  Create(ix, "A.IDX", 10, false);
  store_.CloseIndex(ix);
  IndexFile other;
  // Length 12 would need records of 761 bytes, while the file was created with 689.
  store_.OpenIndex(other, Path("A.IDX"), 12, false);
  EXPECT_EQ(store_.status_code(), 1004);
  EXPECT_EQ(ui_.rows[2], "Index File created with different key or page size");
  EXPECT_EQ(ui_.exit_codes, std::vector<int>{0});
}

TEST_F(IndexFileTest, EmptyIndexHasNothingToGive) {
  IndexFile ix;
  Create(ix, "E.IDX", 8, true);
  Key k("ABC");
  int32_t n = 0;
  store_.NextKey(ix, &n, &k);
  EXPECT_FALSE(store_.success());
  store_.PreviousKey(ix, &n, &k);
  EXPECT_FALSE(store_.success());
  store_.SearchKey(ix, &n, k);
  EXPECT_FALSE(store_.success());
  store_.FindKey(ix, &n, k);
  EXPECT_FALSE(store_.success());
  EXPECT_FALSE(DeleteKey(ix, "ABC", 1));
  // None of the misses above is a failure of the store; an empty index only makes success() false.
  EXPECT_FALSE(Failed());
}

TEST_F(IndexFileTest, UniqueIndexRefusesASecondEqualKey) {
  IndexFile ix;
  Create(ix, "U.IDX", 8, false);
  EXPECT_TRUE(AddKey(ix, "ABC", 4));
  EXPECT_FALSE(AddKey(ix, "ABC", 9));
  using Items = std::vector<std::pair<std::string, int32_t>>;
  // The refused add must leave the stored number 4 as it was.
  EXPECT_EQ(Walk(ix), (Items{{"ABC", 4}}));
  // Delete ignores the number in a unique index and gives the stored one.
  Key k("ABC");
  int32_t n = 77;
  store_.DeleteKey(ix, &n, k);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(n, 4);
  EXPECT_TRUE(Walk(ix).empty());
}

TEST_F(IndexFileTest, DuplicatesAreOrderedByRecordNumber) {
  IndexFile ix;
  Create(ix, "D.IDX", 8, true);
  EXPECT_TRUE(AddKey(ix, "ABC", 7));
  EXPECT_TRUE(AddKey(ix, "ABC", 3));
  EXPECT_TRUE(AddKey(ix, "ABC", 5));
  // With duplicates the pair of key and number has to be unique, so a second 5 is refused although
  // other numbers are welcome.
  EXPECT_FALSE(AddKey(ix, "ABC", 5));
  // Record numbers compare unsigned: -1 sorts after every positive number.
  EXPECT_TRUE(AddKey(ix, "ABC", -1));
  using Items = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(Walk(ix), (Items{{"ABC", 3}, {"ABC", 5}, {"ABC", 7}, {"ABC", -1}}));

  Key k("ABC");
  int32_t n = 0;
  // Find gives the first of the equal keys, the one with the lowest number, and leaves the
  // position there for the two steps that follow.
  store_.FindKey(ix, &n, k);
  ASSERT_TRUE(store_.success());
  EXPECT_EQ(n, 3);
  store_.NextKey(ix, &n, &k);
  EXPECT_EQ(n, 5);
  store_.NextKey(ix, &n, &k);
  EXPECT_EQ(n, 7);

  EXPECT_TRUE(DeleteKey(ix, "ABC", 5));
  // The number picks the entry. Once 5 is gone, the equal keys with other numbers do not stand in
  // for it.
  EXPECT_FALSE(DeleteKey(ix, "ABC", 5));
  EXPECT_EQ(Walk(ix), (Items{{"ABC", 3}, {"ABC", 7}, {"ABC", -1}}));
}

TEST_F(IndexFileTest, KeysOrderByUnsignedBytesShorterFirst) {
  IndexFile ix;
  Create(ix, "O.IDX", 8, false);
  // 0xC4 is negative where char is signed, so only an unsigned comparison puts it after "a"
  // (0x61).
  const std::string high(1, static_cast<char>(0xC4));
  for (const std::string& s : {std::string("a"), std::string("ABC"), std::string("Z"), high,
                               std::string("AB"), std::string("B")}) {
    ASSERT_TRUE(AddKey(ix, s, 1));
  }
  std::vector<std::string> keys;
  for (const auto& item : Walk(ix)) keys.push_back(item.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"AB", "ABC", "B", "Z", "a", high}));

  // Search gives the first key not below the one asked for and writes it into the caller's key.
  // "[" is 0x5B, between "Z" (0x5A) and "a" (0x61), so it leads to "a".
  struct Case {
    const char* asked;
    bool found;
    const char* given;
  } cases[] = {{"ABB", true, "ABC"}, {"AB", true, "AB"}, {"A", true, "AB"},
               {"[", true, "a"},     {"b", true, high.c_str()}};
  for (const Case& c : cases) {
    Key k(c.asked);
    int32_t n = 0;
    store_.SearchKey(ix, &n, k);
    EXPECT_EQ(store_.success(), c.found) << c.asked;
    EXPECT_EQ(k.view(), c.given) << c.asked;
  }
  // Greater than every stored key, so there is nothing at or after it to give.
  Key past(std::string(2, static_cast<char>(0xFF)));
  int32_t n = 0;
  store_.SearchKey(ix, &n, past);
  EXPECT_FALSE(store_.success());
}

TEST_F(IndexFileTest, KeysAreCutToTheKeyLengthInTheCallersKey) {
  IndexFile ix;
  Create(ix, "C.IDX", 5, false);
  Key k("ABCDEFGH");
  store_.AddKey(ix, 1, k);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(k.view(), "ABCDE");
  Key other("ABCDEXYZ");
  store_.AddKey(ix, 2, other);
  EXPECT_FALSE(store_.success());  // the same key once cut
  Key find("ABCDEQQQ");
  int32_t n = 0;
  // Find cuts the key the same way as add; otherwise ABCDEQQQ would miss the stored ABCDE.
  store_.FindKey(ix, &n, find);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(find.view(), "ABCDE");
  EXPECT_EQ(n, 1);
}

TEST_F(IndexFileTest, ThirtySevenAscendingKeysSplitTheRootOnce) {
  IndexFile ix;
  Create(ix, "S.IDX", 4, false);
  // A page holds 36 items, so these just fill page 1, which is still root and leaf at once.
  for (int i = 1; i <= 36; ++i) ASSERT_TRUE(AddKey(ix, Name(i), i));
  EXPECT_EQ(ix.root(), 1);
  // The 37 items are dealt out as 18 to page 1, one to the new root and 18 to a new right page.
  // The right page takes its record before the root does, which makes it page 2 and the root page
  // 3.
  ASSERT_TRUE(AddKey(ix, Name(37), 37));
  EXPECT_EQ(ix.root(), 3);
  store_.CloseIndex(ix);
  ASSERT_FALSE(Failed());

  const std::vector<uint8_t> bytes = ReadFileBytes(Path("S.IDX"));
  const size_t size = static_cast<size_t>(IndexRecordSize(4));  // 473
  ASSERT_EQ(bytes.size(), 4 * size);
  const StatusRecord s = DecodeStatus(bytes.data());
  EXPECT_EQ(s.spare, 3);
  // The count includes the status record: one plus three pages.
  EXPECT_EQ(s.stored_count, 4);
  // The root page, read byte by byte: one item (K019, record 19) with page 1
  // on its left and page 2 as its child.
  const uint8_t* root = bytes.data() + 3 * size;
  EXPECT_EQ(root[0], 1);
  EXPECT_EQ(LoadI32(root + 1), 1);
  // An item holds the record number, the child page, a length byte and the key, so with length 4
  // it takes 4 + 4 + 1 + 4 = 13 bytes.
  EXPECT_EQ(LoadI32(root + 5), 19);
  EXPECT_EQ(LoadI32(root + 9), 2);
  EXPECT_EQ(root[13], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(root + 14), 4), "K019");

  const DiskIndex d = ReadDisk(Path("S.IDX"), 4);
  EXPECT_EQ(KeysOf(d.pages.at(1)), Names(1, 18));
  EXPECT_EQ(KeysOf(d.pages.at(2)), Names(20, 37));
  EXPECT_TRUE(d.pages.at(1).IsLeaf());
  EXPECT_TRUE(d.pages.at(2).IsLeaf());
  // Item i of page 2 starts at 5 + (i - 1) * 13.
  EXPECT_EQ(LoadI32(bytes.data() + 2 * size + 5 + 17 * 13), 37);
}

TEST_F(IndexFileTest, SplitPlacesTheNewItemByItsPosition) {
  // The item handed up is the new one (position 18), item 18 (new item to
  // the left) or item 19 (new item to the right).
  struct Case {
    int new_key;  // the 37th key, among the even keys 2..72
    int up;       // the key that goes up to the new root
  } cases[] = {{37, 37}, {3, 36}, {71, 38}};
  // In each case the 19th of the 37 sorted keys goes up. With 3 added the order starts 2, 3, 4, 6,
  // so the 19th is 36; with 71 added it is 38.
  for (const Case& c : cases) {
    testing::RecordingUi ui;
    Store store(clock_, ui);
    IndexFile ix;
    const std::string path = Path(testing::Cat("P", c.new_key, ".IDX"));
    store.CreateIndex(ix, path, 4, false);
    for (int i = 1; i <= 36; ++i) {
      Key k(Name(2 * i));
      store.AddKey(ix, 2 * i, k);
    }
    Key k(Name(c.new_key));
    store.AddKey(ix, c.new_key, k);
    store.CloseIndex(ix);
    const DiskIndex d = ReadDisk(path, 4);
    const Page& root = d.pages.at(3);
    ASSERT_EQ(root.count, 1);
    EXPECT_EQ(KeyOf(root.items[1]), Name(c.up)) << c.new_key;
    EXPECT_EQ(d.pages.at(1).count, 18);
    EXPECT_EQ(d.pages.at(2).count, 18);
    // The expected leaves: all 37 keys but the one handed up. Read left page first, the two leaves
    // must give these 36 in order, with none lost or doubled.
    std::set<int> all;
    for (int i = 1; i <= 36; ++i) all.insert(2 * i);
    all.insert(c.new_key);
    all.erase(c.up);
    std::vector<std::string> want;
    for (int v : all) want.push_back(Name(v));
    std::vector<std::string> got = KeysOf(d.pages.at(1));
    for (const std::string& s : KeysOf(d.pages.at(2))) got.push_back(s);
    EXPECT_EQ(got, want) << c.new_key;
  }
}

// The keys 10 to 46 leave 10..27 in page 1, 28 in the root and 29..46 in page 2. Both leaves then
// hold the minimum of 18, so one removal is enough to start a repair, and the extra keys decide
// whether the neighbour has items to lend.
TEST_F(IndexFileTest, UnderflowBorrowsOrMergesAndFreedPagesAreReused) {
  struct Case {
    const char* what;
    std::vector<int> extra;  // added after the 37 ascending keys 10..46
    int removed;             // the key whose removal leaves a leaf with 17
    int32_t root;            // root after the removal
    std::vector<int> left;   // keys of page 1 afterwards
    std::vector<int> right;  // keys of page 2 afterwards (empty: page freed)
    std::vector<int> top;    // keys of the root afterwards
  };
  auto range = [](int from, int to, std::vector<int> more = {}) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    v.insert(v.end(), more.begin(), more.end());
    return v;
  };
  // Borrowing evens out the leaves through the root. In the first case 17 items, the root's 28 and
  // 21 items make 39; each leaf gets 19 and the one between them, 30, goes to the root. In a merge
  // 17 + 1 + 18 = 36 fills one page exactly.
  const Case cases[] = {
      // Page 1 (10..27) loses 10; page 2 (29..46 + 47..49) lends two items.
      {"borrow from the right", {47, 48, 49}, 10, 3, range(11, 29), range(31, 49), {30}},
      // Page 2 loses 46; page 1 (1..3 + 10..27) lends two items.
      {"borrow from the left", {1, 2, 3}, 46, 3, range(1, 3, range(10, 25)), range(27, 45), {26}},
      // Page 1 loses 10 and page 2 holds 18: the two merge into page 1, page
      // 2 and then the emptied root go on the free chain.
      {"merge to the right", {}, 10, 1, range(11, 46), {}, {}},
      {"merge to the left", {}, 46, 1, range(10, 45), {}, {}},
  };
  for (const Case& c : cases) {
    testing::RecordingUi ui;
    Store store(clock_, ui);
    IndexFile ix;
    // Six characters and the removed key give each case its own file: borrow10, borrow46, "merge
    // 10" and "merge 46".
    const std::string path = Path(std::string(c.what).substr(0, 6) + std::to_string(c.removed));
    store.CreateIndex(ix, path, 4, false);
    for (int i = 10; i <= 46; ++i) {
      Key k(Name(i));
      store.AddKey(ix, i, k);
    }
    for (int i : c.extra) {
      Key k(Name(i));
      store.AddKey(ix, i, k);
    }
    // The extra keys bring a leaf to 21 items at most, so there has been no split but the first.
    ASSERT_EQ(ix.root(), 3) << c.what;
    Key k(Name(c.removed));
    int32_t n = 0;
    store.DeleteKey(ix, &n, k);
    ASSERT_TRUE(store.success()) << c.what;
    EXPECT_EQ(n, c.removed);
    EXPECT_EQ(ix.root(), c.root) << c.what;
    store.CloseIndex(ix);
    const DiskIndex d = ReadDisk(path, 4);
    auto keys = [](const std::vector<int>& v) {
      std::vector<std::string> s;
      for (int i : v) s.push_back(Name(i));
      return s;
    };
    EXPECT_EQ(KeysOf(d.pages.at(1)), keys(c.left)) << c.what;
    if (c.right.empty()) {
      EXPECT_EQ(d.status.free_head, 3) << c.what;  // root freed last
      EXPECT_EQ(d.status.deleted_count, 2) << c.what;
      const std::vector<uint8_t> bytes = ReadFileBytes(path);
      // A freed record begins with the number of the next free one: 3 leads to 2, and -1 ends the
      // chain.
      EXPECT_EQ(LoadI32(bytes.data() + 3 * IndexRecordSize(4)), 2) << c.what;
      EXPECT_EQ(LoadI32(bytes.data() + 2 * IndexRecordSize(4)), -1) << c.what;
      // The next new pages take the freed records, last freed first.
      IndexFile again;
      store.OpenIndex(again, path, 4, false);
      // The merge left page 1 full, so key 50 splits it: the new right page takes record 3 and the
      // new root record 2. Keys 51 and 52 fit without a new page, so the file stays at 4 records.
      for (int i = 50; i <= 52; ++i) {
        Key more(Name(i));
        store.AddKey(again, i, more);
      }
      EXPECT_EQ(again.root(), 2) << c.what;
      EXPECT_EQ(again.data().free_head(), -1) << c.what;
      EXPECT_EQ(again.data().record_count(), 4) << c.what;
      store.CloseIndex(again);
    } else {
      EXPECT_EQ(KeysOf(d.pages.at(2)), keys(c.right)) << c.what;
      EXPECT_EQ(KeysOf(d.pages.at(3)), keys(c.top)) << c.what;
      EXPECT_EQ(d.status.deleted_count, 0) << c.what;
    }
    EXPECT_TRUE(ui.exit_codes.empty()) << c.what;
  }
}

TEST_F(IndexFileTest, WalkingWrapsAroundAtBothEnds) {
  IndexFile ix;
  Create(ix, "W.IDX", 4, false);
  for (int i = 1; i <= 100; ++i) AddKey(ix, Name(i), i);
  Key k;
  int32_t n = 0;
  Key last(Name(100));
  store_.FindKey(ix, &n, last);
  ASSERT_TRUE(store_.success());
  // Stepping past the last key fails once and leaves no current key, so the step after it starts
  // over at the first. Stepping back from the first key works the same way.
  store_.NextKey(ix, &n, &k);
  EXPECT_FALSE(store_.success());
  store_.NextKey(ix, &n, &k);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(k.view(), Name(1));
  store_.PreviousKey(ix, &n, &k);
  EXPECT_FALSE(store_.success());
  store_.PreviousKey(ix, &n, &k);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(k.view(), Name(100));
  store_.ResetKeyPosition(ix);
  // With no position set, previous starts at the last key, as next starts at the first.
  store_.PreviousKey(ix, &n, &k);
  EXPECT_EQ(k.view(), Name(100));
  // Backwards through every key.
  int expected = 99;
  for (;;) {
    store_.PreviousKey(ix, &n, &k);
    if (!store_.success()) break;
    EXPECT_EQ(k.view(), Name(expected));
    EXPECT_EQ(n, expected);
    --expected;
  }
  // The last key given was K001, so the walk met all 99 keys below K100.
  EXPECT_EQ(expected, 0);
  // A find that misses leaves the position before the next greater key.
  Key miss("K05~");
  store_.FindKey(ix, &n, miss);
  EXPECT_FALSE(store_.success());
  store_.NextKey(ix, &n, &k);
  EXPECT_EQ(k.view(), Name(60));
  Key before("A");
  store_.FindKey(ix, &n, before);
  EXPECT_FALSE(store_.success());
  store_.NextKey(ix, &n, &k);
  EXPECT_EQ(k.view(), Name(1));
  // Adding a key clears the position.
  store_.FindKey(ix, &n, last);
  AddKey(ix, "K000", 1000);
  // From K100 this step would fail, so getting K000 shows that the add dropped the position.
  store_.NextKey(ix, &n, &k);
  EXPECT_EQ(k.view(), "K000");
}

TEST_F(IndexFileTest, PagesAreWrittenOnlyWhenEvictedFlushedOrClosed) {
  IndexFile ix;
  Create(ix, "B.IDX", 6, false);
  // Twenty items fit in one page, so nothing is split and page 1 is the only page.
  for (int i = 1; i <= 20; ++i) AddKey(ix, Name(i), i);
  // Page 1 sits changed in the PageStack; the file holds the status record.
  EXPECT_EQ(ReadFileBytes(Path("B.IDX")).size(), static_cast<size_t>(IndexRecordSize(6)));
  store_.FlushIndex(ix);
  const std::vector<uint8_t> flushed = ReadFileBytes(Path("B.IDX"));
  ASSERT_EQ(flushed.size(), 2u * IndexRecordSize(6));
  // A page record begins with its item count.
  EXPECT_EQ(flushed[IndexRecordSize(6)], 20);
  EXPECT_EQ(LoadI32(flushed.data() + 8), 1);  // root in the spare value
  store_.CloseIndex(ix);
  EXPECT_FALSE(Failed());
}

TEST_F(IndexFileTest, ManyIndexesShareTheThirtyTwoSlots) {
  // Four indexes used in turn push each other's pages out; every key must
  // still be found, and the files must hold every page after close.
  constexpr int kIndexes = 4;
  IndexFile ix[kIndexes];
  for (int j = 0; j < kIndexes; ++j) Create(ix[j], testing::Cat("M", j), 7, true);
  std::mt19937 rng(7);
  // The model orders numbers as signed and the index as unsigned. With numbers from 1 to 5000 both
  // give the same order.
  std::multiset<std::pair<std::string, int32_t>> model[kIndexes];
  // Some 3000 entries at 36 to a page at most need more than 80 pages, far beyond the 32 slots, so
  // pages are pushed out and read again throughout. The fixed seed makes each run the same.
  for (int i = 0; i < 3000; ++i) {
    const int j = static_cast<int>(rng() % kIndexes);
    const std::string key = Name(static_cast<int>(rng() % 400));
    const auto n = static_cast<int32_t>(rng() % 5000 + 1);
    const bool added = AddKey(ix[j], key, n);
    EXPECT_EQ(added, model[j].count({key, n}) == 0);
    if (added) model[j].insert({key, n});
  }
  for (int j = 0; j < kIndexes; ++j) {
    store_.CloseIndex(ix[j]);
    IndexFile again;
    store_.OpenIndex(again, Path(testing::Cat("M", j)), 7, true);
    const std::vector<std::pair<std::string, int32_t>> want(model[j].begin(), model[j].end());
    EXPECT_EQ(Walk(again), want);
    store_.CloseIndex(again);
  }
  EXPECT_FALSE(Failed());
}

TEST_F(IndexFileTest, RandomOperationsMatchAModel) {
  for (bool dups : {true, false}) {
    IndexFile ix;
    const std::string path = Path(dups ? "R1.IDX" : "R2.IDX");
    Create(ix, dups ? "R1.IDX" : "R2.IDX", 5, dups);
    std::mt19937 rng(dups ? 11 : 12);
    std::set<std::pair<std::string, uint32_t>> model;  // (key, number as unsigned)
    for (int i = 0; i < 6000; ++i) {
      const std::string key = Name(static_cast<int>(rng() % 300));
      const auto n = static_cast<int32_t>(rng() % 40 + 1);
      const unsigned op = rng() % 10;
      if (op < 5) {
        // In a unique index the key alone counts. Numbers start at 1, so the lower bound of (key,
        // 0) is the first entry with that key, if there is one.
        const bool exists = dups ? model.count({key, n}) > 0
                                 : model.lower_bound({key, 0}) != model.end() &&
                                       model.lower_bound({key, 0})->first == key;
        EXPECT_EQ(AddKey(ix, key, n), !exists) << i;
        if (!exists) model.insert({key, n});
      } else if (op < 9) {
        Key k(key);
        // With duplicates this number picks the entry to delete. In a unique index the stored
        // number replaces it, which is why it is compared with the model's below.
        int32_t got = n;
        store_.DeleteKey(ix, &got, k);
        auto it = dups ? model.find({key, n}) : model.lower_bound({key, 0});
        const bool exists = it != model.end() && it->first == key;
        EXPECT_EQ(store_.success(), exists) << i;
        if (exists) {
          EXPECT_EQ(static_cast<uint32_t>(got), it->second);
          model.erase(it);
        }
      } else {
        Key k(key);
        int32_t got = 0;
        store_.SearchKey(ix, &got, k);
        // The model's answer to a search is the first entry not below the key, and among equal
        // keys the one with the lowest number.
        auto it = model.lower_bound({key, 0});
        EXPECT_EQ(store_.success(), it != model.end()) << i;
        if (it != model.end()) {
          EXPECT_EQ(k.view(), it->first);
          EXPECT_EQ(static_cast<uint32_t>(got), it->second);
        }
      }
      // Closing and reopening after 1500, 3000, 4500 and 6000 operations makes the work go on from
      // what is on disk. The last round leaves the index open for the walk below.
      if (i % 1500 == 1499) {
        store_.CloseIndex(ix);
        store_.OpenIndex(ix, path, 5, dups);
      }
    }
    std::vector<std::pair<std::string, int32_t>> want;
    for (const auto& [k, n] : model) want.emplace_back(k, static_cast<int32_t>(n));
    EXPECT_EQ(Walk(ix), want);
    store_.CloseIndex(ix);
    // Every page but the root holds 18 to 36 items.
    const DiskIndex d = ReadDisk(path, 5);
    std::set<int32_t> free;
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    // Follows the chain of freed records. The insert fails on a number met before, so a chain that
    // runs in a circle ends the loop just as -1 does.
    for (int32_t f = d.status.free_head; f > 0 && free.insert(f).second;) {
      f = LoadI32(bytes.data() + static_cast<size_t>(f) * IndexRecordSize(5));
    }
    EXPECT_EQ(static_cast<int32_t>(free.size()), d.status.deleted_count);
    for (const auto& [number, page] : d.pages) {
      // The spare value is the root's page number, and the root may hold fewer than 18 items. A
      // freed record may still decode, but its count means nothing.
      if (number == d.status.spare || free.count(number)) continue;
      EXPECT_GE(page.count, 18) << number;
    }
  }
  EXPECT_FALSE(Failed());
}

}  // namespace
}  // namespace zr::store

namespace zr::store {
namespace {

TEST_F(IndexFileTest, ZeroTerminatedKeysOnDisk) {
  // Set before the index is created, so its pages are both written and read back in this form.
  store_.switches().zero_terminated_keys = true;
  IndexFile ix;
  Create(ix, "Z.IDX", 6, false);
  // A unique index compares keys only, so all three may carry the record number 3.
  for (const char* k : {"BETA", "ALPHA", "GAMMA6"}) ASSERT_TRUE(AddKey(ix, k, 3));
  store_.CloseIndex(ix);
  const std::vector<uint8_t> bytes = ReadFileBytes(Path("Z.IDX"));
  const uint8_t* page = bytes.data() + IndexRecordSize(6);
  ASSERT_EQ(page[0], 3);
  const uint8_t* key1 = page + ItemOffset(6, 1) + 8;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(key1)), "ALPHA");
  const uint8_t* key3 = page + ItemOffset(6, 3) + 8;
  // GAMMA6 uses the full length of 6, and its zero takes the seventh byte. The explicit 7 keeps
  // that zero in the string, which would otherwise end before it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(key3), 7), std::string("GAMMA6\0", 7));
  store_.OpenIndex(ix, Path("Z.IDX"), 6, false);
  using Items = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(Walk(ix), (Items{{"ALPHA", 3}, {"BETA", 3}, {"GAMMA6", 3}}));
  EXPECT_FALSE(Failed());
}

}  // namespace
}  // namespace zr::store

namespace zr::store {
namespace {

// The same operations give the same files whether records and pages move
// through the mapped view or through system calls.
TEST_F(IndexFileTest, FilesAreTheSameWithOrWithoutTheView) {
  std::vector<std::vector<uint8_t>> files[2];
  for (int way = 0; way < 2; ++way) {
    testing::RecordingUi ui;
    Store store(clock_, ui);
    store.set_use_file_view(way == 0);
    const std::string tag = way == 0 ? "V" : "S";
    DataFile data;
    IndexFile k1, k2;
    store.CreateDataFile(data, Path(tag + ".DAT"), 64);
    store.CreateIndex(k1, Path(tag + ".K1"), 12, true);
    store.CreateIndex(k2, Path(tag + ".K2"), 20, false);
    // Both rounds start from the same seed and so make the same draws, which leaves the way bytes
    // are moved as the only difference between them.
    std::mt19937 rng(99);
    std::vector<uint8_t> record(64);
    std::vector<int32_t> live;
    for (int i = 0; i < 4000; ++i) {
      // About three rounds in four add a record. An empty list forces an add, since the other
      // branch takes a remainder by its size.
      if (live.empty() || rng() % 4 != 0) {
        for (auto& b : record) b = static_cast<uint8_t>(rng());
        StoreI32(record.data(), 0);
        int32_t n = 0;
        store.AddRecord(data, &n, record.data());
        Key a(Name(static_cast<int>(rng() % 500)));
        store.AddKey(k1, n, a);
        Key b(testing::Cat(Name(n), "-", rng() % 1000));
        store.AddKey(k2, n, b);
        live.push_back(n);
      } else {
        const size_t at = rng() % live.size();
        const int32_t n = live[at];
        live.erase(live.begin() + static_cast<long>(at));
        store.DeleteRecord(data, n);
        Key walk;
        int32_t got = 0;
        // Takes the first entry of k1, whichever record it names, so this index is not kept in
        // step with the data file. The step also supplies the number that picks one of several
        // equal keys for the delete.
        store.ResetKeyPosition(k1);
        store.NextKey(k1, &got, &walk);
        if (store.success()) store.DeleteKey(k1, &got, walk);
      }
    }
    store.CloseIndex(k1);
    store.CloseIndex(k2);
    store.CloseDataFile(data);
    EXPECT_TRUE(ui.exit_codes.empty());
    for (const char* ext : {".DAT", ".K1", ".K2"}) files[way].push_back(ReadFileBytes(Path(tag + ext)));
  }
  for (size_t i = 0; i < 3; ++i) {
    // Keeps two empty or nearly empty files from passing as equal.
    EXPECT_GT(files[0][i].size(), 1000u);
    // Comparing inside EXPECT_TRUE keeps a difference from printing both files byte by byte.
    EXPECT_TRUE(files[0][i] == files[1][i]) << "file " << i;
  }
}

// A page whose keys claim more characters than the key length is not well
// formed: every operation that meets such a key raises failure 201, whether
// the page is read through the mapped view or by system calls, and nothing
// is read beyond the page.
TEST_F(IndexFileTest, KeysLongerThanTheKeyLengthAreARangeCheck) {
  {
    IndexFile ix;
    Create(ix, "D.IDX", 6, true);
    // Forty keys make a root and two leaves, so an operation that starts at the root meets a
    // damaged key there already.
    for (int i = 1; i <= 40; ++i) ASSERT_TRUE(AddKey(ix, Name(i), i));
    store_.CloseIndex(ix);
  }
  {
    // Every key in use, in every page, says it has 200 characters.
    std::vector<uint8_t> bytes = ReadFileBytes(Path("D.IDX"));
    const size_t size = static_cast<size_t>(IndexRecordSize(6));
    // Record 0 is left as it was, so the index still opens and the failure comes from the
    // operation itself.
    for (size_t n = 1; (n + 1) * size <= bytes.size(); ++n) {
      uint8_t* page = bytes.data() + n * size;
      for (int i = 1; i <= page[0] && i <= kPageItems; ++i) page[ItemOffset(6, i) + 8] = 200;
    }
    platform::File out;
    ASSERT_EQ(out.Open(Path("D.IDX")), 0);
    ASSERT_EQ(out.WriteAt(0, bytes.data(), bytes.size()), 0);
  }
  const char* operations[] = {"find", "search", "next", "previous", "add", "delete"};
  for (const bool view : {true, false}) {
    for (const char* op : operations) {
      const std::string what = testing::Cat(op, view ? " through the view" : " by system calls");
      // The round before ended in a failure; it is cleared so that Failed() speaks for this
      // operation alone.
      store_.ClearPendingFailure();
      ui_.exit_codes.clear();
      store_.set_use_file_view(view);
      IndexFile ix;
      store_.OpenIndex(ix, Path("D.IDX"), 6, true);
      ASSERT_TRUE(store_.success()) << what;
      Key k(Name(20));
      int32_t n = 20;
      const std::string name = op;
      if (name == "find") store_.FindKey(ix, &n, k);
      if (name == "search") store_.SearchKey(ix, &n, k);
      if (name == "next") store_.NextKey(ix, &n, &k);
      if (name == "previous") store_.PreviousKey(ix, &n, &k);
      if (name == "add") store_.AddKey(ix, 99, k);
      if (name == "delete") store_.DeleteKey(ix, &n, k);
      EXPECT_TRUE(Failed()) << what;
      EXPECT_EQ(ui_.rows[2], "Range check error") << what;
      // A message left here could let the next round pass without one of its own.
      ui_.rows.clear();
    }
  }
  store_.ClearPendingFailure();
}

}  // namespace
}  // namespace zr::store
