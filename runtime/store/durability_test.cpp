// What the store does so that nothing confirmed is lost: changes made
// durable while the files stay open, free chains that a stale status record
// names, files too short for their status record, files shortened under
// the program, and room on the disk asked for ahead.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/platform/file.h"
#include "runtime/store/check.h"
#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

using testing::Cat;
using testing::ReadFileBytes;

// These tests drive the store through real files and judge it by what reaches the disk: raw bytes,
// file lengths, status codes and the numbers handed out. The usual path is to build a file through
// the store, then alter or copy its bytes outside the store, and open or use it again. The
// fixture's store_ and ui_ are shared within a test, and a failure stays pending in store_ until
// it is cleared, so later calls depend on it.
class DurabilityTest : public testing::StoreTest {
 protected:
  // The first four bytes stay 0 whatever the fill, because a record in use is expected to hold 0
  // there; the fill starts at byte 4.
  std::vector<uint8_t> Record(int32_t size, char fill) const {
    std::vector<uint8_t> r(static_cast<size_t>(size), static_cast<uint8_t>(fill));
    StoreI32(r.data(), 0);
    return r;
  }
  // Starting from -7 makes a refused add visible: AddRecord leaves the number alone when it fails,
  // so -7 comes back instead of a plausible record number.
  int32_t Add(DataFile& f, char fill) {
    int32_t n = -7;
    store_.AddRecord(f, &n, Record(f.record_size(), fill).data());
    return n;
  }
  void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Copies a file as it is now: what a kill -9 leaves on the disk.
  void CopyNow(const std::string& from, const std::string& to) {
    WriteBytes(to, ReadFileBytes(from));
  }
};

TEST_F(DurabilityTest, MakeDurableLeavesFilesThatNeedNoClosing) {
  DataFile data;
  IndexFile index;
  store_.CreateDataFile(data, Path("D.DAT"), 64);
  store_.CreateIndex(index, Path("D.K1"), 10, true);
  // Enough keys for splits, deletes for a free chain, records appended.
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> r = Record(64, 'r');
    // 37 and 200 share no factor, so the 200 keys are all different and arrive out of order: i = 1
    // gives KEY1037, i = 6 gives KEY1022.
    const std::string text = Cat("KEY", 1000 + (i * 37) % 200);
    // Byte 4 holds the key length and bytes 5 to 14 the text padded with blanks. The check below
    // is given the same 10 and 4.
    r[4] = 10;
    std::memcpy(r.data() + 5, (text + "          ").data(), 10);
    int32_t n = 0;
    store_.AddRecord(data, &n, r.data());
    Key k(std::string_view(reinterpret_cast<char*>(r.data() + 5), 10));
    store_.AddKey(index, n, k);
  }
  // The key is rebuilt from the record's own bytes, so the record must be read before it is
  // deleted.
  for (int32_t n : {5, 77, 150}) {
    std::vector<uint8_t> r(64);
    store_.GetRecord(data, n, r.data());
    Key k(std::string_view(reinterpret_cast<char*>(r.data() + 5), 10));
    int32_t number = n;
    store_.DeleteKey(index, &number, k);
    store_.DeleteRecord(data, n);
  }
  // The copies are taken before either file is closed, so nothing that closing writes can help
  // them pass.
  store_.MakeDurable();
  ASSERT_FALSE(Failed());
  CopyNow(Path("D.DAT"), Path("C.DAT"));
  CopyNow(Path("D.K1"), Path("C.K1"));

  CheckReport report;
  RecordFile file;
  std::vector<int32_t> live;
  std::vector<IndexEntry> entries;
  ASSERT_TRUE(CheckDataFile(Path("C.DAT"), &file, &live, &report));
  ASSERT_TRUE(CheckIndexFile(Path("C.K1"), true, &entries, &report));
  CheckIndexAgainstData(file, live, entries, 10, 4, "C.K1", &report);
  for (const std::string& fault : report.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(live.size(), 197u);
  // The record deleted last heads the chain: 5, 77, then 150.
  EXPECT_EQ(file.status.free_head, 150);
  EXPECT_EQ(file.status.deleted_count, 3);
  // Nothing changed since: the next call writes nothing.
  const auto before = std::filesystem::last_write_time(Path("D.DAT"));
  store_.MakeDurable();
  EXPECT_EQ(std::filesystem::last_write_time(Path("D.DAT")), before);
  store_.CloseIndex(index);
  store_.CloseDataFile(data);
}

TEST_F(DurabilityTest, AStaleFreeChainIsDroppedAndNoLiveRecordIsOverwritten) {
  // head: what the status record on disk names; each case leaves records
  // 1 to 3 in use.
  struct Case {
    const char* name;
    int32_t head;
  } cases[] = {{"live record", 2}, {"status record", 0}, {"past the end", 99}, {"negative", -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Adding 10 keeps the names distinct and free of a minus sign: -5 gives S5.DAT.
    const std::string path = Path(Cat("S", c.head + 10, ".DAT"));
    {
      DataFile f;
      store_.CreateDataFile(f, path, 32);
      for (char fill : {'a', 'b', 'c'}) Add(f, fill);
      store_.CloseDataFile(f);
    }
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    // Bytes 0 to 3 of the status record hold the chain's head and bytes 4 to 7 the deleted count.
    // A count of 1 claims that there is a record to reuse.
    StoreI32(bytes.data(), c.head);
    StoreI32(bytes.data() + 4, 1);
    WriteBytes(path, bytes);

    DataFile f;
    store_.OpenDataFile(f, path, 32);
    ASSERT_TRUE(store_.success());
    // Records 0 to 3 exist, so a dropped chain means appending at 4. Following the head 2 would
    // overwrite the record filled with 'b'.
    EXPECT_EQ(Add(f, 'n'), 4);
    EXPECT_TRUE(f.stale_chain());
    EXPECT_EQ(Add(f, 'm'), 5) << "the chain stays dropped";
    EXPECT_FALSE(Failed());
    store_.CloseDataFile(f);
    bytes = ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 6u * 32);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(LoadI32(bytes.data() + n * 32), 0);
      EXPECT_EQ(bytes[static_cast<size_t>(n * 32 + 4)], static_cast<uint8_t>('a' + n - 1));
    }
    // Closing writes the empty chain, -1, over the stale head.
    EXPECT_EQ(LoadI32(bytes.data()), -1);
  }
}

