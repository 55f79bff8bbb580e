#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

using testing::ReadFileBytes;
using testing::ReadLines;

class DataFileTest : public testing::StoreTest {
 protected:
  std::vector<uint8_t> Record(int32_t size, char fill) const {
    std::vector<uint8_t> r(static_cast<size_t>(size), static_cast<uint8_t>(fill));
    StoreI32(r.data(), 0);
    return r;
  }
  int32_t Add(DataFile& f, char fill) {
    int32_t n = -7;
    store_.AddRecord(f, &n, Record(f.record_size(), fill).data());
    return n;
  }
};

TEST_F(DataFileTest, NewFileIsOneStatusRecord) {
  DataFile f;
  store_.CreateDataFile(f, Path("A.DAT"), 94);
  ASSERT_TRUE(store_.success());
  EXPECT_EQ(store_.UsedRecords(f), 0);
  EXPECT_EQ(store_.FileLength(f), 1);
  const std::vector<uint8_t> bytes = ReadFileBytes(Path("A.DAT"));
  ASSERT_EQ(bytes.size(), 94u);
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t want = 0;
    if (i < 4) want = 0xFF;
    if (i == 16) want = 94;
    EXPECT_EQ(bytes[i], want) << "byte " << i;
  }
  store_.CloseDataFile(f);
  // The close writes the record count of 1.
  EXPECT_EQ(LoadI32(ReadFileBytes(Path("A.DAT")).data() + 12), 1);
}

TEST_F(DataFileTest, RecordSizesAreBroughtIntoRange) {
  struct Case {
    int asked;
    int32_t used;
  } cases[] = {{10, 20}, {19, 20}, {20, 20}, {255, 255}, {4096, 4096}, {4097, 4096}, {100000, 4096}};
  for (const Case& c : cases) {
    DataFile f;
    const std::string path = Path(testing::Cat("S", c.asked, ".DAT"));
    store_.CreateDataFile(f, path, c.asked);
    ASSERT_TRUE(store_.success());
    EXPECT_EQ(f.record_size(), c.used) << c.asked;
    store_.CloseDataFile(f);
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(c.used)) << c.asked;
  }
}

TEST_F(DataFileTest, DeletedRecordsAreReusedLastDeletedFirst) {
  DataFile f;
  store_.CreateDataFile(f, Path("B.DAT"), 40);
  EXPECT_EQ(Add(f, 'a'), 1);
  EXPECT_EQ(Add(f, 'b'), 2);
  EXPECT_EQ(Add(f, 'c'), 3);
  store_.DeleteRecord(f, 2);
  EXPECT_EQ(store_.UsedRecords(f), 2);
  EXPECT_EQ(store_.FileLength(f), 4);
  std::vector<uint8_t> r(40);
  store_.GetRecord(f, 2, r.data());
  EXPECT_EQ(LoadI32(r.data()), -1);  // no earlier deleted record
  store_.DeleteRecord(f, 3);
  store_.GetRecord(f, 3, r.data());
  EXPECT_EQ(LoadI32(r.data()), 2);  // links to the record deleted before
  EXPECT_EQ(f.free_head(), 3);
  EXPECT_EQ(f.deleted_count(), 2);
  EXPECT_EQ(Add(f, 'd'), 3);
  EXPECT_EQ(Add(f, 'e'), 2);
  EXPECT_EQ(Add(f, 'f'), 4);
  EXPECT_EQ(store_.UsedRecords(f), 4);
  store_.GetRecord(f, 2, r.data());
  EXPECT_EQ(r[10], 'e');
  store_.CloseDataFile(f);
  EXPECT_FALSE(Failed());
}

