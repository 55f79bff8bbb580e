// A long random run of record and key operations against a plain model: a
// data file with two indexes over its records, one allowing duplicate keys
// and one not. Every result (record numbers, keys, success flags, the
// position that next and previous move from) is compared with the model,
// and at every checkpoint the files are checked on disk as zrdump --check
// checks them, their entries compared with the model's, and the files are
// flushed or closed and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/store/check.h"
#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

// Data record: status word, then the two key fields as length byte and
// characters. The fields hold the key as given, which may be longer than
// the index's key length; the index holds it cut.
constexpr int kRecordSize = 40;
constexpr size_t kKey1Offset = 4;   // up to 6 characters
constexpr size_t kKey2Offset = 12;  // up to 10 characters
constexpr int kKey1Length = 4;      // duplicates allowed; few distinct keys
constexpr int kKey2Length = 7;      // no duplicates; many distinct keys

using Entry = std::pair<std::string, uint32_t>;  // std::string orders as unsigned bytes

// One index as the model sees it: its entries in order and the item the
// next and previous operations move from (none after open, reset, add or
// delete, or at either end).
struct IndexModel {
  bool duplicates = false;
  int key_length = 0;
  std::set<Entry> entries;
  std::optional<std::set<Entry>::const_iterator> current;

  std::set<Entry>::const_iterator First(const std::string& key) const {
    return entries.lower_bound({key, 0});
  }
  bool Has(const std::string& key) const {
    const auto it = First(key);
    return it != entries.end() && it->first == key;
  }
};

// The phases of the run: how likely an operation adds or deletes a record,
// so that the trees grow several levels deep, shrink back and grow again.
struct Phase {
  int until;       // operations
  int add_pct;     // of all operations
  int delete_pct;
};
constexpr Phase kPhases[] = {
    {22000, 45, 10}, {32000, 12, 40}, {44000, 45, 12}, {60000, 10, 45}};
constexpr int kOperations = 60000;
constexpr int kCheckpointEvery = 5000;

