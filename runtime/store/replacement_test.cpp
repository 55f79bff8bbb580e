/*
 * Checks the replacement of files from both sides: a Commit that runs through, and the recovery of
 * what an interrupted one leaves. The fixture gives each test its own directory with small text
 * files, whose contents "old" or "new" show which version ended up in place. No process is killed
 * here; the interrupted states are built by hand from work files and journal texts, then handed to
 * FinishInterruptedReplacement.
 */
#include "runtime/store/replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr::store {
namespace {

namespace fs = std::filesystem;

class ReplacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs apart, and the space and "ä" put a
    // non-ASCII path through the code.
    dir_ = fs::temp_directory_path() /
           ("zr_replace_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + " ä");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // One test takes the write bit from the directory; without it back, remove_all could not
    // delete the entries.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  std::string P(const std::string& n) const { return (dir_ / n).string(); }
  void Put(const std::string& n, const std::string& text) const {
    std::ofstream(P(n), std::ios::binary) << text;
  }
  std::string Get(const std::string& n) const {
    std::ifstream in(P(n), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(ReplacementTest, ReplacesEveryFileKeepingModesAndLeavesNoJournal) {
  Put("A", "old a");
  Put("B", "old b");
  // A gets owner-only bits, which a newly made work file lacks under a common umask, so the check
  // below depends on the copy made by Commit.
  fs::permissions(P("A"), fs::perms::owner_read | fs::perms::owner_write);
  Put(".A.work", "new a");
  Put(".B.work", "new b");
  Replacement r(dir_.string());
  r.Add(".A.work", "A");
  r.Add(".B.work", "B");
  std::string error;
  ASSERT_TRUE(r.Commit(&error)) << error;
  EXPECT_EQ(Get("A"), "new a");
  EXPECT_EQ(Get("B"), "new b");
  EXPECT_EQ(fs::status(P("A")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(P(std::string(kReplacementJournal))));
  EXPECT_EQ(FinishInterruptedReplacement(dir_.string()).kind, ReplacementOutcome::Kind::kNothing);
}

// The states a kill can leave, one by one: the next program's call makes
// the files all new (journal whole) or leaves them all old (no journal).
TEST_F(ReplacementTest, FinishesWhatAKilledProgramDecided) {
  struct Case {
    const char* name;
    bool journal;             // the journal was put in place
    bool a_renamed;           // .A.work already renamed over A
    const char* journal_work; // a half-written journal left, or null
    ReplacementOutcome::Kind kind;
    const char* a;
    const char* b;
  } cases[] = {
      {"before the journal", false, false, nullptr, ReplacementOutcome::Kind::kNothing, "old a",
       "old b"},
      {"journal half written", false, false, "ZRREPL 1\n.A.work\tA\n",
       ReplacementOutcome::Kind::kNothing, "old a", "old b"},
      {"journal in place", true, false, nullptr, ReplacementOutcome::Kind::kFinished, "new a",
       "new b"},
      {"between the renames", true, true, nullptr, ReplacementOutcome::Kind::kFinished, "new a",
       "new b"},
  };
  for (const Case& c : cases) {
    // A work file or journal left from the previous case would change the next one's outcome, so
    // each starts empty.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Put("A", "old a");
    Put("B", "old b");
    Put(".B.work", "new b");
    // Imitates a kill between the two renames: A is already new and .A.work is gone, so only B is
    // left to move.
    if (c.a_renamed) {
      Put("A", "new a");
    } else {
      Put(".A.work", "new a");
    }
    if (c.journal) Put(std::string(kReplacementJournal), "ZRREPL 1\n.A.work\tA\n.B.work\tB\nend 2\n");
    if (c.journal_work != nullptr) Put(std::string(kReplacementJournalWork), c.journal_work);
    const ReplacementOutcome got = FinishInterruptedReplacement(dir_.string());
    EXPECT_EQ(got.kind, c.kind) << c.name;
    if (c.kind == ReplacementOutcome::Kind::kFinished) {
      EXPECT_NE(got.message.find("finished"), std::string::npos) << c.name;
    }
    EXPECT_EQ(Get("A"), c.a) << c.name;
    EXPECT_EQ(Get("B"), c.b) << c.name;
    EXPECT_FALSE(fs::exists(P(std::string(kReplacementJournal)))) << c.name;
    EXPECT_FALSE(fs::exists(P(std::string(kReplacementJournalWork)))) << c.name;
  }
}

TEST_F(ReplacementTest, ADamagedJournalOrOneNamingOutsideFilesIsNotUsed) {
  // In turn: one entry where the end line says two, a slash in the work name, a slash in the file
  // name, and text without a line break.
  for (const char* journal : {"ZRREPL 1\n.A.work\tA\nend 2\n", "ZRREPL 1\n../x\tA\nend 1\n",
                              "ZRREPL 1\n.A.work\t/etc/passwd\nend 1\n", "garbage"}) {
    Put("A", "old a");
    Put(".A.work", "new a");
    Put(std::string(kReplacementJournal), journal);
    const ReplacementOutcome got = FinishInterruptedReplacement(dir_.string());
    EXPECT_EQ(got.kind, ReplacementOutcome::Kind::kFailed) << journal;
    EXPECT_EQ(Get("A"), "old a") << journal;
  }
}

TEST_F(ReplacementTest, AReaderThatCannotWriteTheDirectoryIsToldSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes any directory";
  Put("A", "old a");
  Put(".A.work", "new a");
  Put(std::string(kReplacementJournal), "ZRREPL 1\n.A.work\tA\nend 1\n");
  // Reading and searching stay allowed, so the journal and .A.work are found and it is the rename
  // that fails.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  const ReplacementOutcome got = FinishInterruptedReplacement(dir_.string());
  EXPECT_EQ(got.kind, ReplacementOutcome::Kind::kFailed);
  // A damaged journal gives kFailed too; this text shows that the rename step was reached.
  EXPECT_NE(got.message.find("cannot be finished"), std::string::npos);
  EXPECT_EQ(Get("A"), "old a");
}

}  // namespace
}  // namespace zr::store
