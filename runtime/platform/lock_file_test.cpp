#include "runtime/platform/lock_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>

#include "runtime/platform/file.h"
#include "runtime/platform/path.h"

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

class LockFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDirectory("lock_file_test");
    path_ = dir_ + "/KEEPSK1.LCK";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // One byte of the file locked through an open file of its own, as a
  // holder has it between setting its own byte and testing the other's.
  int HoldByte(off_t byte, short type) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    return fd;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(LockFileTest, ACallerHalfWayInKeepsTheOtherSideOut) {
  // A station that has set its byte (0) and not yet tested the readers'
  // keeps a reader out, and a reader half-way in (byte 1) keeps a station
  // out: of two that come at the same instant, never both enter.
  struct Case {
    off_t byte;
    LockMode refused;
    LockMode allowed;
  } cases[] = {{0, LockMode::kRead, LockMode::kShared}, {1, LockMode::kShared, LockMode::kRead}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    const int half_way = HoldByte(c.byte, F_RDLCK);
    LockFile other;
    EXPECT_EQ(other.Acquire(path_, c.refused), kErrLockViolation);
    EXPECT_FALSE(other.held());
    EXPECT_EQ(other.Acquire(path_, LockMode::kExclusive), kErrLockViolation);
    EXPECT_EQ(other.Acquire(path_, c.allowed), 0);
    other.Release();
    ::close(half_way);
    EXPECT_EQ(other.Acquire(path_, LockMode::kExclusive), 0) << "nothing of the refused stays";
  }
}

TEST_F(LockFileTest, TheSetUpOfOneHolderWaitsForAnother) {
  LockFile first;
  LockFile second;
  ASSERT_EQ(first.Acquire(path_, LockMode::kShared), 0);
  ASSERT_EQ(second.Acquire(path_, LockMode::kShared), 0);
  ASSERT_EQ(first.BeginSetUp(), 0);
  std::promise<void> found_held;
  std::future<int> got = std::async(std::launch::async, [&] {
    return second.BeginSetUp([&found_held] { found_held.set_value(); });
  });
  found_held.get_future().wait();  // the second found the byte held
  first.EndSetUp();                // and is let in only now
  EXPECT_EQ(got.get(), 0);
  // The second holds it now: the first waits in turn.
  bool waited = false;
  std::future<int> again = std::async(std::launch::async, [&] {
    return first.BeginSetUp([&] { waited = true; second.EndSetUp(); });
  });
  EXPECT_EQ(again.get(), 0);
  EXPECT_TRUE(waited);
  first.EndSetUp();
  // Free: taken at once, nothing to wait for.
  waited = false;
  EXPECT_EQ(second.BeginSetUp([&] { waited = true; }), 0);
  EXPECT_FALSE(waited);
  // The set-up byte is no holder's kind: it never keeps a reader or a
  // writer out.
  second.Release();
  first.Release();
  LockFile setting_up;
  ASSERT_EQ(setting_up.Acquire(path_, LockMode::kShared), 0);
  ASSERT_EQ(setting_up.BeginSetUp(), 0);
  LockFile station;
  EXPECT_EQ(station.Acquire(path_, LockMode::kShared), 0);
}

TEST_F(LockFileTest, AReaderWhoMayOnlyReadTheLockFileStillLocks) {
  { LockFile maker; ASSERT_EQ(maker.Acquire(path_, LockMode::kRead), 0); }
  ASSERT_EQ(::chmod(path_.c_str(), 0400), 0);
  if (::access(path_.c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
  LockFile reader;
  EXPECT_EQ(reader.Acquire(path_, LockMode::kRead), 0);
  LockFile writer;
  EXPECT_EQ(writer.Acquire(path_, LockMode::kExclusive), kErrAccessDenied);
}

}  // namespace
}  // namespace zr::platform
