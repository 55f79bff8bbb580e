/*
 * Tests the checker on real files written through the store and on record files built in memory.
 * The CheckTest fixture creates a matching data file and index and closes them, then its tests run
 * ZrdumpMain on them and look at exit code and output. Damage is done by overwriting chosen bytes,
 * so each case depends on the record numbers and the free chain that SetUp leaves behind.
 * CheckRecordsTest calls CheckRecords directly with a small layout and needs no files.
 */
#include "runtime/store/check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

using testing::ReadFileBytes;

constexpr int32_t kRecordSize = 60;
constexpr size_t kKeyOffset = 4;
constexpr int kKeyLength = 10;

// Truncates first, so putting back the original content also cuts off bytes that a case had
// appended.
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A data file of 300 records keyed by a 10-character text field at offset 4,
// one index over it, and 40 records deleted again with their keys.
class CheckTest : public testing::StoreTest {
 protected:
  void SetUp() override {
    DataFile data;
    IndexFile index;
    store_.CreateDataFile(data, Path("T.DAT"), kRecordSize);
    store_.CreateIndex(index, Path("T.K1"), kKeyLength, true);
    std::vector<uint8_t> record(kRecordSize, ' ');
    for (int i = 0; i < 300; ++i) {
      StoreI32(record.data(), 0);
      char text[16];
      // 7919 leaves 119 when divided by 120, so the numbers run 0, 119, 118 and so on through all
      // 120 values before repeating. 300 records therefore use each key two or three times. The
      // text is exactly the 10 characters of kKeyLength.
      std::snprintf(text, sizeof text, "ITEM%06d", (i * 7919) % 120);  // duplicates
      record[kKeyOffset] = kKeyLength;
      std::memcpy(record.data() + kKeyOffset + 1, text, kKeyLength);
      int32_t n = 0;
      store_.AddRecord(data, &n, record.data());
      Key key(std::string_view(text, kKeyLength));
      store_.AddKey(index, n, key);
    }
    // Deletes records 5, 10, up to 200, which is 40 of them. The last one deleted heads the free
    // chain, which runs 200, 195, down to 5; the damage cases and the dump test count on that
    // order.
    for (int32_t n = 5; n <= 200; n += 5) {
      std::vector<uint8_t> r(kRecordSize);
      store_.GetRecord(data, n, r.data());
      Key key(KeyFromRecord(r.data(), kRecordSize, kKeyOffset, kKeyLength));
      int32_t number = n;
      // Keys repeat, so the record number is passed along with the key to pick out the right
      // entry. The record was read first because its key is needed here.
      store_.DeleteKey(index, &number, key);
      ASSERT_TRUE(store_.success());
      store_.DeleteRecord(data, n);
    }
    // The tests read the files from disk through zrdump, so both are closed before any test body
    // runs.
    store_.CloseIndex(index);
    store_.CloseDataFile(data);
    ASSERT_FALSE(Failed());
  }

  int Zrdump(const std::vector<std::string>& args, std::string* out) {
    std::ostringstream o, e;
    // The result joins normal output and error output, so comparing it with "clean\n" also shows
    // that nothing was written as an error.
    const int rc = ZrdumpMain(args, o, e);
    *out = o.str() + e.str();
    return rc;
  }
  int CheckAll(std::string* out) {
    return Zrdump({"--check", Path("T.DAT"), Path("T.K1"), std::to_string(kKeyOffset)}, out);
  }
};

TEST_F(CheckTest, CleanFilesPass) {
  std::string out;
  EXPECT_EQ(CheckAll(&out), 0) << out;
  EXPECT_EQ(out, "clean\n");
  // Checked as an index without duplicates, equal keys are faults.
  EXPECT_EQ(Zrdump({"--check", "--unique", Path("T.DAT"), Path("T.K1"), "4"}, &out), 1);
  EXPECT_NE(out.find("in an index without duplicates"), std::string::npos) << out;
}

