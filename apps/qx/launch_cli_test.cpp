/*
 * Runs the qx-launch commands in this process, with an environment that points to a temporary work
 * directory. The work files are written at the paths WorkFiles::For derives from the same
 * environment, so test and command mean the same files. A block lives on after the command that
 * made it, so a test frees it or shows that it is gone.
 */
#include "apps/qx/launch_cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/qx/work_files.h"
#include "runtime/platform/path.h"
#include "runtime/platform/settings_dir.h"

namespace zr::qx {
namespace {

namespace fs = std::filesystem;

class LaunchCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::MakeTempDirectory("qx_launch_cli");
    env_.Set("ESPATH", dir_ + "/work");  // no closing separator
    // Only the first three characters reach the file names, as SAVCHAIN.ST1 below shows.
    env_.Set("QXSTN", "ST1X");
    files_ = WorkFiles::For(env_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    return RunLaunchCli(args, env_, out_, err_);
  }

  std::string dir_;
  platform::Environment env_;
  WorkFiles files_;
  std::ostringstream out_, err_;
};

TEST_F(LaunchCliTest, NewPeriodRemovesWhatAnEarlierOneLeft) {
  EXPECT_EQ(files_.chain, dir_ + "/work/SAVCHAIN.ST1");
  ASSERT_TRUE(files_.Prepare());
  for (const std::string& path : {files_.chain, files_.loop_batch, files_.launch_directory}) {
    ASSERT_EQ(platform::WritePrivateFile(path, "old"), 0);
  }
  ASSERT_EQ(Run({"new"}), 0) << err_.str();
  const std::string block = out_.str().substr(0, out_.str().find('\n'));
  for (const std::string& path : {files_.chain, files_.loop_batch, files_.launch_directory}) {
    EXPECT_FALSE(fs::exists(path)) << path;
  }
  EXPECT_EQ(fs::status(files_.directory).permissions(), fs::perms::owner_all);
  EXPECT_EQ(Run({"free", block}), 0) << err_.str();
}

// Takes what is written and then fails to deliver it, as a full disk does.
class UndeliveredBuffer final : public std::stringbuf {
 protected:
  // Flushing the stream calls this, and -1 puts the stream into its failed state. The text stays
  // in the buffer, where the test reads the argument.
  int sync() override { return -1; }
};

TEST_F(LaunchCliTest, ABlockWhoseArgumentCannotBeWrittenIsRemovedAgain) {
  UndeliveredBuffer buffer;
  std::ostream out(&buffer);
  EXPECT_EQ(RunLaunchCli({"new"}, env_, out, err_), 1);
  const std::string block = buffer.str().substr(0, buffer.str().find('\n'));
  // Makes sure that a whole argument was written; otherwise "free" below would fail for the wrong
  // reason.
  ASSERT_EQ(block.size(), 12u) << buffer.str();
  EXPECT_EQ(Run({"free", block}), 1) << "a block nobody can name is left behind";
}

TEST_F(LaunchCliTest, LoopBatchIsTakenOnceAndOnlyWhenPrivate) {
  ASSERT_TRUE(files_.Prepare());
  ASSERT_EQ(platform::WritePrivateFile(files_.loop_batch, "echo one\n"), 0);
  EXPECT_EQ(Run({"batch"}), 0);
  EXPECT_EQ(out_.str(), "echo one\n");
  EXPECT_FALSE(fs::exists(files_.loop_batch));
  EXPECT_EQ(Run({"batch"}), 1) << "read once";
  // One that others may write to, or a symlink, is never run, and removed.
  std::ofstream(files_.loop_batch) << "touch PWNED\n";
  fs::permissions(files_.loop_batch, fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_write | fs::perms::others_write);
  EXPECT_EQ(Run({"batch"}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_FALSE(fs::exists(files_.loop_batch));
  const std::string target = dir_ + "/elsewhere";
  ASSERT_EQ(platform::WritePrivateFile(target, "touch PWNED\n"), 0);
  // The target is itself a private file, so the link alone is the ground for refusal.
  fs::create_symlink(target, files_.loop_batch);
  EXPECT_EQ(Run({"batch"}), 1);
  // Asks for the link itself, since exists would follow it; the target must outlast the link's
  // removal.
  EXPECT_FALSE(fs::is_symlink(files_.loop_batch));
  EXPECT_TRUE(fs::exists(target));
}

}  // namespace
}  // namespace zr::qx
