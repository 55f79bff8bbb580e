#include "runtime/platform/file.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Whatever is planted under a work file's name, creating the file never
// writes through it: a symbolic link to another file, a hard link to it, a
// directory, a named pipe. A regular leftover is removed first (a hard link
// loses only its name), anything else is refused and left as it was.
TEST_F(FileTest, CreateNeverWritesThroughWhatIsPlantedUnderTheName) {
  const std::string victim = Path("victim");
  {
    File f;
    ASSERT_EQ(f.Create(victim), 0);
    ASSERT_EQ(f.WriteAt(0, "precious", 8), 0);
  }
  const auto victim_text = [&] {
    File f;
    char buf[9] = {};
    if (f.OpenReadOnly(victim) != 0 || f.ReadAt(0, buf, 8) != 0) return std::string("gone");
    return std::string(buf);
  };
  fs::create_symlink(victim, Path("link"));
  fs::create_hard_link(victim, Path("hard"));
  fs::create_directory(Path("dir"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int create;     // what Create gives
    int exclusive;  // what CreateExclusive gives
  } cases[] = {{"link", 5, 5}, {"hard", 0, 5}, {"dir", 5, 5}, {"fifo", 5, 5}, {"fresh", 0, 0}};
  for (const Case& c : cases) {
    File f;
    EXPECT_EQ(f.CreateExclusive(Path(c.name)), c.exclusive) << c.name;
    f.Close();
    if (c.exclusive == 0) fs::remove(Path(c.name));
    EXPECT_EQ(f.Create(Path(c.name)), c.create) << c.name;
    if (c.create == 0) {
      EXPECT_EQ(f.WriteAt(0, "X", 1), 0) << c.name;
    }
    f.Close();
    EXPECT_EQ(victim_text(), "precious") << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_EQ(fs::file_size(Path("hard")), 1u);  // a new file of its own now
}

TEST_F(FileTest, RemoveLeftoverRemovesOnlyRegularFiles) {
  { File f; ASSERT_EQ(f.Create(Path("left")), 0); }
  fs::create_symlink(Path("left"), Path("link"));
  bool removed = false;
  EXPECT_EQ(RemoveLeftover(Path("link"), &removed), 5);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(fs::exists(Path("left")));
  EXPECT_EQ(RemoveLeftover(Path("left"), &removed), 0);
  EXPECT_TRUE(removed);
  EXPECT_EQ(RemoveLeftover(Path("left"), &removed), 0);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
}

TEST_F(FileTest, CopyModeAndOwnerKeepsThePermissionBits) {
  { File f; ASSERT_EQ(f.Create(Path("old")), 0); }
  { File f; ASSERT_EQ(f.Create(Path("new")), 0); }
  fs::permissions(Path("old"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(CopyModeAndOwner(Path("old"), Path("new")), 0);
  EXPECT_EQ(fs::status(Path("new")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(CopyModeAndOwner(Path("missing"), Path("new")), 0);
  EXPECT_EQ(ProbeReadable(Path("missing")), ENOENT);
  EXPECT_EQ(ProbeReadable(dir_.string()), EISDIR);
  EXPECT_EQ(ProbeReadable(Path("new")), 0);
  EXPECT_EQ(ErrnoText(ENOENT), std::string(std::strerror(ENOENT)));
}

}  // namespace
}  // namespace zr::platform
