#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/platform/exit_steps.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"
#include "runtime/store/test_support.h"

namespace zr::store {
namespace {

using testing::ReadFileBytes;
using testing::ReadLines;

TEST(CodeTextTest, GivesTheTextOfEachCode) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {2, "FILE NOT FOUND"},
      {5, "ACCESS DENIED"},
      {100, "Disk read error"},
      {101, "Disk write error"},
      {201, "Range check error"},
      {1003, "Data File created with different record size"},
      {1004, "Index File created with different key or page size"},
      {2000, "Illegal attempt to alter the STATUS record"},
      {7, "ERROR UNRECOGNIZED ??"},
      {33, "ERROR UNRECOGNIZED ??"},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeText(c.code), c.text) << c.code;
}

class FailureTest : public testing::StoreTest {
 protected:
  std::vector<uint8_t> Blank(int32_t size) const { return std::vector<uint8_t>(size, 0); }
};

TEST_F(FailureTest, ReportGoesToTheCurrentDirectoryAndIsSkippedWhenItCannotBeWritten) {
  struct Case {
    std::string directory;
    bool report;
  } cases[] = {{dir_.string(), true}, {"/proc", false}};  // /proc takes no new file, even for root
  const std::filesystem::path before = std::filesystem::current_path();
  for (const Case& c : cases) {
    testing::RecordingUi ui;
    Store store(clock_, ui);  // report path: ZRIOERR.OR in the current directory
    DataFile f;
    store.CreateDataFile(f, Path("R.DAT"), 40);
    std::filesystem::current_path(c.directory);
    std::vector<uint8_t> r(40);
    store.GetRecord(f, 3, r.data());
    std::filesystem::current_path(before);
    EXPECT_EQ(std::filesystem::exists(std::filesystem::path(c.directory) / "ZRIOERR.OR"), c.report)
        << c.directory;
    EXPECT_EQ(ui.rows[1], "Database I/O Fatal Error generated at   : 100") << c.directory;
    EXPECT_EQ(ui.rows[2], "Disk read error") << c.directory;
    EXPECT_EQ(ui.exit_codes, std::vector<int>{0}) << c.directory;
  }
  const std::vector<std::string> lines = ReadLines(Path("ZRIOERR.OR"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "ERROR 100Disk read error");
  EXPECT_EQ(lines[4], "File : " + Path("R.DAT").substr(0, 66));
  EXPECT_EQ(lines[5], "Record : 3");
}

TEST_F(FailureTest, ReportWithoutAFileNameHasFourLines) {
  IndexFile ix;
  // An index that cannot be created raises the failure (a data file would
  // only clear the success flag); with no name the report has no File and
  // Record lines.
  store_.CreateIndex(ix, "", 10, false);
  EXPECT_EQ(store_.status_code(), 2);
  const std::vector<std::string> lines = ReadLines(Path("ZRIOERR.OR"));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Database I/O Fatal Error generated at  9:7:3 3/5/2024");
  EXPECT_EQ(lines[2], "ERROR 2FILE NOT FOUND");
}

TEST_F(FailureTest, HookRunsOnceAndItsCallsDoNothingAfterADataFailure) {
  DataFile f;
  store_.CreateDataFile(f, Path("H.DAT"), 30);
  int32_t n = 0;
  store_.AddRecord(f, &n, Blank(30).data());
  int calls = 0;
  store_.RegisterFatalHook([&] {
    ++calls;
    // The data failure is still pending: this close does nothing.
    store_.CloseDataFile(f);
    store_.PutRecord(f, 0, Blank(30).data());
  });
  store_.PutRecord(f, 0, Blank(30).data());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(store_.fatal_hook_called());
  EXPECT_TRUE(f.is_open());
  EXPECT_EQ(LoadI32(ReadFileBytes(Path("H.DAT")).data() + 12), 0);  // no status written
  EXPECT_EQ(ui_.exit_codes, std::vector<int>{0});
  // A second failure later in the run does not call the hook again.
  store_.ClearPendingFailure();
  store_.DeleteRecord(f, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ui_.exit_codes, (std::vector<int>{0, 0}));
}

TEST_F(FailureTest, HookCallsRunAfterAKeyFailure) {
  IndexFile ix;
  store_.CreateIndex(ix, Path("B.IDX"), 6, false);
  for (int i = 0; i < 10; ++i) {
    Key k(testing::Cat("KEY", i));
    store_.AddKey(ix, i + 1, k);
  }
  store_.CloseIndex(ix);
  // Damage the only page: an item count above 36.
  {
    std::vector<uint8_t> bytes = ReadFileBytes(Path("B.IDX"));
    bytes[IndexRecordSize(6)] = 99;
    platform::File out;
    ASSERT_EQ(out.Open(Path("B.IDX")), 0);
    ASSERT_EQ(out.WriteAt(0, bytes.data(), bytes.size()), 0);
  }
  DataFile other;
  store_.CreateDataFile(other, Path("O.DAT"), 30);
  int calls = 0;
  store_.RegisterFatalHook([&] {
    ++calls;
    // The key failure was cleared before the hook: its calls run, and a
    // failure among them does not call the hook again.
    store_.CloseDataFile(other);
    store_.PutRecord(other, 0, Blank(30).data());
  });
  store_.OpenIndex(ix, Path("B.IDX"), 6, false);
  Key k("KEY3");
  int32_t n = 0;
  store_.FindKey(ix, &n, k);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(other.is_open());
  EXPECT_EQ(LoadI32(ReadFileBytes(Path("O.DAT")).data() + 12), 1);  // closed by the hook
  // The hook's own failure shows its screen first (a real program ends
  // there), and its report replaces the first one.
  EXPECT_EQ(ui_.shown.front(), "Database I/O Fatal Error generated at   : 2000");
  EXPECT_EQ(ui_.rows[1], "Database I/O Fatal Error generated at   : 201");
  EXPECT_EQ(ui_.rows[2], "Range check error");
  const std::vector<std::string> lines = ReadLines(Path("ZRIOERR.OR"));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "ERROR 2000Illegal attempt to alter the STATUS record");
  EXPECT_EQ(ui_.exit_codes, (std::vector<int>{0, 0}));
}