TEST_F(CheckTest, DamagedFilesAreFound) {
  // An index page for key length 10 takes 36 x 10 + 329 = 689 bytes, so page 1 starts at this
  // offset. Being static, it can be used in the lambdas without a capture.
  static constexpr size_t page = static_cast<size_t>(IndexRecordSize(kKeyLength));
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* fault;  // a piece of the fault line expected
  } cases[] = {
      {"stored count stale", "T.DAT",
       [](std::vector<uint8_t>& b) { StoreI32(b.data() + 12, 250); }, "status record says 250"},
      {"partial record", "T.DAT", [](std::vector<uint8_t>& b) { b.resize(b.size() + 7); },
       "not a whole number"},
      {"free chain cycle", "T.DAT",
       [](std::vector<uint8_t>& b) { StoreI32(b.data() + 5 * kRecordSize, 200); },
       "comes back to record"},
      {"deleted count wrong", "T.DAT", [](std::vector<uint8_t>& b) { StoreI32(b.data() + 4, 39); },
       "the deleted count says 39"},
      {"record off the chain", "T.DAT",
       [](std::vector<uint8_t>& b) { StoreI32(b.data() + 7 * kRecordSize, 3); },
       "record 7 has status word 3"},
      {"key changed in the data", "T.DAT",
       [](std::vector<uint8_t>& b) { b[8 * kRecordSize + kKeyOffset + 1] = 'X'; },
       "record 8 is filed under"},
      {"live record without entry", "T.DAT",
       [](std::vector<uint8_t>& b) {
         // Take record 10 off the chain as if it were in use again.
         StoreI32(b.data(), LoadI32(b.data() + 200 * kRecordSize));
         // Record 200 heads the chain, so moving the head on to 195 unlinks it. Lowering the count
         // from 40 to 39 keeps the chain consistent, and the one fault left is a live record that
         // the index does not list.
         StoreI32(b.data() + 4, 39);
         StoreI32(b.data() + 200 * kRecordSize, 0);
       },
       "record 200 (key"},
      {"index record size", "T.K1", [](std::vector<uint8_t>& b) { StoreI32(b.data() + 16, 1000); },
       "is not 36 x L + 329"},
      {"keys out of order", "T.K1",
       [](std::vector<uint8_t>& b) {
         // Swaps the first two items of the page whole, so the page still decodes and just the
         // order of its keys is wrong.
         uint8_t* p = b.data() + page;  // page 1, a leaf
         std::swap_ranges(p + ItemOffset(kKeyLength, 1), p + ItemOffset(kKeyLength, 2),
                          p + ItemOffset(kKeyLength, 3));
       },
       "does not follow"},
      {"page too small", "T.K1", [](std::vector<uint8_t>& b) { b[page] = 10; },
       "holds 10 items"},
      {"page outside the tree", "T.K1",
       [](std::vector<uint8_t>& b) {
         b.resize(b.size() + page);
         // Raises the stored record count along with the added page, so the count does not become
         // a fault of its own.
         StoreI32(b.data() + 12, static_cast<int32_t>(b.size() / page));
       },
       "neither in the tree nor on the free chain"},
      {"root beyond the file", "T.K1", [](std::vector<uint8_t>& b) { StoreI32(b.data() + 8, 999); },
       "not a page of the file"},
      {"bad page", "T.K1", [](std::vector<uint8_t>& b) { b[page] = 200; }, "not a valid page"},
  };
  const std::vector<uint8_t> data = ReadFileBytes(Path("T.DAT"));
  const std::vector<uint8_t> index = ReadFileBytes(Path("T.K1"));
  for (const Case& c : cases) {
    // Each case damages a fresh copy of the original bytes, and both files are put back at the end
    // of the pass, so no damage carries over to the next case.
    std::vector<uint8_t> bytes = std::string(c.file) == "T.DAT" ? data : index;
    c.damage(bytes);
    WriteFileBytes(Path(c.file), bytes);
    std::string out;
    EXPECT_EQ(CheckAll(&out), 1) << c.what << "\n" << out;
    // Looks for a piece of the output and not the whole, because one damaged value can bring
    // further faults with it.
    EXPECT_NE(out.find(c.fault), std::string::npos) << c.what << "\n" << out;
    WriteFileBytes(Path("T.DAT"), data);
    WriteFileBytes(Path("T.K1"), index);
  }
}

TEST_F(CheckTest, DumpShowsRecordsAndTree) {
  std::string out;
  ASSERT_EQ(Zrdump({Path("T.DAT")}, &out), 0);
  EXPECT_NE(out.find("status record: free-chain head 200, deleted count 40"), std::string::npos);
  // Record 5 begins at 5 x 60 = 300. It was deleted first, so it is the end of the chain and its
  // link is -1.
  EXPECT_NE(out.find("record 5 at offset 300: status word -1 (deleted, next -1)"),
            std::string::npos);
  EXPECT_NE(out.find("record 1 at offset 60: status word 0 (in use)"), std::string::npos);
  EXPECT_NE(out.find("ITEM000000"), std::string::npos);

  ASSERT_EQ(Zrdump({Path("T.K1")}, &out), 0);
  EXPECT_NE(out.find("key length 10"), std::string::npos);
  EXPECT_NE(out.find("(depth 1)"), std::string::npos);
  // The 260 entries left cannot fit in one page of at most 36 items, so the tree must have a
  // second level.
  EXPECT_NE(out.find("(depth 2)"), std::string::npos);
  EXPECT_NE(out.find("key \"ITEM000000\""), std::string::npos);

  EXPECT_EQ(Zrdump({"--help"}, &out), 0);
  EXPECT_NE(out.find("usage: zrdump"), std::string::npos);
  EXPECT_EQ(Zrdump({}, &out), 2);
  // An index without its KEYFIELD gives an even number of files, which is a usage error (2); an
  // unreadable file below gives 1.
  EXPECT_EQ(Zrdump({"--check", Path("T.DAT"), Path("T.K1")}, &out), 2);
  EXPECT_EQ(Zrdump({Path("MISSING")}, &out), 1);
}

