// Shared mode: two stations on the same files. Within one process two
// stores on two opens of a file lock against each other exactly as two
// processes do (the locks belong to the open file); the last test runs the
// second station as a process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

class SharedModeTest : public testing::StoreTest {
 protected:
  SharedModeTest() : other_(clock_, other_ui_) {
    store_.switches().shared_mode = true;
    other_.switches().shared_mode = true;
    other_.set_report_path(Path("ZRIOERR.OR"));
  }
  std::vector<uint8_t> Record(char fill) const {
    std::vector<uint8_t> r(40, static_cast<uint8_t>(fill));
    StoreI32(r.data(), 0);
    return r;
  }
  // A data file of three records, open in both stations.
  void OpenBoth(DataFile& mine, DataFile& theirs) {
    store_.CreateDataFile(mine, Path("S.DAT"), 40);
    for (char c : {'a', 'b', 'c'}) {
      int32_t n = 0;
      store_.AddRecord(mine, &n, Record(c).data());
    }
    other_.OpenDataFile(theirs, Path("S.DAT"), 40);
    ASSERT_TRUE(other_.success());
  }

  testing::RecordingUi other_ui_;
  Store other_;
};

TEST_F(SharedModeTest, LockedRecordsAreRefusedAndReadAsLocked) {
  DataFile mine, theirs;
  OpenBoth(mine, theirs);
  EXPECT_EQ(store_.LockRecord(mine, 2, false), 0);
  EXPECT_EQ(other_.LockRecord(theirs, 2, false), 33);
  EXPECT_EQ(other_.LockRecord(theirs, 3, false), 0);

  std::vector<uint8_t> r(40, 0xEE);
  other_.GetRecord(theirs, 2, r.data());
  EXPECT_EQ(LoadI32(r.data()), kLockedStatus);
  EXPECT_EQ(r[4], 'b');
  EXPECT_EQ(r[39], 'b');
  EXPECT_TRUE(other_.locked_record());
  EXPECT_EQ(other_.pending_failure(), 0);
  other_.GetRecord(theirs, 1, r.data());
  EXPECT_EQ(LoadI32(r.data()), 0);
  EXPECT_FALSE(other_.locked_record());

  // The holder itself reads its locked record normally.
  store_.GetRecord(mine, 2, r.data());
  EXPECT_EQ(LoadI32(r.data()), 0);
  EXPECT_FALSE(store_.locked_record());

  EXPECT_EQ(store_.LockRecord(mine, 2, true), 0);
  EXPECT_EQ(other_.LockRecord(theirs, 2, false), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("ZRIOERR.OR")));
  EXPECT_TRUE(ui_.exit_codes.empty());
  EXPECT_TRUE(other_ui_.exit_codes.empty());
}

TEST_F(SharedModeTest, EveryStationSeesTheOthersAdds) {
  DataFile mine, theirs;
  OpenBoth(mine, theirs);
  int32_t n = 0;
  other_.AddRecord(theirs, &n, Record('x').data());
  EXPECT_EQ(n, 4);
  store_.AddRecord(mine, &n, Record('y').data());
  EXPECT_EQ(n, 5);
  other_.DeleteRecord(theirs, 2);
  EXPECT_EQ(store_.UsedRecords(mine), 4);
  store_.AddRecord(mine, &n, Record('z').data());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(other_.FileLength(theirs), 6);
  EXPECT_EQ(other_.UsedRecords(theirs), 5);
}

TEST_F(SharedModeTest, LockedStatusRecordComesBackAsAPendingFailure) {
  DataFile mine, theirs;
  OpenBoth(mine, theirs);
  ASSERT_EQ(store_.LockRecord(mine, -1, false), 0);
  // The other station's lock of the status record is refused.
  EXPECT_EQ(other_.LockRecord(theirs, -1, false), 33);
  int32_t n = -9;
  other_.AddRecord(theirs, &n, Record('q').data());
  EXPECT_EQ(n, -9);
  EXPECT_EQ(other_.status_code(), 100);
  EXPECT_NE(other_.pending_failure(), 0);
  // Not fatal, no report for a locked region.
  EXPECT_TRUE(other_ui_.exit_codes.empty());
  EXPECT_FALSE(std::filesystem::exists(Path("ZRIOERR.OR")));

  EXPECT_EQ(store_.LockRecord(mine, -1, true), 0);
  other_.ClearPendingFailure();
  other_.AddRecord(theirs, &n, Record('q').data());
  EXPECT_EQ(n, 4);
  EXPECT_EQ(other_.pending_failure(), 0);
}