class StoreModelTest : public testing::StoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  StoreModelTest() : rng_(20240305) {
    store_.set_use_file_view(GetParam());
    models_[0].duplicates = true;
    models_[0].key_length = kKey1Length;
    models_[1].duplicates = false;
    models_[1].key_length = kKey2Length;
  }

  void CreateFiles() {
    store_.CreateDataFile(data_, Path("M.DAT"), kRecordSize);
    ASSERT_TRUE(store_.success());
    store_.CreateIndex(index_[0], Path("M.K1"), kKey1Length, true);
    ASSERT_TRUE(store_.success());
    store_.CreateIndex(index_[1], Path("M.K2"), kKey2Length, false);
    ASSERT_TRUE(store_.success());
    length_ = 1;
  }

  // ---- Random inputs ----

  int Below(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  // Key 1 texts come from four characters (one above 127), one to six long:
  // many duplicates, and texts longer than the key length.
  std::string RandomKey(int which) {
    static constexpr char kAlphabet1[] = {'A', 'B', 'a', '\xE9'};
    static constexpr char kAlphabet2[] = {'C', 'D', 'E', 'F', 'G', 'H', 'z', '\x80'};
    std::string key;
    if (which == 0) {
      const int n = 1 + Below(6);
      for (int i = 0; i < n; ++i) key += kAlphabet1[Below(4)];
    } else {
      const int n = 1 + Below(10);
      for (int i = 0; i < n; ++i) key += kAlphabet2[Below(8)];
    }
    return key;
  }

  // A key that is in the index about half the time.
  std::string SomeKey(int which) {
    const IndexModel& m = models_[which];
    if (m.entries.empty() || Below(2) == 0) return RandomKey(which);
    auto it = m.entries.begin();
    std::advance(it, Below(static_cast<int>(std::min<size_t>(m.entries.size(), 64))));
    if (Below(2) == 0) {
      auto back = m.entries.end();
      std::advance(back, -1 - Below(static_cast<int>(std::min<size_t>(m.entries.size(), 64))));
      return back->first;
    }
    return it->first;
  }

  std::string Cut(const std::string& key, int which) const {
    return key.substr(0, static_cast<size_t>(models_[which].key_length));
  }

  // ---- Operations, each compared with the model ----

  ::testing::AssertionResult AddRecord() {
    const std::string text[2] = {RandomKey(0), RandomKey(1)};
    const std::string key[2] = {Cut(text[0], 0), Cut(text[1], 1)};
    std::vector<uint8_t> record(kRecordSize, 0);
    record[kKey1Offset] = static_cast<uint8_t>(text[0].size());
    std::memcpy(record.data() + kKey1Offset + 1, text[0].data(), text[0].size());
    record[kKey2Offset] = static_cast<uint8_t>(text[1].size());
    std::memcpy(record.data() + kKey2Offset + 1, text[1].data(), text[1].size());
    for (size_t i = kKey2Offset + 12; i < record.size(); ++i) record[i] = static_cast<uint8_t>(rng_());

    int32_t n = -1;
    store_.AddRecord(data_, &n, record.data());
    const int32_t want = free_.empty() ? length_ : free_.back();
    if (n != want) return ::testing::AssertionFailure() << "add record gave " << n << ", not " << want;
    if (free_.empty()) {
      ++length_;
    } else {
      free_.pop_back();
    }
    for (int which : {0, 1}) {
      Key k(text[which]);
      store_.AddKey(index_[which], n, k);
      IndexModel& m = models_[which];
      m.current.reset();
      if (k.view() != key[which]) return ::testing::AssertionFailure() << "key not cut on add";
      const bool refused = !m.duplicates && m.Has(key[which]);
      if (store_.success() == refused) {
        return ::testing::AssertionFailure()
               << "add key \"" << key[which] << "\" to index " << which + 1 << ": success "
               << store_.success();
      }
      if (!refused) {
        m.entries.insert({key[which], static_cast<uint32_t>(n)});
        continue;
      }
      // The unique key is taken: the record goes again, with the keys
      // already added for it.
      for (int undo = 0; undo < which; ++undo) {
        Key u(text[undo]);
        int32_t got = n;
        store_.DeleteKey(index_[undo], &got, u);
        if (!store_.success() || got != n) return ::testing::AssertionFailure() << "undo key";
        models_[undo].entries.erase({key[undo], static_cast<uint32_t>(n)});
        models_[undo].current.reset();
      }
      store_.DeleteRecord(data_, n);
      free_.push_back(n);
      return ::testing::AssertionSuccess();
    }
    records_[n] = record;
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult DeleteRecord() {
    auto it = records_.begin();
    std::advance(it, Below(static_cast<int>(records_.size())));
    const int32_t n = it->first;
    const std::vector<uint8_t>& record = it->second;
    for (int which : {0, 1}) {
      const size_t at = which == 0 ? kKey1Offset : kKey2Offset;
      const std::string text(reinterpret_cast<const char*>(record.data() + at + 1), record[at]);
      Key k(text);
      int32_t got = models_[which].duplicates ? n : 0;
      store_.DeleteKey(index_[which], &got, k);
      IndexModel& m = models_[which];
      m.current.reset();
      if (!store_.success() || got != n) {
        return ::testing::AssertionFailure()
               << "delete key of record " << n << " from index " << which + 1 << " gave "
               << got << ", success " << store_.success();
      }
      m.entries.erase({Cut(text, which), static_cast<uint32_t>(n)});
    }
    store_.DeleteRecord(data_, n);
    free_.push_back(n);
    records_.erase(it);
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult DeleteMissingKey(int which) {
    IndexModel& m = models_[which];
    std::string text = RandomKey(which);
    int32_t got = 0;
    if (m.duplicates) {
      // A key that may be there, under a record number that is not.
      got = length_ + 1 + Below(100);
    } else if (m.Has(Cut(text, which))) {
      return ::testing::AssertionSuccess();
    }
    Key k(text);
    store_.DeleteKey(index_[which], &got, k);
    m.current.reset();
    if (store_.success()) return ::testing::AssertionFailure() << "deleted a missing key";
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult Find(int which) {
    IndexModel& m = models_[which];
    const std::string text = SomeKey(which);
    const std::string key = Cut(text, which);
    Key k(text);
    int32_t got = 0;
    store_.FindKey(index_[which], &got, k);
    const auto it = m.First(key);
    const bool there = it != m.entries.end() && it->first == key;
    if (store_.success() != there) {
      return ::testing::AssertionFailure() << "find \"" << key << "\": success " << store_.success();
    }
    if (m.duplicates) {
      // The search stops before the first entry of the key and moves on to
      // it: the position is on the first entry at or after the key.
      if (it == m.entries.end()) {
        m.current.reset();
      } else {
        m.current = it;
      }
    } else if (there) {
      m.current = it;
    } else if (it == m.entries.begin()) {
      m.current.reset();
    } else {
      m.current = std::prev(it);  // just before the next key
    }
    if (!there) return ::testing::AssertionSuccess();
    if (k.view() != key || static_cast<uint32_t>(got) != it->second) {
      return ::testing::AssertionFailure() << "find \"" << key << "\" gave record " << got;
    }
    return ReadBack(which, got, key);
  }

  ::testing::AssertionResult Search(int which) {
    IndexModel& m = models_[which];
    const std::string text = SomeKey(which) + (Below(2) == 0 ? "" : "B");
    Key k(text);
    int32_t got = 0;
    store_.SearchKey(index_[which], &got, k);
    const auto it = m.First(Cut(text, which));
    if (store_.success() != (it != m.entries.end())) {
      return ::testing::AssertionFailure() << "search \"" << text << "\": success " << store_.success();
    }
    if (it == m.entries.end()) {
      m.current.reset();
      return ::testing::AssertionSuccess();
    }
    m.current = it;
    return Same(which, got, k, "search");
  }

  ::testing::AssertionResult Step(int which, bool forward) {
    IndexModel& m = models_[which];
    Key k;
    int32_t got = 0;
    if (forward) {
      store_.NextKey(index_[which], &got, &k);
    } else {
      store_.PreviousKey(index_[which], &got, &k);
    }
    std::optional<std::set<Entry>::const_iterator> next;
    if (forward) {
      auto it = m.current ? std::next(*m.current) : m.entries.begin();
      if (it != m.entries.end()) next = it;
    } else if (m.current) {
      if (*m.current != m.entries.begin()) next = std::prev(*m.current);
    } else if (!m.entries.empty()) {
      next = std::prev(m.entries.end());
    }
    m.current = next;
    deepest_ = std::max(deepest_, index_[which].depth());
    const char* what = forward ? "next" : "previous";
    if (store_.success() != next.has_value()) {
      return ::testing::AssertionFailure() << what << ": success " << store_.success();
    }
    return next ? Same(which, got, k, what) : ::testing::AssertionSuccess();
  }

  // The store gave (got, k) where the model's position is.
  ::testing::AssertionResult Same(int which, int32_t got, const Key& k, const char* what) {
    const Entry& e = **models_[which].current;
    if (k.view() != e.first || static_cast<uint32_t>(got) != e.second) {
      return ::testing::AssertionFailure()
             << what << " in index " << which + 1 << " gave (\"" << std::string(k.view())
             << "\", " << got << ") instead of (\"" << e.first << "\", " << e.second << ")";
    }
    return ReadBack(which, got, e.first);
  }

  // The record named by an entry is the one the model holds, carrying that
  // key.
  ::testing::AssertionResult ReadBack(int which, int32_t n, const std::string& key) {
    const auto it = records_.find(n);
    if (it == records_.end()) return ::testing::AssertionFailure() << "record " << n << " not live";
    std::vector<uint8_t> buffer(kRecordSize, 0xAA);
    store_.GetRecord(data_, n, buffer.data());
    if (buffer != it->second) return ::testing::AssertionFailure() << "record " << n << " differs";
    const size_t at = which == 0 ? kKey1Offset : kKey2Offset;
    if (KeyFromRecord(buffer.data(), kRecordSize, at, models_[which].key_length) != key) {
      return ::testing::AssertionFailure() << "record " << n << " does not carry its key";
    }
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult Operate(int i) {
    const Phase* phase = kPhases;
    while (i >= phase->until) ++phase;
    const int which = Below(2);
    int roll = Below(100);
    if (roll < phase->add_pct || records_.empty()) return AddRecord();
    roll -= phase->add_pct;
    if (roll < phase->delete_pct) return DeleteRecord();
    switch (Below(6)) {
      case 0:
        return DeleteMissingKey(which);
      case 1:
        return Find(which);
      case 2:
        return Search(which);
      case 3:
        return Step(which, true);
      case 4:
        return Step(which, false);
      default:
        store_.ResetKeyPosition(index_[which]);
        models_[which].current.reset();
        return Step(which, Below(2) == 0);
    }
  }

  // ---- Checkpoints ----

  // The files on disk are clean and hold what the model holds.
  void CheckFiles() {
    CheckReport report;
    RecordFile data;
    std::vector<int32_t> live;
    ASSERT_TRUE(CheckDataFile(Path("M.DAT"), &data, &live, &report));
    const std::set<int32_t> live_set(live.begin(), live.end());
    std::set<int32_t> want_live;
    for (const auto& [n, record] : records_) want_live.insert(n);
    EXPECT_EQ(live_set, want_live);
    for (int which : {0, 1}) {
      const std::string name = Path(which == 0 ? "M.K1" : "M.K2");
      std::vector<IndexEntry> entries;
      ASSERT_TRUE(CheckIndexFile(name, models_[which].duplicates, &entries, &report));
      CheckIndexAgainstData(data, live, entries, models_[which].key_length,
                            which == 0 ? kKey1Offset : kKey2Offset, name, &report);
      std::vector<Entry> got;
      for (const IndexEntry& e : entries) got.emplace_back(e.key, static_cast<uint32_t>(e.record));
      EXPECT_TRUE(got == std::vector<Entry>(models_[which].entries.begin(),
                                            models_[which].entries.end()))
          << "index " << which + 1;
    }
    for (const std::string& f : report.faults) ADD_FAILURE() << f;
  }

  // Odd checkpoints flush the files and check them while they stay open;
  // even ones close them, check them and open them again.
  void Checkpoint(int number) {
    if (number % 2 == 1) {
      store_.FlushIndex(index_[0]);
      store_.FlushIndex(index_[1]);
      store_.FlushDataFile(data_);
      ASSERT_NO_FATAL_FAILURE(CheckFiles());
      return;
    }
    store_.CloseIndex(index_[0]);
    store_.CloseIndex(index_[1]);
    store_.CloseDataFile(data_);
    ASSERT_NO_FATAL_FAILURE(CheckFiles());
    store_.OpenDataFile(data_, Path("M.DAT"), kRecordSize);
    ASSERT_TRUE(store_.success());
    EXPECT_EQ(store_.FileLength(data_), length_);
    EXPECT_EQ(store_.UsedRecords(data_), static_cast<int32_t>(records_.size()));
    store_.OpenIndex(index_[0], Path("M.K1"), kKey1Length, true);
    ASSERT_TRUE(store_.success());
    store_.OpenIndex(index_[1], Path("M.K2"), kKey2Length, false);
    ASSERT_TRUE(store_.success());
    for (IndexModel& m : models_) m.current.reset();
  }

  std::mt19937 rng_;
  DataFile data_;
  IndexFile index_[2];
  IndexModel models_[2];
  std::map<int32_t, std::vector<uint8_t>> records_;  // live records by number
  std::vector<int32_t> free_;                          // deleted, most recent last
  int32_t length_ = 0;                                 // records in the file
  int deepest_ = 0;  // the longest path a next or previous key stood on
};

TEST_P(StoreModelTest, RandomOperationsMatchTheModelAndLeaveCleanFiles) {
  ASSERT_NO_FATAL_FAILURE(CreateFiles());
  for (int i = 0; i < kOperations; ++i) {
    ASSERT_TRUE(Operate(i)) << "operation " << i;
    ASSERT_FALSE(Failed()) << "operation " << i;
    if (i % kCheckpointEvery == kCheckpointEvery - 1) {
      ASSERT_NO_FATAL_FAILURE(Checkpoint(i / kCheckpointEvery)) << "operation " << i;
    }
  }
  // The trees grew three levels deep, so inner pages were split, borrowed
  // from and merged too.
  EXPECT_GE(deepest_, 3);
  store_.CloseIndex(index_[0]);
  store_.CloseIndex(index_[1]);
  store_.CloseDataFile(data_);
  CheckFiles();
  EXPECT_FALSE(Failed());
}

INSTANTIATE_TEST_SUITE_P(ByTransfer, StoreModelTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("MappedView") : std::string("SystemCalls");
                         });

}  // namespace
}  // namespace zr::store