TEST_F(DurabilityTest, AFileShorterThanItsStatusRecordIsAShortRead) {
  // The lengths sit around the edges: 19 cuts the record size field at bytes 16 to 19, 20 just
  // completes it, and 254 is one byte short of the status record.
  for (size_t length : {0, 19, 20, 200, 254}) {
    SCOPED_TRACE(length);
    // A failure left from the previous length would make the store's calls return at once.
    store_.ClearPendingFailure();
    ui_.exit_codes.clear();
    std::vector<uint8_t> bytes(255, 0);
    StoreI32(bytes.data(), -1);
    StoreI32(bytes.data() + 16, 255);
    bytes.resize(length);
    const std::string path = Path(Cat("SHORT", length, ".DAT"));
    WriteBytes(path, bytes);
    DataFile f;
    store_.OpenDataFile(f, path, 255);
    EXPECT_TRUE(Failed());
    EXPECT_EQ(store_.status_code(), 100);
    int32_t n = -7;
    store_.AddRecord(f, &n, Record(255, 'x').data());
    EXPECT_EQ(n, -7) << "no record number is handed out";
    EXPECT_EQ(ReadFileBytes(path).size(), length);
  }
  store_.ClearPendingFailure();
}

TEST_F(DurabilityTest, ADeletedCountAtTheLimitWrapsAround) {
  const std::string path = Path("W.DAT");
  {
    DataFile f;
    store_.CreateDataFile(f, path, 32);
    Add(f, 'a');
    Add(f, 'b');
    store_.DeleteRecord(f, 1);
    store_.CloseDataFile(f);
  }
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  // The head still names record 1, so the add reuses it and takes one off the count: INT32_MIN
  // becomes INT32_MAX. The delete then wraps it back.
  StoreI32(bytes.data() + 4, INT32_MIN);
  WriteBytes(path, bytes);
  DataFile f;
  store_.OpenDataFile(f, path, 32);
  EXPECT_EQ(Add(f, 'c'), 1);
  EXPECT_EQ(f.deleted_count(), INT32_MAX);
  store_.DeleteRecord(f, 1);
  EXPECT_EQ(f.deleted_count(), INT32_MIN);
  EXPECT_FALSE(Failed());
  store_.CloseDataFile(f);
}

TEST_F(DurabilityTest, AFileShortenedUnderTheProgramIsAShortReadNotASignal) {
  const std::string path = Path("T.DAT");
  {
    DataFile f;
    store_.CreateDataFile(f, path, 256);
    for (int i = 0; i < 300; ++i) Add(f, 'q');
    store_.CloseDataFile(f);
  }
  DataFile f;
  store_.OpenDataFile(f, path, 256);
  std::vector<uint8_t> r(256);
  store_.GetRecord(f, 10, r.data());
  ASSERT_FALSE(Failed());
  // Another program cuts the file to its status record.
  ASSERT_EQ(::truncate(path.c_str(), 256), 0);
  // Record 250 starts at byte 64000, far beyond the 256 bytes that remain.
  store_.GetRecord(f, 250, r.data());
  EXPECT_TRUE(Failed());
  EXPECT_EQ(store_.status_code(), 100);
  store_.ClearPendingFailure();
}

TEST_F(DurabilityTest, RoomIsAskedForAheadWithoutGrowingTheFile) {
  const std::string room = Path("room");
  {
    std::ofstream(room) << "3000\n";
  }
  ::setenv(platform::kDiskRoomVariable, room.c_str(), 1);
  DataFile f;
  store_.CreateDataFile(f, Path("R.DAT"), 100);
  // Asking does not use room up: after this 2000, the 25 records below still fit their 2500 bytes
  // into the 3000.
  EXPECT_EQ(store_.ReserveRoom(f, 2000), 0);
  EXPECT_EQ(store_.ReserveRoom(f, 4000), platform::kErrDiskFull);
  EXPECT_EQ(std::filesystem::file_size(Path("R.DAT")), 100u);
  // Records use the room up when they reach the file.
  for (int i = 0; i < 25; ++i) Add(f, 'z');
  store_.MakeDurable();
  EXPECT_FALSE(Failed());
  // 3000 less 2500 leaves 500, too little for 1000.
  EXPECT_EQ(store_.ReserveRoom(f, 1000), platform::kErrDiskFull);
  // No room at all: the write fails, and the file is cut back to its
  // whole records.
  for (int i = 0; i < 10; ++i) Add(f, 'y');
  store_.MakeDurable();
  ::unsetenv(platform::kDiskRoomVariable);
  EXPECT_TRUE(Failed());
  EXPECT_EQ(store_.status_code(), 101);
  // 2600 is the status record plus the first 25 records; none of the ten later ones stays,
  // although 500 bytes of room were left.
  EXPECT_EQ(std::filesystem::file_size(Path("R.DAT")), 2600u);
  store_.ClearPendingFailure();
}

}  // namespace
}  // namespace zr::store