TEST_F(SharedModeTest, LockedIndexRetriesThenAsks) {
  IndexFile mine, theirs;
  store_.CreateIndex(mine, Path("S.IDX"), 8, true);
  Key k("ABC");
  store_.AddKey(mine, 1, k);
  other_.OpenIndex(theirs, Path("S.IDX"), 8, true);
  ASSERT_TRUE(other_.success());
  ASSERT_EQ(store_.LockRecord(mine.data(), -1, false), 0);

  // Keys that are not an answer are passed over; R retries 1000 times more,
  // then A gives up.
  other_ui_.keys = {'x', 'r', 'A'};
  int32_t n = 0;
  other_.FindKey(theirs, &n, k);
  const std::string question =
      "Unexpected Locked Index ?? \"R\"etry or \"A\"bort Program [R/A] : ";
  ASSERT_GE(other_ui_.shown.size(), 2u);
  EXPECT_EQ(other_ui_.shown[0], question);
  EXPECT_EQ(other_ui_.shown[1], question);
  EXPECT_EQ(other_ui_.keys_read, 4);  // x, r, A and the fatal screen's key
  EXPECT_EQ(other_ui_.rows[1], "Database I/O Fatal Error generated at   : 100");
  EXPECT_EQ(other_ui_.rows[2], "Disk read error");
  EXPECT_EQ(other_ui_.exit_codes, std::vector<int>{0});
  EXPECT_FALSE(std::filesystem::exists(Path("ZRIOERR.OR")));
}

TEST_F(SharedModeTest, ChangesReachTheFileAtOnce) {
  IndexFile mine, theirs;
  store_.CreateIndex(mine, Path("T.IDX"), 6, true);
  other_.OpenIndex(theirs, Path("T.IDX"), 6, true);
  for (int i = 0; i < 80; ++i) {
    Key k(testing::Cat("K", 100 + i));
    store_.AddKey(mine, i + 1, k);
  }
  // The other station finds every key, the root having moved meanwhile.
  for (int i = 0; i < 80; i += 7) {
    Key k(testing::Cat("K", 100 + i));
    int32_t n = 0;
    other_.FindKey(theirs, &n, k);
    EXPECT_TRUE(other_.success()) << i;
    EXPECT_EQ(n, i + 1);
  }
  Key gone("K150");
  int32_t n = 51;
  other_.DeleteKey(theirs, &n, gone);
  EXPECT_TRUE(other_.success());
  store_.FindKey(mine, &n, gone);
  EXPECT_FALSE(store_.success());
  EXPECT_TRUE(ui_.exit_codes.empty());
  EXPECT_TRUE(other_ui_.exit_codes.empty());
}

