#include "apps/catalogue/catalogue_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/catalogue/test_catalogue.h"

namespace zr::catalogue {
namespace {

namespace fs = std::filesystem;
using platform::LockMode;
using Outcome = CatalogueLock::Outcome;

class CatalogueLockTest : public testing::CatalogueTest {
 protected:
  std::string LockPath() { return Path(std::string(kLockFileName)); }
  std::string LockFileText() {
    std::ifstream in(LockPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(CatalogueLockTest, OneWriterOrManyReaders) {
  // What a second program gets, for each mode the first one holds.
  struct Case {
    LockMode first;
    LockMode second;
    Outcome outcome;
  } cases[] = {{LockMode::kExclusive, LockMode::kExclusive, Outcome::kInUse},
               {LockMode::kExclusive, LockMode::kShared, Outcome::kInUse},
               {LockMode::kShared, LockMode::kExclusive, Outcome::kInUse},
               {LockMode::kShared, LockMode::kShared, Outcome::kTaken}};
  for (const Case& c : cases) {
    CatalogueLock first("keepsake");
    ASSERT_EQ(first.Take(Dir(), c.first), Outcome::kTaken);
    CatalogueLock second("keepsake-csv");
    EXPECT_EQ(second.Take(Dir(), c.second), c.outcome);
    if (c.first == LockMode::kExclusive) {
      EXPECT_EQ(second.holder().program, "keepsake");
      EXPECT_EQ(second.holder().pid, ::getpid());
      EXPECT_EQ(second.InUseText(),
                "The catalogue is in use by keepsake (pid " + std::to_string(::getpid()) + ").");
    }
    second.Release();
    first.Release();
    // A clean end leaves no text; holders that share the file leave it
    // there (empty), since removing it would turn away one coming then.
    if (c.first == LockMode::kShared) {
      EXPECT_EQ(LockFileText(), "");
      fs::remove(LockPath());
    }
    EXPECT_FALSE(fs::exists(LockPath())) << "a clean end leaves nothing";
  }
}

TEST_F(CatalogueLockTest, AWriterThatDidNotEndCleanlyIsFoundByTheNext) {
  {
    CatalogueLock killed("keepsake");
    ASSERT_EQ(killed.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
    EXPECT_FALSE(killed.not_closed_properly());
    EXPECT_EQ(LockFileText(), "program=keepsake\npid=" + std::to_string(::getpid()) + "\n");
    killed.Abandon();  // as a kill leaves it: the file, no lock
  }
  CatalogueLock reader("ksheet");
  ASSERT_EQ(reader.Take(Dir(), LockMode::kShared), Outcome::kTaken);
  EXPECT_TRUE(reader.not_closed_properly());
  reader.Release();
  EXPECT_TRUE(fs::exists(LockPath())) << "a reader removes nothing";

  CatalogueLock next("keepsake");
  ASSERT_EQ(next.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
  EXPECT_TRUE(next.not_closed_properly());
  EXPECT_EQ(next.last_writer().program, "keepsake");
  next.Release();
  EXPECT_FALSE(fs::exists(LockPath()));
  CatalogueLock after("keepsake");
  ASSERT_EQ(after.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
  EXPECT_FALSE(after.not_closed_properly());
}

TEST_F(CatalogueLockTest, AMarkForRecoveryOutlivesACleanEnd) {
  {
    CatalogueLock lock("keepsake");
    ASSERT_EQ(lock.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
    lock.MarkForRecovery();
    lock.Release();
  }
  CatalogueLock salvo("salvo");
  ASSERT_EQ(salvo.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
  EXPECT_TRUE(salvo.not_closed_properly());
  EXPECT_TRUE(salvo.marked());
  EXPECT_NE(LockFileText().find("program=salvo\n"), std::string::npos);
  EXPECT_NE(LockFileText().find("recovery=needed\n"), std::string::npos);
  salvo.ClearRecoveryMark();
  salvo.Release();
  EXPECT_FALSE(fs::exists(LockPath()));
}

TEST_F(CatalogueLockTest, APlantedSymlinkIsNeverFollowed) {
  const std::string target = Path("target");
  { std::ofstream(target) << "keep me\n"; }
  fs::create_symlink(target, LockPath());
  CatalogueLock lock("keepsake");
  EXPECT_EQ(lock.Take(Dir(), LockMode::kExclusive), Outcome::kFailed);
  EXPECT_EQ(fs::file_size(target), 8u);
}

TEST_F(CatalogueLockTest, LockTextIsReadBackAndOddTextNamesNobody) {
  LockHolder holder;
  bool mark = false;
  EXPECT_TRUE(ParseLockText(LockText({"salvo", 42}, true), &holder, &mark));
  EXPECT_EQ(holder.program, "salvo");
  EXPECT_EQ(holder.pid, 42);
  EXPECT_TRUE(mark);
  EXPECT_FALSE(ParseLockText("", &holder, &mark));
  EXPECT_FALSE(ParseLockText("garbage\n\x1b[2J", &holder, &mark));
  EXPECT_TRUE(ParseLockText("program=a\x1b[2Jb\n", &holder, &mark));
  EXPECT_EQ(holder.program, "a[2Jb") << "control characters are never kept";
}

}  // namespace
}  // namespace zr::catalogue