TEST_F(DataFileTest, ChainSurvivesCloseAndOpen) {
  DataFile f;
  store_.CreateDataFile(f, Path("C.DAT"), 30);
  for (char c = 'a'; c < 'f'; ++c) Add(f, c);
  store_.DeleteRecord(f, 4);
  store_.DeleteRecord(f, 1);
  store_.CloseDataFile(f);
  const std::vector<uint8_t> bytes = ReadFileBytes(Path("C.DAT"));
  const StatusRecord s = DecodeStatus(bytes.data());
  EXPECT_EQ(s.free_head, 1);
  EXPECT_EQ(s.deleted_count, 2);
  EXPECT_EQ(s.stored_count, 6);
  EXPECT_EQ(s.record_size, 30);
  EXPECT_EQ(LoadI32(bytes.data() + 30), 4);
  EXPECT_EQ(LoadI32(bytes.data() + 4 * 30), -1);

  DataFile g;
  store_.OpenDataFile(g, Path("C.DAT"), 30);
  ASSERT_TRUE(store_.success());
  EXPECT_EQ(store_.UsedRecords(g), 3);
  EXPECT_EQ(Add(g, 'x'), 1);
  EXPECT_EQ(Add(g, 'y'), 4);
  EXPECT_EQ(Add(g, 'z'), 6);
  store_.CloseDataFile(g);
  EXPECT_FALSE(Failed());
}

TEST_F(DataFileTest, RecordCountComesFromTheFileSize) {
  // A program that ends without closing leaves a stale stored count; the
  // next open counts the records in the file.
  {
    DataFile f;
    store_.CreateDataFile(f, Path("D.DAT"), 25);
    Add(f, 'a');
    Add(f, 'b');
  }
  DataFile g;
  store_.OpenDataFile(g, Path("D.DAT"), 25);
  ASSERT_TRUE(store_.success());
  EXPECT_EQ(g.status().stored_count, 0);
  EXPECT_EQ(store_.FileLength(g), 3);
  EXPECT_EQ(store_.UsedRecords(g), 2);
}

TEST_F(DataFileTest, OpenOfAMissingFileReportsTheSystemNumber) {
  DataFile f;
  store_.OpenDataFile(f, Path("NONE.DAT"), 40);
  EXPECT_FALSE(store_.success());
  EXPECT_EQ(store_.status_code(), 2);
  EXPECT_EQ(store_.pending_failure(), 0);
  EXPECT_FALSE(Failed());
  store_.CreateDataFile(f, Path("NODIR/X.DAT"), 40);
  EXPECT_FALSE(store_.success());
  EXPECT_EQ(store_.pending_failure(), 0);
  EXPECT_FALSE(Failed());
}

TEST_F(DataFileTest, DifferentRecordSizeFailsUnlessTolerated) {
  DataFile f;
  store_.CreateDataFile(f, Path("E.DAT"), 94);
  Add(f, 'a');
  store_.CloseDataFile(f);

  DataFile g;
  store_.OpenDataFile(g, Path("E.DAT"), 100);
  EXPECT_EQ(store_.status_code(), 1003);
  ASSERT_EQ(ui_.exit_codes, std::vector<int>{0});
  EXPECT_EQ(ui_.rows[2], "Data File created with different record size");
}

TEST_F(DataFileTest, ToleranceTakesTheRequestedSize) {
  DataFile f;
  store_.CreateDataFile(f, Path("F.DAT"), 94);
  store_.CloseDataFile(f);
  store_.switches().record_size_tolerance = true;
  DataFile g;
  store_.OpenDataFile(g, Path("F.DAT"), 100);
  ASSERT_TRUE(store_.success());
  EXPECT_EQ(g.record_size(), 100);
  store_.CloseDataFile(g);
  EXPECT_EQ(LoadI32(ReadFileBytes(Path("F.DAT")).data() + 16), 100);
  EXPECT_FALSE(Failed());
}

