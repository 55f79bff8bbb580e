// The keepsake-csv and keepsake-sample programs as a user runs them.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/process.h"
#include "runtime/platform/suite_test_support.h"

namespace zr::catalogue::csv {
namespace {

namespace fs = std::filesystem;

using platform::testing::BuiltProgram;
using Result = platform::testing::ProgramRun;

// Maps the name of each entry in dir to its content, read in binary mode so that line ends stay as
// they are. Hidden files are listed too, so comparing two snapshots also shows a working copy left
// behind.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

class CsvProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::testing::IsBuilt("keepsake-csv")) {
      GTEST_SKIP() << "ZR_BUILD_DIR does not point at the built programs";
    }
    dir_ = platform::testing::MakeTestDirectory("zr_keepsake_cli_");
    // Only "cat" is made here: the import refuses a data directory that does not exist, while
    // "sample" is left for keepsake-sample to fill.
    fs::create_directories(dir_ / "cat");
  }
  void TearDown() override { fs::remove_all(dir_); }

  static Result Run(const std::vector<std::string>& args) {
    return platform::testing::RunProgram(args);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // The record store's own check of a catalogue (skipped when the checker
  // is not built): both indexes against the data file, key fields at their
  // offsets in the item record.
  void ExpectClean(const std::string& dir) {
    const std::string zrdump = BuiltProgram("zrdump");
    if (!fs::exists(zrdump)) return;
    const Result r = Run({zrdump, "--check", dir + "/KEEPSK1.DAT", dir + "/KEEPSK1.K1", "173",
                          dir + "/KEEPSK1.K2", "132"});
    EXPECT_EQ(r.status.code, 0) << r.out;
  }

  fs::path dir_;
};

TEST_F(CsvProgramTest, SampleExportAndReimportRoundTripThroughThePrograms) {
  const std::string csv = BuiltProgram("keepsake-csv");
  const Result sample = Run({BuiltProgram("keepsake-sample"), Path("sample")});
  ASSERT_TRUE(sample.status.exited && sample.status.code == 0);
  const Result out = Run({csv, "export", Path("sample")});
  ASSERT_EQ(out.status.code, 0);
  EXPECT_EQ(out.out.substr(0, 13), "TYPE_OF_ITEM,");
  EXPECT_NE(out.out.find("Caf\xC3\xA9 de Paris"), std::string::npos) << "accents survive";
  EXPECT_EQ(Run({csv, "export", Path("sample"), Path("sample.csv")}).status.code, 0);
  EXPECT_EQ(Run({csv, "import", Path("cat"), Path("sample.csv")}).status.code, 0);
  // The photos came along; their paths name each catalogue's own folder.
  std::string expected = out.out;
  const std::string from = Path("sample") + "/PHOTOS/";
  // The search resumes at the replaced spot and still ends, because the new text names "cat" and
  // so does not contain the old prefix. Without this swap the two exports would differ in their
  // photo paths.
  for (size_t at = expected.find(from); at != std::string::npos; at = expected.find(from, at)) {
    expected.replace(at, from.size(), Path("cat") + "/PHOTOS/");
  }
  EXPECT_NE(expected.find(Path("cat") + "/PHOTOS/robot.png;" + Path("cat") + "/PHOTOS/robot-back.png"),
            std::string::npos);
  EXPECT_EQ(Run({csv, "export", Path("cat")}).out, expected);
  for (const char* photo : {"chest.png", "robot-back.png"}) {
    std::ifstream a(Path("sample") + "/PHOTOS/" + photo, std::ios::binary);
    std::ifstream b(Path("cat") + "/PHOTOS/" + photo, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}),
              std::string(std::istreambuf_iterator<char>(b), {}))
        << photo;
  }
  ExpectClean(Path("sample"));
  ExpectClean(Path("cat"));
  EXPECT_FALSE(fs::exists(Path("sample.csv.partial")));
  const Result by_maker = Run({csv, "export", Path("cat"), "--by", "maker"});
  EXPECT_EQ(by_maker.status.code, 0);
  // The first CR LF plus 2 is where the first data row starts; its first 14 characters cover the
  // type, the description and the start of the maker that sorts first.
  EXPECT_EQ(by_maker.out.substr(by_maker.out.find("\r\n") + 2, 14), "COIN,Thaler,AU");
  EXPECT_EQ(Run({BuiltProgram("keepsake-sample"), Path("sample")}).status.code, 1)
      << "an existing catalogue is left alone";
}

