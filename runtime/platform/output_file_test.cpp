/*
 * Writes through OutputFile to regular files, links, a named pipe, /dev/null and an open
 * descriptor, and then looks at the destination itself. For regular files the tests check that the
 * old contents last until Commit and that no work file remains; for the rest, that the object
 * written to is still the same one. Each test works in its own directory, which is removed
 * afterwards.
 */
#include "runtime/platform/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs that go on at the same time apart. The space
    // and the "ü" put such characters into every path.
    dir_ = fs::temp_directory_path() /
           ("zr_output_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + " dir ü");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts hidden names too, so a ".NAME.partial" left behind would raise the count.
  size_t Entries() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++n;
    return n;
  }
  fs::path dir_;
};

TEST_F(OutputFileTest, ARegularFileIsReplacedWholeAndKeepsItsMode) {
  const std::string target = Path("out put.csv");
  { std::ofstream(target) << "old contents"; }
  // Mode 0600 differs from the 0644 that a new file gets under the common umask 022, so finding it
  // again after Commit shows that it was copied from the old file.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  OutputFile out;
  ASSERT_EQ(out.Open(target), 0);
  EXPECT_FALSE(out.direct());
  ASSERT_EQ(out.Write("new", 3), 0);
  EXPECT_EQ(Read(target), "old contents");  // untouched until the commit
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_EQ(Read(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, AbandonedOutputLeavesTheDestinationAsItWas) {
  const std::string target = Path("kept");
  { std::ofstream(target) << "old"; }
  {
    // No Commit, so the destructor has to remove the work file.
    OutputFile out;
    ASSERT_EQ(out.Open(target), 0);
    ASSERT_EQ(out.Write("half", 4), 0);
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Entries(), 1u);
  {
    OutputFile out;
    // Nothing lies under this name yet, so after Abandon neither it nor its work file may exist:
    // the count stays at 1, for "kept".
    ASSERT_EQ(out.Open(Path("new")), 0);
    out.Abandon();
  }
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, ALinkTheUserNamedIsWrittenThroughAndStaysALink) {
  const std::string target = Path("real");
  { std::ofstream(target) << "old"; }
  fs::create_symlink(target, Path("link"));
  OutputFile out;
  ASSERT_EQ(out.Open(Path("link")), 0);
  ASSERT_EQ(out.Write("through", 7), 0);
  ASSERT_EQ(out.Commit(), 0);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Read(target), "through");
}

// A named pipe and /dev/null are written into, never replaced; a descriptor
// name writes into that descriptor.
TEST_F(OutputFileTest, DevicesPipesAndDescriptorsAreWrittenDirectly) {
  const std::string fifo = Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // Must start before Open: each side's open of a pipe waits for the other, so without the thread
  // Open would hang.
  std::thread reader([&] { got = Read(fifo); });
  {
    OutputFile out;
    ASSERT_EQ(out.Open(fifo), 0);
    EXPECT_TRUE(out.direct());
    ASSERT_EQ(out.Write("through the pipe", 16), 0);
    // Closes the one writing end, which gives the reader its end of file; until then join would
    // not return.
    ASSERT_EQ(out.Commit(), 0);
  }
  reader.join();
  EXPECT_EQ(got, "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));

  struct stat before, after;
  ASSERT_EQ(::stat("/dev/null", &before), 0);
  {
    OutputFile out;
    ASSERT_EQ(out.Open("/dev/null"), 0);
    EXPECT_TRUE(out.direct());
    ASSERT_EQ(out.Write("x", 1), 0);
    ASSERT_EQ(out.Commit(), 0);
  }
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  // A file renamed over /dev/null would have another inode number.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mode, after.st_mode);

  const std::string file = Path("fd target");
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  {
    OutputFile out;
    ASSERT_EQ(out.Open("/dev/fd/" + std::to_string(fd)), 0);
    EXPECT_TRUE(out.direct());
    ASSERT_EQ(out.Write("by descriptor", 13), 0);
    // Closes OutputFile's duplicate, while fd stays open and is closed by the test.
    ASSERT_EQ(out.Commit(), 0);
  }
  ::close(fd);
  EXPECT_EQ(Read(file), "by descriptor");
}

TEST_F(OutputFileTest, DescriptorNames) {
  struct Case {
    const char* path;
    bool is;
    int fd;
  } cases[] = {{"/dev/stdout", true, 1},      {"/dev/stderr", true, 2}, {"/dev/fd/7", true, 7},
               {"/proc/self/fd/12", true, 12}, {"/dev/fd/", false, 0},  {"/dev/fd/x", false, 0},
               {"/dev/null", false, 0}};
  for (const Case& c : cases) {
    int fd = -1;
    EXPECT_EQ(IsDescriptorPath(c.path, &fd), c.is) << c.path;
    if (c.is) {
      EXPECT_EQ(fd, c.fd) << c.path;
    }
  }
}

TEST_F(OutputFileTest, ADirectoryOrAMissingDirectoryIsRefused) {
  OutputFile out;
  EXPECT_NE(out.Open(dir_.string()), 0);
  // The errno is compared because Open returns the mapped number.
  EXPECT_EQ(out.errno_value(), EISDIR);
  // A target that does not exist is accepted at first; it is making the work file in the missing
  // directory that fails.
  EXPECT_NE(out.Open(Path("no such dir/file")), 0);
  EXPECT_EQ(out.errno_value(), ENOENT);
}

}  // namespace
}  // namespace zr::platform