TEST_F(DataFileTest, StatusRecordCannotBeAltered) {
  struct Case {
    const char* what;
    bool put;
  } cases[] = {{"put", true}, {"delete", false}};
  for (const Case& c : cases) {
    testing::RecordingUi ui;
    Store store(clock_, ui);
    store.set_report_path(Path("ZRIOERR.OR"));
    DataFile f;
    const std::string path = Path(std::string(c.what) + ".DAT");
    store.CreateDataFile(f, path, 50);
    int32_t n = 0;
    store.AddRecord(f, &n, Record(50, 'q').data());
    store.FlushDataFile(f);
    const std::vector<uint8_t> before = ReadFileBytes(path);
    if (c.put) {
      store.PutRecord(f, 0, Record(50, 'z').data());
    } else {
      store.DeleteRecord(f, 0);
    }
    EXPECT_EQ(store.status_code(), 2000) << c.what;
    EXPECT_EQ(ReadFileBytes(path), before) << c.what;
    EXPECT_EQ(ui.exit_codes, std::vector<int>{0}) << c.what;
    EXPECT_EQ(ui.rows[1], "Database I/O Fatal Error generated at   : 2000") << c.what;
    EXPECT_EQ(ui.rows[2], "Illegal attempt to alter the STATUS record") << c.what;
    EXPECT_EQ(ui.rows[3], "Press Any Key to Continue") << c.what;
    EXPECT_EQ(ui.keys_read, 1) << c.what;
    const std::vector<std::string> lines = ReadLines(Path("ZRIOERR.OR"));
    ASSERT_EQ(lines.size(), 6u) << c.what;
    EXPECT_EQ(lines[0], "Database I/O Fatal Error generated at  9:7:3 3/5/2024");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "ERROR 2000Illegal attempt to alter the STATUS record");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "File : " + path.substr(0, 66));
    EXPECT_EQ(lines[5], "Record : 0");
  }
}