// Item and memo records against a small layout: 40-byte records, a memo
// link at offset 20, the memo's next link at offset 36, a text field at 4
// (8 characters) and a number field at 13 (6 characters).
TEST(CheckRecordsTest, FindsEveryDamagedItemAndMemoRecordByNumber) {
  RecordLayout layout;
  layout.record_size = 40;
  layout.memo_link_offset = 20;
  // The next link takes bytes 36 to 39 and so ends exactly with the 40-byte record, the last
  // position that CheckRecords accepts.
  layout.memo_next_offset = 36;
  layout.fields = {{"NAME", 4, 8, false}, {"PRICE", 13, 6, true}};
  // Records: 1 item -> memo 2 -> memo 3; 4 item; 5 deleted; 6 memo.
  const auto build = [&] {
    RecordFile f;
    f.path = "F";
    f.record_size = 40;
    f.records = 7;
    f.bytes.assign(7 * 40, 0);
    // Free chain head 5, one deleted record, spare value 0, 7 stored records of 40 bytes.
    // CheckRecords walks the chain from this structure, and record 5 ends it with -1.
    f.status = StatusRecord{5, 1, 0, 7, 40};
    EncodeStatus(f.status, f.bytes.data());
    const auto at = [&f](int n) { return f.bytes.data() + n * 40; };
    StoreI32(at(1) + 20, 2);
    StoreI32(at(2), kMemoStatus);
    StoreI32(at(2) + 36, 3);
    StoreI32(at(3), kMemoStatus);
    StoreI32(at(5), -1);
    // Memo record 6 is on no chain at all, and the undamaged case below expects that to pass
    // without a fault.
    StoreI32(at(6), kMemoStatus);
    for (int n : {1, 4}) {
      at(n)[4] = 3;
      std::memcpy(at(n) + 5, "ABC", 3);
      at(n)[13] = 3;
      std::memcpy(at(n) + 14, "1.5", 3);
    }
    return f;
  };
  {
    RecordFile f = build();
    CheckReport report;
    CheckRecords(f, layout, &report);
    EXPECT_TRUE(report.clean()) << report.faults.front();
    EXPECT_TRUE(report.warnings.empty());
  }
  struct Case {
    const char* what;
    // The first parameter is a plain function that finds a record in the damaged copy, so the
    // cases can address records by number.
    std::function<void(uint8_t* (*)(RecordFile&, int), RecordFile&)> damage;
    const char* fault;  // null: a warning only
    const char* warning;
  } cases[] = {
      {"link to an item", [](auto at, RecordFile& f) { StoreI32(at(f, 4) + 20, 1); },
       "F: record 4: memo link 1 leads to an item record", nullptr},
      {"link past the end", [](auto at, RecordFile& f) { StoreI32(at(f, 4) + 20, 99); },
       "F: record 4: memo link 99 leads to past the end of the file", nullptr},
      {"link to a deleted record", [](auto at, RecordFile& f) { StoreI32(at(f, 4) + 20, 5); },
       "F: record 4: memo link 5 leads to a deleted record", nullptr},
      {"next link to an item", [](auto at, RecordFile& f) { StoreI32(at(f, 3) + 36, 4); },
       "F: memo record 3: next link 4 leads to an item record", nullptr},
      {"a loop", [](auto at, RecordFile& f) { StoreI32(at(f, 3) + 36, 2); },
       "F: memo record 3: next link 2 comes back into its own chain (a loop)", nullptr},
      {"a shared record", [](auto at, RecordFile& f) { StoreI32(at(f, 4) + 20, 3); },
       "F: record 4: memo link 3 leads into the chain of record 1", nullptr},
      {"a length byte too large", [](auto at, RecordFile& f) { at(f, 4)[4] = 9; },
       "F: record 4: NAME length byte 9 is larger than its 8 characters", nullptr},
      {"not a number", [](auto at, RecordFile& f) { std::memcpy(at(f, 4) + 14, "x.5", 3); },
       nullptr, "F: record 4: PRICE \"x.5\" does not read as a number"},
  };
  for (const Case& c : cases) {
    RecordFile f = build();
    c.damage([](RecordFile& g, int n) { return g.bytes.data() + n * 40; }, f);
    CheckReport report;
    CheckRecords(f, layout, &report);
    if (c.fault != nullptr) {
      // Each damage must give exactly one line, compared in full. This also pins that the walk
      // stops at the first bad link and that the message names the record holding it.
      ASSERT_EQ(report.faults.size(), 1u) << c.what;
      EXPECT_EQ(report.faults[0], c.fault) << c.what;
    } else {
      EXPECT_TRUE(report.clean()) << c.what;
      ASSERT_EQ(report.warnings.size(), 1u) << c.what;
      EXPECT_EQ(report.warnings[0], c.warning) << c.what;
    }
  }
}

}  // namespace
}  // namespace zr::store