TEST_F(CsvProgramTest, ExitCodesTellFailureFromSuccess) {
  const std::string csv = BuiltProgram("keepsake-csv");
  std::ofstream(Path("bad.csv")) << "TYPE_OF_ITEM,CURRENT_VALUE\nok,1\nbad,1.5\n";
  // The expected codes are 2 for a command line that is not accepted, 1 for work that failed and 0
  // for success. None of these runs may leave anything behind, because the directory must still be
  // empty after the loop.
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{csv}, 2},
      {{csv, "merge", Path("cat")}, 2},
      {{csv, "import", Path("cat")}, 2},
      {{csv, "import", Path("cat"), Path("bad.csv"), "--by", "maker", "--fast"}, 2},
      {{csv, "export", Path("cat"), "--by", "colour"}, 2},
      {{csv, "export", Path("cat")}, 1},  // no catalogue yet
      {{csv, "import", Path("cat"), Path("bad.csv")}, 1},
      {{csv, "import", Path("cat"), Path("bad.csv"), "--dry-run"}, 1},
      {{csv, "import", Path("cat"), Path("bad.csv"), "--skip-bad", "--dry-run"}, 0},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_TRUE(r.status.exited);
    EXPECT_EQ(r.status.code, c.code) << c.args.size() << " arguments, last " << c.args.back();
  }
  // is_empty counts hidden files too. The import without --skip-bad stores the good row in its
  // working copies before it meets the bad one, so this also shows that the copies were removed.
  EXPECT_TRUE(fs::is_empty(dir_ / "cat"));
  EXPECT_EQ(Run({csv, "import", Path("cat"), Path("bad.csv"), "--skip-bad"}).status.code, 0);
  EXPECT_EQ(Snapshot(dir_ / "cat").size(), 3u);
}

TEST_F(CsvProgramTest, SigintPartWayLeavesTheDirectoryAsItWas) {
  const std::string csv = BuiltProgram("keepsake-csv");
  {
    std::ofstream seed(Path("seed.csv"));
    seed << "TYPE_OF_ITEM\nSEED\n";
    std::ofstream big(Path("big.csv"));
    big << "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,MEMO\n";
    // Each item takes two lines of the file because its quoted memo holds a line break. 40 types
    // and 997 makers over 400,000 rows give many equal keys, and the size keeps the import busy
    // long enough to be interrupted.
    for (int i = 0; i < 400000; ++i) {
      big << "TYPE " << i % 40 << ",item " << i << ",MAKER " << i % 997 << ",\"memo\nline\"\n";
    }
  }
  // A catalogue has to exist first, so that the import works on copies of it and the snapshot has
  // something to compare.
  ASSERT_EQ(Run({csv, "import", Path("cat"), Path("seed.csv")}).status.code, 0);
  const auto before = Snapshot(dir_ / "cat");

  platform::ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({csv, "import", Path("cat"), Path("big.csv")}, {}, &error)) << error;
  // Wait until the working copy of the data file has grown well past the
  // copied catalogue: the import is then in the middle of the rows.
  const fs::path work = dir_ / "cat" / ".KEEPSK1.DAT.import";
  // The limit keeps the test from waiting forever; when it passes, the signal is sent all the
  // same.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::error_code ec;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto size = fs::file_size(work, ec);
    // ec is tested first: while the file is missing, file_size returns the largest value of its
    // type, which would pass the size test. The bound is 255 * 2000 = 510,000 bytes.
    if (!ec && size > 255u * 2000) break;
    std::this_thread::yield();
  }
  ASSERT_TRUE(child.Signal(SIGINT));
  const platform::ChildProcess::Status status = child.Wait();
  // The program is expected to end by the signal itself, not with an exit code, so that its caller
  // can tell an interruption from a failure.
  EXPECT_TRUE(status.signalled);
  EXPECT_EQ(status.signal_number, SIGINT);
  EXPECT_EQ(Snapshot(dir_ / "cat"), before) << "no copies left, the catalogue unchanged";
  ExpectClean(Path("cat"));
}

}  // namespace
}  // namespace zr::catalogue::csv