TEST_F(DataFileTest, GetBeyondTheEndIsAReadError) {
  DataFile f;
  store_.CreateDataFile(f, Path("G.DAT"), 60);
  Add(f, 'a');
  std::vector<uint8_t> r(60);
  store_.GetRecord(f, 5, r.data());
  EXPECT_EQ(store_.status_code(), 100);
  EXPECT_NE(store_.pending_failure(), 0);
  EXPECT_EQ(ui_.rows[2], "Disk read error");
  const std::vector<std::string> lines = ReadLines(Path("ZRIOERR.OR"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "ERROR 100Disk read error");
  EXPECT_EQ(lines[5], "Record : 5");
  // Everything after returns at once while the failure is pending.
  int32_t n = -3;
  store_.AddRecord(f, &n, Record(60, 'b').data());
  EXPECT_EQ(n, -3);
  store_.ClearPendingFailure();
  EXPECT_EQ(Add(f, 'c'), 2);
}

TEST_F(DataFileTest, LongNamesAreCutForReporting) {
  const std::string name(80, 'N');
  DataFile f;
  store_.CreateDataFile(f, Path(name), 40);
  ASSERT_TRUE(store_.success());
  EXPECT_EQ(f.name(), Path(name).substr(0, 66));
  EXPECT_EQ(f.path(), Path(name));
  EXPECT_EQ(f.name().size(), 66u);
  store_.CloseDataFile(f);
  EXPECT_TRUE(std::filesystem::exists(Path(name)));
}

TEST_F(DataFileTest, FlushWritesTheStatusRecordWhileOpen) {
  DataFile f;
  store_.CreateDataFile(f, Path("H.DAT"), 32);
  Add(f, 'a');
  Add(f, 'b');
  store_.DeleteRecord(f, 1);
  // Without shared mode the status record on disk is stale until flushed.
  EXPECT_EQ(LoadI32(ReadFileBytes(Path("H.DAT")).data()), -1);
  store_.FlushDataFile(f);
  const StatusRecord s = DecodeStatus(ReadFileBytes(Path("H.DAT")).data());
  EXPECT_EQ(s.free_head, 1);
  EXPECT_EQ(s.deleted_count, 1);
  EXPECT_EQ(s.stored_count, 3);
  EXPECT_TRUE(f.is_open());
  store_.switches().data_flush = true;
  Add(f, 'c');
  EXPECT_EQ(LoadI32(ReadFileBytes(Path("H.DAT")).data() + 4), 0);
  EXPECT_FALSE(Failed());
}

// Records appended at the end of a file wait in a buffer until it is full,
// the file is flushed or closed, or a transfer reaches them. The same
// operations in shared mode (every record written at once) and without it,
// through the mapped view and by system calls, must leave the same bytes,
// and a record must read back right while it waits.
TEST_F(DataFileTest, AppendedRecordsGiveTheSameBytesAsRecordsWrittenAtOnce) {
  struct Way {
    const char* name;
    bool shared;
    bool view;
  } ways[] = {{"S.DAT", true, false}, {"V.DAT", false, true}, {"C.DAT", false, false}};
  constexpr int32_t kSize = 300;
  // Enough records to fill the buffer several times over.
  const int records = static_cast<int>(3 * Store::kAppendBytes / kSize) + 17;
  for (const Way& way : ways) {
    store_.switches().shared_mode = way.shared;
    store_.set_use_file_view(way.view);
    DataFile f;
    const std::string path = Path(way.name);
    store_.CreateDataFile(f, path, kSize);
    ASSERT_TRUE(store_.success());
    std::vector<uint8_t> back(kSize);
    for (int i = 1; i <= records; ++i) {
      std::vector<uint8_t> r = Record(kSize, static_cast<char>('A' + i % 50));
      StoreI32(r.data() + 4, i);
      int32_t n = 0;
      store_.AddRecord(f, &n, r.data());
      store_.GetRecord(f, n, back.data());
      ASSERT_EQ(back, r) << way.name << " record " << n;
      // The file never holds more than the records added.
      ASSERT_LE(static_cast<int64_t>(std::filesystem::file_size(path)),
                static_cast<int64_t>(store_.FileLength(f)) * kSize)
          << way.name;
      if (i % 7 == 0) {
        // A changed record that may still be waiting.
        std::vector<uint8_t> changed = Record(kSize, 'z');
        StoreI32(changed.data() + 4, -i);
        store_.PutRecord(f, n, changed.data());
        store_.GetRecord(f, n, back.data());
        ASSERT_EQ(back, changed) << way.name << " record " << n;
      }
      if (i % 11 == 0) store_.DeleteRecord(f, n);
      if (i % 13 == 0) {
        // Takes the record just deleted off the chain again.
        store_.AddRecord(f, &n, Record(kSize, 'y').data());
        store_.GetRecord(f, n, back.data());
        EXPECT_EQ(back, Record(kSize, 'y')) << way.name;
      }
    }
    // Written out on request (as before a program ends), then flushed:
    // every record is in the file.
    store_.WriteAppendedRecords();
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)),
              static_cast<int64_t>(store_.FileLength(f)) * kSize)
        << way.name;
    store_.FlushDataFile(f);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)),
              static_cast<int64_t>(store_.FileLength(f)) * kSize)
        << way.name;
    Add(f, 'q');
    store_.CloseDataFile(f);
    ASSERT_FALSE(Failed()) << way.name;
  }
  store_.switches().shared_mode = false;
  store_.set_use_file_view(true);
  const std::vector<uint8_t> shared = ReadFileBytes(Path("S.DAT"));
  EXPECT_GT(shared.size(), Store::kAppendBytes);
  EXPECT_TRUE(ReadFileBytes(Path("V.DAT")) == shared);
  EXPECT_TRUE(ReadFileBytes(Path("C.DAT")) == shared);
}