// The station program (station_main.cpp) driven through two pipes.
class Station {
 public:
  explicit Station(const char* program) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = fdopen(to_child[1], "w");
    out_ = fdopen(from_child[0], "r");
  }
  ~Station() {
    if (in_ != nullptr) {
      std::fputs("quit\n", in_);
      std::fclose(in_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return in_ != nullptr && out_ != nullptr && pid_ > 0; }
  // Sends one command and returns the answer line.
  std::string Ask(const std::string& command) {
    std::fputs((command + "\n").c_str(), in_);
    std::fflush(in_);
    char line[512];
    if (std::fgets(line, sizeof line, out_) == nullptr) return "<no answer>";
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

 private:
  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
};

TEST_F(SharedModeTest, TwoProcessesShareTheFiles) {
  DataFile mine;
  store_.CreateDataFile(mine, Path("P.DAT"), 40);
  for (char c : {'a', 'b', 'c'}) {
    int32_t n = 0;
    store_.AddRecord(mine, &n, Record(c).data());
  }
  IndexFile index;
  store_.CreateIndex(index, Path("P.IDX"), 8, true);

  Station station(ZR_STORE_STATION);
  ASSERT_TRUE(station.ok());
  ASSERT_EQ(station.Ask(testing::Cat("data ", Path("P.DAT"), " 40")), "ok");
  ASSERT_EQ(station.Ask(testing::Cat("index ", Path("P.IDX"), " 8")), "ok");

  // The station's lock is refused here, and its record reads as locked.
  EXPECT_EQ(station.Ask("lock 2"), "0");
  EXPECT_EQ(store_.LockRecord(mine, 2, false), 33);
  std::vector<uint8_t> r(40);
  store_.GetRecord(mine, 2, r.data());
  EXPECT_EQ(LoadI32(r.data()), kLockedStatus);
  EXPECT_EQ(r[5], 'b');
  EXPECT_TRUE(store_.locked_record());
  // Retried once the station lets go, the lock is granted.
  EXPECT_EQ(station.Ask("unlock 2"), "0");
  EXPECT_EQ(store_.LockRecord(mine, 2, false), 0);

  // And the other way round.
  EXPECT_EQ(station.Ask("lock 2"), "33");
  EXPECT_EQ(station.Ask("get 2"), "-100 1");
  EXPECT_EQ(station.Ask("get 1"), "0 0");
  EXPECT_EQ(store_.LockRecord(mine, 2, true), 0);
  EXPECT_EQ(station.Ask("lock 2"), "0");
  EXPECT_EQ(station.Ask("unlock 2"), "0");

  // Records and keys added by one station are found by the other.
  EXPECT_EQ(station.Ask("add xyz"), "4");
  int32_t n = 0;
  store_.AddRecord(mine, &n, Record('m').data());
  EXPECT_EQ(n, 5);
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(station.Ask(testing::Cat("addkey ", i + 1, " KEY", 100 + i)),
              "1");
  }
  Key k("KEY137");
  store_.FindKey(index, &n, k);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(n, 38);
  Key mine_key("AAA");
  store_.AddKey(index, 99, mine_key);
  EXPECT_EQ(station.Ask("find AAA"), "1 99");
  EXPECT_EQ(station.Ask("close"), "ok");
  EXPECT_TRUE(ui_.exit_codes.empty());
}

// A station whose add met the other's locked status record has a failure
// pending; its locks and releases must still reach the file, or it would
// leave a record locked for everyone (a release that did nothing) or hold
// a record together with the other station (a lock that did nothing).
TEST_F(SharedModeTest, LocksWorkWhileARefusedAddLeftAFailurePending) {
  DataFile mine;
  store_.CreateDataFile(mine, Path("Q.DAT"), 40);
  for (char c : {'a', 'b', 'c', 'd', 'e', 'f', 'g'}) {
    int32_t n = 0;
    store_.AddRecord(mine, &n, Record(c).data());
  }
  Station station(ZR_STORE_STATION);
  ASSERT_TRUE(station.ok());
  ASSERT_EQ(station.Ask(testing::Cat("data ", Path("Q.DAT"), " 40")), "ok");
  ASSERT_EQ(station.Ask("lock -1"), "0");
  ASSERT_EQ(station.Ask("lock 7"), "0");

  ASSERT_EQ(store_.LockRecord(mine, 5, false), 0);
  int32_t n = -9;
  store_.AddRecord(mine, &n, Record('q').data());
  ASSERT_EQ(n, -9);
  ASSERT_EQ(store_.status_code(), 100);
  const uint8_t pending = store_.pending_failure();
  ASSERT_NE(pending, 0);

  // The release is real: the other station gets record 5.
  EXPECT_EQ(store_.LockRecord(mine, 5, true), 0);
  EXPECT_EQ(station.Ask("lock 5"), "0");
  // Records the other station holds are refused, also with the failure pending.
  EXPECT_EQ(store_.LockRecord(mine, 7, false), 33);
  EXPECT_EQ(store_.LockRecord(mine, 5, false), 33);
  // A free record is really taken: the other station is refused it.
  EXPECT_EQ(store_.LockRecord(mine, 3, false), 0);
  EXPECT_EQ(station.Ask("lock 3"), "33");
  // The failure is still the one the add left.
  EXPECT_EQ(store_.pending_failure(), pending);
  EXPECT_EQ(store_.status_code(), 100);

  // Once the status record is free the add goes through.
  EXPECT_EQ(station.Ask("unlock -1"), "0");
  store_.ClearPendingFailure();
  store_.AddRecord(mine, &n, Record('q').data());
  EXPECT_EQ(n, 8);
  EXPECT_EQ(station.Ask("close"), "ok");
  EXPECT_TRUE(ui_.exit_codes.empty());
}

// With waiting for locks, a key operation that meets another station's
// lock on the index waits for it instead of using up its retries and
// asking the locked-index question.
TEST_F(SharedModeTest, AKeyOperationWaitsForTheOtherStationsIndexLock) {
  IndexFile index;
  store_.CreateIndex(index, Path("W.IDX"), 8, true);
  Key k("ABC");
  store_.AddKey(index, 1, k);
  Station station(ZR_STORE_STATION);
  ASSERT_TRUE(station.ok());
  ASSERT_EQ(station.Ask(testing::Cat("data ", Path("W.IDX"), " ", 36 * 8 + 329)), "ok");
  ASSERT_EQ(station.Ask("lock -1"), "0");

  store_.switches().wait_for_locks = true;
  store_.set_key_retry_count(2);
  std::thread release([&] { station.Ask("unlock -1"); });
  int32_t n = 0;
  store_.FindKey(index, &n, k);
  release.join();
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(ui_.shown.empty());
  EXPECT_TRUE(ui_.exit_codes.empty());
}

}  // namespace
}  // namespace zr::store
