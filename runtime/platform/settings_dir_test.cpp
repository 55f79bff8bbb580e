/*
 * Checks which directories the environment selects and how private files behave on a real file
 * system. Each test gets a fresh temporary directory, removed afterwards, and builds its paths
 * inside it. The directory choice is tested as a table of variables and expected texts, without
 * creating anything. The file tests write through WritePrivateFile, then look at mode, content and
 * leftover ".new" names, including with symlinks in the way and with writes that must fail.
 */
#include "runtime/platform/settings_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/platform/path.h"

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

class SettingsDirTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeTempDirectory("settings_dir_test"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static unsigned Mode(const std::string& path) {
    // lstat looks at the entry itself, so a symlink would show its own mode instead of its
    // target's. The mask keeps the set-id and sticky bits too, so a comparison with 0600 is exact.
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  }
  std::string dir_;
};

TEST_F(SettingsDirTest, SettingsAndWorkDirectoriesFollowTheEnvironment) {
  using Vars = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Vars vars;
    std::string settings;
    std::string work;
  } cases[] = {
      {"only HOME", {{"HOME", "/h/ann"}}, "/h/ann/.config/keepsake/", "/h/ann/.local/state/keepsake/"},
      {"XDG directories",
       {{"HOME", "/h/ann"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_STATE_HOME", "/st"}},
       "/cfg/keepsake/", "/st/keepsake/"},
      {"the runtime directory before the state directory",
       {{"HOME", "/h"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_STATE_HOME", "/st"}},
       "/h/.config/keepsake/", "/run/user/1000/keepsake/"},
      {"ZRSETTINGS and ESPATH win, a separator added",
       {{"HOME", "/h"}, {"ZRSETTINGS", "/my set"}, {"ESPATH", "/w/crème"},
        {"XDG_RUNTIME_DIR", "/run/x"}},
       "/my set/", "/w/crème/"},
      {"a closing separator kept as it is", {{"ZRSETTINGS", "/s/"}, {"ESPATH", "/e/"}}, "/s/", "/e/"},
      {"empty values count as unset",
       {{"HOME", "/h"}, {"ZRSETTINGS", ""}, {"ESPATH", ""}, {"XDG_RUNTIME_DIR", ""}},
       "/h/.config/keepsake/", "/h/.local/state/keepsake/"},
  };
  // Each environment holds just the listed variables, so the real HOME of the user running the
  // tests has no influence.
  for (const Case& c : cases) {
    const Environment env(c.vars);
    EXPECT_EQ(SettingsDirectory(env), c.settings) << c.what;
    EXPECT_EQ(WorkDirectory(env), c.work) << c.what;
  }
}

TEST_F(SettingsDirTest, MadeDirectoriesArePrivate) {
  const std::string deep = Path("a/b/keepsake");
  ASSERT_TRUE(EnsureDirectory(deep));
  EXPECT_EQ(Mode(Path("a")), 0700u);
  EXPECT_EQ(Mode(deep), 0700u);
  EXPECT_TRUE(EnsureDirectory(deep)) << "an existing directory is fine";
  std::ofstream(Path("file")) << "x";
  // The file makes mkdir fail with EEXIST, which is let through; the closing directory test then
  // gives false.
  EXPECT_FALSE(EnsureDirectory(Path("file")));
}

TEST_F(SettingsDirTest, PrivateFilesAre0600WhateverTheUmask) {
  // With a umask of 0 nothing is masked out, so the mode 0600 must come from the code. The umask
  // belongs to the whole process and is put back before the checks that can end the test.
  const mode_t old = ::umask(0);
  const std::string path = Path("QX.SET");
  // The length is given because the text holds a zero byte: 3 + 1 + 3 = 7. Without it the string
  // would stop after "one".
  EXPECT_EQ(WritePrivateFile(path, std::string("one\0two", 7)), 0);
  ::umask(old);
  EXPECT_EQ(Mode(path), 0600u);
  std::string back;
  ASSERT_TRUE(ReadPrivateFile(path, &back));
  EXPECT_EQ(back, std::string("one\0two", 7));
  EXPECT_FALSE(fs::exists(path + ".new"));
  // Rewriting a file that was made readable by others makes it private again.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_FALSE(ReadPrivateFile(path, &back)) << "a file others can read is not trusted";
  EXPECT_EQ(WritePrivateFile(path, "new"), 0);
  EXPECT_EQ(Mode(path), 0600u);
  ASSERT_TRUE(ReadPrivateFile(path, &back));
  // The shorter text stands alone, with nothing left of the seven bytes before it.
  EXPECT_EQ(back, "new");
}

TEST_F(SettingsDirTest, PlantedSymlinksAreNeitherFollowedNorRead) {
  const std::string target = Path("victim");
  std::ofstream(target) << "keep me";
  // The target itself would pass the mode check, so the refusal below is due to the symlink and
  // not to the target's permissions.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // A symlink under the real name and one under the fresh name.
  fs::create_symlink(target, Path("SAVCHAIN."));
  fs::create_symlink(target, Path("SAVCHAIN..new"));
  std::string back;
  EXPECT_FALSE(ReadPrivateFile(Path("SAVCHAIN."), &back));
  // The link at the ".new" name is unlinked before the file is created, and the rename then
  // replaces the link at the real name. Neither step opens the target.
  EXPECT_EQ(WritePrivateFile(Path("SAVCHAIN."), "chain"), 0);
  EXPECT_FALSE(fs::is_symlink(Path("SAVCHAIN.")));
  ASSERT_TRUE(ReadPrivateFile(Path("SAVCHAIN."), &back));
  EXPECT_EQ(back, "chain");
  std::ifstream in(target);
  std::string victim;
  std::getline(in, victim);
  EXPECT_EQ(victim, "keep me");
}

TEST_F(SettingsDirTest, FailuresLeaveNothingBehind) {
  std::string back;
  EXPECT_FALSE(ReadPrivateFile(Path("missing"), &back));
  EXPECT_NE(WritePrivateFile(Path("no such dir/FILE"), "x"), 0);
  fs::create_directory(Path("FILE"));
  // Here the new file is written in full and only the rename fails, so this case covers the
  // removal of the ".new" file.
  EXPECT_NE(WritePrivateFile(Path("FILE"), "x"), 0) << "a directory is not replaced";
  EXPECT_FALSE(fs::exists(Path("FILE.new")));
}

}  // namespace
}  // namespace zr::platform
