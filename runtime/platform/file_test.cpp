#include "runtime/platform/file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zr_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST(MapErrnoTest, MapsToTheSystemNumbers) {
  struct Case {
    int err;
    int code;
  } cases[] = {
      {0, 0},        {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4}, {EACCES, 5},
      {EPERM, 5},    {EROFS, 5},   {EBADF, 6},   {ENOMEM, 8},  {EINVAL, 12}, {EAGAIN, 33},
      {ENOSPC, 101}, {EDQUOT, 101}, {EXDEV, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(MapErrno(c.err), c.code) << "errno " << c.err;
}

TEST_F(FileTest, WritesReadsAndReportsShortTransfers) {
  File f;
  ASSERT_EQ(f.Create(Path("A.DAT")), 0);
  const char data[] = "0123456789";
  ASSERT_EQ(f.WriteAt(5, data, 10), 0);
  int64_t size = -1;
  ASSERT_EQ(f.Size(&size), 0);
  EXPECT_EQ(size, 15);
  char back[10] = {};
  ASSERT_EQ(f.ReadAt(5, back, 10), 0);
  EXPECT_EQ(std::memcmp(back, data, 10), 0);
  // The hole before the first write reads as zero bytes.
  char hole[5] = {1, 1, 1, 1, 1};
  ASSERT_EQ(f.ReadAt(0, hole, 5), 0);
  for (char c : hole) EXPECT_EQ(c, 0);
  // Reading past the end is a short read.
  EXPECT_EQ(f.ReadAt(10, back, 10), kErrReadFault);
  EXPECT_EQ(f.ReadAt(-1, back, 1), kErrReadFault);
  ASSERT_EQ(f.Truncate(3), 0);
  ASSERT_EQ(f.Size(&size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(f.Sync(), 0);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.ReadAt(0, back, 1), kErrInvalidHandle);
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
  File f;
  ASSERT_EQ(f.Create(Path("B.DAT")), 0);
  ASSERT_EQ(f.WriteAt(0, "abc", 3), 0);
  f.Close();
  ASSERT_EQ(f.Create(Path("B.DAT")), 0);
  int64_t size = -1;
  ASSERT_EQ(f.Size(&size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(FileTest, OpenFailuresGiveTheSystemNumbers) {
  File f;
  EXPECT_EQ(f.Open(Path("MISSING.DAT")), kErrFileNotFound);
  ASSERT_EQ(f.Create(Path("PLAIN")), 0);
  f.Close();
  // A path through a plain file as if it were a directory.
  EXPECT_EQ(f.Open(Path("PLAIN") + "/X.DAT"), kErrPathNotFound);
  EXPECT_FALSE(f.is_open());
}

TEST_F(FileTest, LocksOfOneOpenFileHoldAgainstAnother) {
  File a, b;
  ASSERT_EQ(a.Create(Path("C.DAT")), 0);
  ASSERT_EQ(a.WriteAt(0, "0123456789", 10), 0);
  ASSERT_EQ(b.Open(Path("C.DAT")), 0);

  ASSERT_EQ(a.Lock(4, 4), 0);
  EXPECT_EQ(b.Lock(6, 2), kErrLockViolation);
  bool locked = false;
  ASSERT_EQ(b.TestLock(0, 5, &locked), 0);
  EXPECT_TRUE(locked);
  ASSERT_EQ(b.TestLock(8, 2, &locked), 0);
  EXPECT_FALSE(locked);
  // The holder's own lock does not count against it.
  ASSERT_EQ(a.TestLock(0, 10, &locked), 0);
  EXPECT_FALSE(locked);

  // Closing a third descriptor of the same file keeps the lock.
  {
    File c;
    ASSERT_EQ(c.Open(Path("C.DAT")), 0);
  }
  EXPECT_EQ(b.Lock(4, 4), kErrLockViolation);

  ASSERT_EQ(a.Unlock(4, 4), 0);
  EXPECT_EQ(b.Lock(4, 4), 0);
  EXPECT_EQ(a.Lock(4, 1), kErrLockViolation);
  // Closing the holder releases its locks.
  b.Close();
  EXPECT_EQ(a.Lock(4, 1), 0);
}

TEST_F(FileTest, ViewIsTheFilesContent) {
  File f;
  ASSERT_EQ(f.Create(Path("V.DAT")), 0);
  ASSERT_EQ(f.WriteAt(0, "abcdefgh", 8), 0);
  FileView view;
  ASSERT_EQ(view.Cover(f, 8, true), 0);
  EXPECT_EQ(std::memcmp(view.data(), "abcdefgh", 8), 0);
  // A write through the descriptor shows in the view, and the other way.
  ASSERT_EQ(f.WriteAt(2, "XY", 2), 0);
  EXPECT_EQ(view.data()[2], 'X');
  view.mutable_data()[7] = 'Z';
  char back[8];
  ASSERT_EQ(f.ReadAt(0, back, 8), 0);
  EXPECT_EQ(std::memcmp(back, "abXYefgZ", 8), 0);
  // Growing the file and covering more keeps the view whole.
  std::string big(3 << 20, 'q');
  ASSERT_EQ(f.WriteAt(8, big.data(), big.size()), 0);
  ASSERT_EQ(view.Cover(f, 8 + static_cast<int64_t>(big.size()), false), 0);
  EXPECT_EQ(view.data()[7], 'Z');
  EXPECT_EQ(view.data()[8 + big.size() - 1], 'q');
  EXPECT_EQ(view.mutable_data(), nullptr);  // a read-only view
  view.Reset();
  EXPECT_EQ(view.size(), 0);
}

TEST_F(FileTest, AWritableViewThatGrowsKeepsItsContentAndWrites) {
  File f;
  ASSERT_EQ(f.Create(Path("G.DAT")), 0);
  ASSERT_EQ(f.WriteAt(0, "abcdefgh", 8), 0);
  FileView view;
  ASSERT_EQ(view.Cover(f, 8, true), 0);
  view.mutable_data()[0] = 'A';
  // Grown well past what was mapped at first, twice over.
  for (int round = 1; round <= 2; ++round) {
    std::string more(static_cast<size_t>(3 << 20) * static_cast<size_t>(round), 'm');
    int64_t size = 0;
    ASSERT_EQ(f.Size(&size), 0);
    ASSERT_EQ(f.WriteAt(size, more.data(), more.size()), 0);
    ASSERT_EQ(view.Cover(f, size + static_cast<int64_t>(more.size()), true), 0);
    EXPECT_EQ(view.data()[0], 'A');
    EXPECT_EQ(view.data()[7], 'h');
    EXPECT_EQ(view.data()[size + static_cast<int64_t>(more.size()) - 1], 'm');
    ASSERT_NE(view.mutable_data(), nullptr);
    view.mutable_data()[size] = static_cast<uint8_t>('0' + round);
    char back = 0;
    ASSERT_EQ(f.ReadAt(size, &back, 1), 0);
    EXPECT_EQ(back, '0' + round);
  }
  char first = 0;
  ASSERT_EQ(f.ReadAt(0, &first, 1), 0);
  EXPECT_EQ(first, 'A');
}

TEST_F(FileTest, ReleasedPagesOfAViewLoseNothing) {
  File f;
  ASSERT_EQ(f.Create(Path("R.DAT")), 0);
  const std::string bytes(1 << 20, 'r');
  ASSERT_EQ(f.WriteAt(0, bytes.data(), bytes.size()), 0);
  FileView view;
  ASSERT_EQ(view.Cover(f, static_cast<int64_t>(bytes.size()), true), 0);
  // Written through the view, not yet committed, then released.
  view.mutable_data()[5000] = 'W';
  view.mutable_data()[700000] = 'X';
  view.Release(0, 800000);
  view.Release(3, 1);               // less than a page: nothing
  view.Release(900000, 1 << 30);    // past the mapping: held to it
  view.Release(-5, 10);             // refused
  EXPECT_EQ(view.data()[5000], 'W');
  EXPECT_EQ(view.data()[700000], 'X');
  EXPECT_EQ(view.data()[4999], 'r');
  char back = 0;
  ASSERT_EQ(f.ReadAt(700000, &back, 1), 0);
  EXPECT_EQ(back, 'X');
}

TEST_F(FileTest, RemoveAndRename) {
  File f;
  ASSERT_EQ(f.Create(Path("D.DAT")), 0);
  f.Close();
  EXPECT_EQ(RenameFile(Path("D.DAT"), Path("E.DAT")), 0);
  EXPECT_EQ(f.Open(Path("D.DAT")), kErrFileNotFound);
  EXPECT_EQ(RemoveFile(Path("E.DAT")), 0);
  EXPECT_EQ(RemoveFile(Path("E.DAT")), kErrFileNotFound);
}

TEST(OpenFileLimitTest, RaisesTheLimitToAtLeast255) {
  ASSERT_EQ(RaiseOpenFileLimit(255), 0);
  EXPECT_GE(OpenFileLimit(), 255);
}

}  // namespace
}  // namespace zr::platform