// A failure while the waiting records are written out is the store's own
// write failure, reported for the first of them; nothing is lost silently.
TEST_F(DataFileTest, AFailedWriteOfWaitingRecordsIsAWriteFailure) {
  struct Moment {
    const char* name;
    bool by_close;  // written out by close, else by filling the buffer
  } moments[] = {{"CLOSE.DAT", true}, {"FULL.DAT", false}};
  for (const Moment& m : moments) {
    store_.ClearPendingFailure();
    ui_.exit_codes.clear();
    DataFile f;
    store_.CreateDataFile(f, Path(m.name), 256);
    ASSERT_TRUE(store_.success());
    // The file may not grow beyond 1000 bytes: writing more fails as a
    // full disk would (the signal that would end the process is ignored).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int added = 0;
    const int limit = m.by_close ? 5 : 1000;
    while (added < limit && !Failed()) {
      Add(f, 'w');
      ++added;
    }
    if (m.by_close) {
      // Five records wait in the buffer; none has failed yet.
      EXPECT_FALSE(Failed());
      store_.CloseDataFile(f);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(Failed()) << m.name;
    EXPECT_EQ(store_.status_code(), 101) << m.name;
    // The write cut short was undone: whole records only.
    EXPECT_EQ(std::filesystem::file_size(Path(m.name)) % 256, 0u) << m.name;
    const std::vector<std::string> lines = ReadLines(Path("ZRIOERR.OR"));
    ASSERT_GE(lines.size(), 6u) << m.name;
    EXPECT_EQ(lines[2], "ERROR 101Disk write error");
    EXPECT_EQ(lines[4], "File : " + Path(m.name).substr(0, 66));
    EXPECT_EQ(lines[5], "Record : 1");
  }
  store_.ClearPendingFailure();
}

}  // namespace
}  // namespace zr::store

namespace zr::store {
namespace {

// Opened for reading only: records and index pages read as ever, a write
// is a failure (never through a view that cannot take it), and closing
// writes nothing, so the files stay byte for byte as they were.
class ReadOnlyTest : public testing::StoreTest {};

TEST_F(ReadOnlyTest, ReadsWorkWritesFailAndClosingWritesNothing) {
  {
    DataFile data;
    IndexFile index;
    store_.CreateDataFile(data, Path("R.DAT"), 40);
    store_.CreateIndex(index, Path("R.K1"), 10, true);
    std::vector<uint8_t> record(40, 'x');
    for (int i = 0; i < 50; ++i) {
      StoreI32(record.data(), 0);
      int32_t n = 0;
      store_.AddRecord(data, &n, record.data());
      Key key("K" + std::to_string(1000 + i));
      store_.AddKey(index, n, key);
    }
    store_.CloseIndex(index);
    store_.CloseDataFile(data);
  }
  const std::vector<uint8_t> data_before = testing::ReadFileBytes(Path("R.DAT"));
  const std::vector<uint8_t> index_before = testing::ReadFileBytes(Path("R.K1"));
  store_.switches().read_only = true;
  DataFile data;
  IndexFile index;
  store_.OpenDataFile(data, Path("R.DAT"), 40);
  store_.OpenIndex(index, Path("R.K1"), 10, true);
  ASSERT_TRUE(store_.success());
  EXPECT_TRUE(data.read_only());
  std::vector<uint8_t> record(40);
  store_.GetRecord(data, 50, record.data());
  EXPECT_EQ(record[4], 'x');
  int count = 0;
  int32_t number = 0;
  Key key;
  for (store_.NextKey(index, &number, &key); store_.success(); store_.NextKey(index, &number, &key)) {
    ++count;
  }
  EXPECT_EQ(count, 50);
  store_.CloseIndex(index);
  store_.CloseDataFile(data);
  EXPECT_FALSE(Failed());
  EXPECT_EQ(testing::ReadFileBytes(Path("R.DAT")), data_before);
  EXPECT_EQ(testing::ReadFileBytes(Path("R.K1")), index_before);

  store_.OpenDataFile(data, Path("R.DAT"), 40);
  store_.PutRecord(data, 3, record.data());
  EXPECT_TRUE(Failed());
  EXPECT_EQ(store_.status_code(), platform::kErrAccessDenied);
  EXPECT_EQ(testing::ReadFileBytes(Path("R.DAT")), data_before);
}

}  // namespace
}  // namespace zr::store