TEST_F(FailureTest, OperationsReturnAtOnceWhileAFailureIsPending) {
  DataFile f;
  store_.CreateDataFile(f, Path("P.DAT"), 30);
  IndexFile ix;
  store_.CreateIndex(ix, Path("P.IDX"), 6, false);
  std::vector<uint8_t> r(30);
  store_.GetRecord(f, 9, r.data());  // fails: beyond the end
  ASSERT_NE(store_.pending_failure(), 0);
  const size_t shown = ui_.shown.size();
  Key k("ABC");
  store_.AddKey(ix, 1, k);
  EXPECT_FALSE(store_.success());
  int32_t n = -5;
  store_.AddRecord(f, &n, r.data());
  EXPECT_EQ(n, -5);
  EXPECT_EQ(store_.FileLength(f), 1);
  EXPECT_EQ(ui_.shown.size(), shown);  // nothing more was raised
  store_.ClearPendingFailure();
  store_.AddKey(ix, 1, k);
  EXPECT_TRUE(store_.success());
}

// The console fallback really ends the process, with exit code 0, after the
// program's exit steps.
TEST(ConsoleFailureUiTest, FatalScreenEndsTheProgramWithExitCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string dir = (std::filesystem::temp_directory_path() / "zr_store_console_ui").string();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  EXPECT_EXIT(
      {
        std::freopen("/dev/null", "r", stdin);
        platform::ExitSteps steps;
        steps.Install("say", [] { std::fputs("exit step ran\n", stderr); });
        ConsoleFailureUi ui(&steps);
        platform::VirtualClock clock(platform::LocalTime{});
        Store store(clock, ui);
        store.set_report_path(dir + "/ZRIOERR.OR");
        DataFile f;
        store.CreateDataFile(f, dir + "/C.DAT", 30);
        store.DeleteRecord(f, 0);
        std::fputs("not reached\n", stderr);
        std::exit(5);
      },
      ::testing::ExitedWithCode(0),
      "Database I/O Fatal Error generated at   : 2000\nIllegal attempt to alter the STATUS "
      "record\nPress Any Key to Continue\nexit step ran\n");
  std::filesystem::remove_all(dir);
}

