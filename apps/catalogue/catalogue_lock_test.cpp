/*
 * Checks who is let in beside whom, and what the lock file holds after each kind of ending.
 * Several CatalogueLock objects in one process stand for several programs; this works because the
 * locks belong to the open file and not to the process. A killed writer is imitated with Abandon,
 * which drops the lock and leaves the text. Tests read the lock file directly to compare its text
 * or its absence with what the next Take reports.
 */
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
  // Opens the file separately and takes no lock, so the text can be read while a CatalogueLock
  // holds it. A missing file also gives an empty string.
  std::string LockFileText() {
    std::ifstream in(LockPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// The three kinds of holder: an exclusive writer, a station (shared mode),
// a reader without shared mode.
constexpr LockMode kKinds[] = {LockMode::kExclusive, LockMode::kShared, LockMode::kRead};
const char* KindName(LockMode mode) {
  return mode == LockMode::kExclusive ? "exclusive" : mode == LockMode::kShared ? "station" : "reader";
}

TEST_F(CatalogueLockTest, WhoIsLetInBesideWhom) {
  // allowed[first][second]: a second program of that kind beside the first.
  const bool allowed[3][3] = {{false, false, false},  // beside an exclusive writer
                              {false, true, false},   // beside a station
                              {false, false, true}};  // beside a reader
  // Goes through all nine pairs, f being the kind that comes first and g the kind that comes
  // second.
  for (int f = 0; f < 3; ++f) {
    for (int g = 0; g < 3; ++g) {
      SCOPED_TRACE(std::string(KindName(kKinds[g])) + " beside " + KindName(kKinds[f]));
      CatalogueLock first("keepsake");
      ASSERT_EQ(first.Take(Dir(), kKinds[f]), Outcome::kTaken);
      CatalogueLock second("keepsake-csv");
      EXPECT_EQ(second.Take(Dir(), kKinds[g]), allowed[f][g] ? Outcome::kTaken : Outcome::kInUse);
      if (kKinds[f] == LockMode::kExclusive) {
        EXPECT_EQ(second.holder().program, "keepsake");
        // Both locks live in this process, so the pid in the file is the test's own.
        EXPECT_EQ(second.holder().pid, ::getpid());
        EXPECT_EQ(second.InUseText(),
                  "The catalogue is in use by keepsake (pid " + std::to_string(::getpid()) + ").");
      } else if (!allowed[f][g]) {
        EXPECT_EQ(second.InUseText(), "The catalogue is in use by another program.");
      }
      // Nothing of a refused program stays: once the first has gone, any
      // kind has the catalogue to itself.
      second.Release();
      first.Release();
      // With a station first and a reader second, for example, an exclusive writer and then a
      // reader must each get the catalogue. A lock left over from the refused reader would stop
      // the writer.
      for (LockMode alone : {LockMode::kExclusive, kKinds[g]}) {
        CatalogueLock next("salvo");
        EXPECT_EQ(next.Take(Dir(), alone), Outcome::kTaken) << KindName(alone) << " afterwards";
        next.Release();
      }
      // An exclusive writer's clean end and the last reader remove the
      // file; stations leave it empty.
      if (fs::exists(LockPath())) {
        EXPECT_EQ(LockFileText(), "");
      }
      // Each pair must start without a lock file. Removing one that is not there is no error.
      fs::remove(LockPath());
    }
  }
}

TEST_F(CatalogueLockTest, ManyReadersTogetherAndAWriterAfterThem) {
  {
    CatalogueLock readers[3] = {CatalogueLock("ksheet"), CatalogueLock("kcolumn"),
                                CatalogueLock("keepsake-csv")};
    for (CatalogueLock& r : readers) ASSERT_EQ(r.TakeToRead(Dir(), false), Outcome::kTaken);
    CatalogueLock station("keepsake");
    EXPECT_EQ(station.Take(Dir(), LockMode::kShared), Outcome::kInUse);
    // Two of three readers leave; the lock of the third must still keep out a station and a
    // writer.
    readers[0].Release();
    readers[1].Release();
    EXPECT_EQ(station.Take(Dir(), LockMode::kShared), Outcome::kInUse) << "one reader is left";
    CatalogueLock writer("keepsake");
    EXPECT_EQ(writer.Take(Dir(), LockMode::kExclusive), Outcome::kInUse);
  }
  // The third reader never called Release: its destructor did, at the end of the block, and
  // removed the empty file.
  EXPECT_FALSE(fs::exists(LockPath())) << "the last reader leaves nothing behind";
  CatalogueLock writer("keepsake");
  ASSERT_EQ(writer.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
  EXPECT_FALSE(writer.not_closed_properly()) << "an empty file means nothing";
  writer.Release();
  EXPECT_FALSE(fs::exists(LockPath()));
}

TEST_F(CatalogueLockTest, AWriterThatDidNotEndCleanlyIsFoundByTheNext) {
  {
    CatalogueLock killed("keepsake");
    ASSERT_EQ(killed.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
    EXPECT_FALSE(killed.not_closed_properly());
    // The exact text of an unmarked writer, with no recovery line.
    EXPECT_EQ(LockFileText(), "program=keepsake\npid=" + std::to_string(::getpid()) + "\n");
    killed.Abandon();  // as a kill leaves it: the file, no lock
  }
  CatalogueLock reader("ksheet");
  // The text alone keeps nobody out, since no lock is held. A station reports what it finds but
  // does not write, so the exclusive writer further down finds the same text.
  ASSERT_EQ(reader.Take(Dir(), LockMode::kShared), Outcome::kTaken);
  EXPECT_TRUE(reader.not_closed_properly());
  reader.Release();
  EXPECT_TRUE(fs::exists(LockPath())) << "a reader removes nothing";

  CatalogueLock next("keepsake");
  ASSERT_EQ(next.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
  // Take settles this before it writes its own text, so the answer is about the writer before, not
  // about this one.
  EXPECT_TRUE(next.not_closed_properly());
  EXPECT_EQ(next.last_writer().program, "keepsake");
  // Without a recovery mark the clean end removes the file, and with it the old warning: the next
  // writer finds nothing.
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
    // A clean end, but marked_ is set, so the file and its text stay.
    lock.Release();
  }
  CatalogueLock salvo("salvo");
  ASSERT_EQ(salvo.Take(Dir(), LockMode::kExclusive), Outcome::kTaken);
  EXPECT_TRUE(salvo.not_closed_properly());
  EXPECT_TRUE(salvo.marked());
  // The new writer's name has replaced the old one, while the recovery line was carried over.
  EXPECT_NE(LockFileText().find("program=salvo\n"), std::string::npos);
  EXPECT_NE(LockFileText().find("recovery=needed\n"), std::string::npos);
  // In the other order the file would stay, because Release looks at the mark.
  salvo.ClearRecoveryMark();
  salvo.Release();
  EXPECT_FALSE(fs::exists(LockPath()));
}

TEST_F(CatalogueLockTest, APlantedSymlinkIsNeverFollowed) {
  const std::string target = Path("target");
  { std::ofstream(target) << "keep me\n"; }
  fs::create_symlink(target, LockPath());
  CatalogueLock lock("keepsake");
  // Had the link been followed, the writer's text would have gone into the target. Its 8 bytes are
  // "keep me" and a newline.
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
  // Neither line has a "=", so both are skipped and nothing counts as named.
  EXPECT_FALSE(ParseLockText("garbage\n\x1b[2J", &holder, &mark));
  EXPECT_TRUE(ParseLockText("program=a\x1b[2Jb\n", &holder, &mark));
  // Only the escape character goes; "[2J" is printable and stays between "a" and "b".
  EXPECT_EQ(holder.program, "a[2Jb") << "control characters are never kept";
}

}  // namespace
}  // namespace zr::catalogue