// The report's place: the first directory that takes it whole. A directory
// that cannot take a file (here /proc) passes it to the next; a link
// planted under the report's name is replaced, its target never written.
TEST_F(FailureTest, ReportGoesToTheFirstDirectoryThatTakesItAndNeverThroughALink) {
  const std::filesystem::path work = dir_ / "work dir ü";
  std::filesystem::create_directories(work);
  const std::string victim = Path("victim");
  { std::FILE* f = std::fopen(victim.c_str(), "w"); std::fputs("precious", f); std::fclose(f); }
  std::filesystem::create_symlink(victim, work / "ZRIOERR.OR");
  testing::RecordingUi ui;
  Store store(clock_, ui);
  store.set_report_directories([&] { return std::vector<std::string>{"/proc", work.string()}; });
  DataFile f;
  store.CreateDataFile(f, Path("R.DAT"), 40);
  std::vector<uint8_t> r(40);
  store.GetRecord(f, 3, r.data());
  EXPECT_EQ(store.report_written_to(), (work / "ZRIOERR.OR").string());
  EXPECT_FALSE(std::filesystem::is_symlink(work / "ZRIOERR.OR"));
  EXPECT_EQ(ReadLines(victim), std::vector<std::string>{"precious"});
  const std::vector<std::string> lines = ReadLines((work / "ZRIOERR.OR").string());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "ERROR 100Disk read error");
  EXPECT_NE(store.report_text().find("ERROR 100Disk read error"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work / "ZRIOERR.O_"));
}

// On a full disk (a file-size limit stands in for it) the earlier report
// stays whole instead of becoming an empty file.
TEST_F(FailureTest, AReportThatCannotBeWrittenWholeLeavesTheEarlierOne) {
  const std::string earlier = "an earlier report\n";
  {
    std::FILE* f = std::fopen(Path("ZRIOERR.OR").c_str(), "w");
    std::fputs(earlier.c_str(), f);
    std::fclose(f);
  }
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        testing::RecordingUi ui;
        Store store(clock_, ui);
        store.set_report_directories([&] { return std::vector<std::string>{dir_.string()}; });
        DataFile f;
        store.CreateDataFile(f, Path("R.DAT"), 40);
        struct rlimit limit;
        limit.rlim_cur = 10;
        limit.rlim_max = 10;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<uint8_t> r(40);
        store.GetRecord(f, 3, r.data());
        std::exit(store.report_written_to().empty() ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadLines(Path("ZRIOERR.OR")), std::vector<std::string>{"an earlier report"});
  EXPECT_FALSE(std::filesystem::exists(Path("ZRIOERR.O_")));
}

// Without a screen the failure is one line and no key is waited for.
TEST_F(FailureTest, AProgramWithoutAScreenGetsOneLineAndNoKeyWait) {
  class LineUi final : public FailureUi {
   public:
    void ShowRow(int, std::string_view text) override { lines.emplace_back(text); }
    void ClearRow(int) override {}
    int ReadKey() override { return ++keys, 13; }
    void EndProgram(int) override {}
    bool asks_for_key() const override { return false; }
    std::vector<std::string> lines;
    int keys = 0;
  } ui;
  Store store(clock_, ui);
  store.set_report_directories([&] { return std::vector<std::string>{dir_.string()}; });
  DataFile f;
  store.CreateDataFile(f, Path("R.DAT"), 40);
  std::vector<uint8_t> r(40);
  store.GetRecord(f, 3, r.data());
  ASSERT_EQ(ui.lines.size(), 1u);
  EXPECT_EQ(ui.lines[0], "the record store failed: ERROR 100 Disk read error (report in " +
                             Path("ZRIOERR.OR") + ")");
  EXPECT_EQ(ui.keys, 0);
}

}  // namespace
}  // namespace zr::store
