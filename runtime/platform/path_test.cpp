/*
 * Checks the path helpers at two levels. The first tests compare pure text functions with fixed
 * results and never touch the disk. The later ones use a fixture that makes its own temporary
 * directory, fills it step by step with small files and asks the look-up functions what they find
 * after each step. The order of those steps matters, because each new file is meant to change the
 * answer of the same query.
 */
#include "runtime/platform/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr::platform {
namespace {

namespace fs = std::filesystem;

struct FullPathCase {
  const char* path;
  const char* cwd;
  const char* expected;
};

// In "../../../.." the first two ".." take away "u" and "home"; the other two find only the root
// and change nothing, so "/" is left. Names that do not exist are fine here, since the expansion
// works on text alone.
TEST(PathTest, FullPathExpandsAndTidies) {
  const FullPathCase cases[] = {
      {"DATA", "/home/u", "/home/u/DATA"},
      {"DATA/", "/home/u", "/home/u/DATA/"},
      {"/abs//x/./y", "/home/u", "/abs/x/y"},
      {"../x", "/home/u", "/home/x"},
      {"../../../..", "/home/u", "/"},
      {"a/b/..", "/", "/a"},
      {"", "/home/u", "/home/u"},
      {"/", "/home/u", "/"},
      {"missing/deeper/name.dat", "/w", "/w/missing/deeper/name.dat"},
      {"with space/x", "/w", "/w/with space/x"},
  };
  for (const FullPathCase& c : cases) {
    EXPECT_EQ(FullPath(c.path, c.cwd), c.expected) << c.path << " in " << c.cwd;
  }
}

TEST(PathTest, SplittingAndJoining) {
  EXPECT_EQ(DirectoryPart("/data/KEEPSK1.DAT"), "/data/");
  EXPECT_EQ(DirectoryPart("/data/"), "/data/");
  EXPECT_EQ(DirectoryPart("/data"), "/");
  EXPECT_EQ(DirectoryPart("name"), "");
  EXPECT_EQ(FileNamePart("/data/KEEPSK1.DAT"), "KEEPSK1.DAT");
  EXPECT_EQ(FileNamePart("/data/"), "");
  EXPECT_EQ(JoinPath("/data", "X"), "/data/X");
  // A separator on both sides of the joint must still come out as one.
  EXPECT_EQ(JoinPath("/data/", "/X"), "/data/X");
  EXPECT_EQ(JoinPath("", "X"), "X");
  EXPECT_TRUE(IsRootPath("/"));
  EXPECT_TRUE(IsRootPath("//"));
  EXPECT_FALSE(IsRootPath("/a"));
  EXPECT_FALSE(IsRootPath(""));
}

TEST(PathTest, SplitPathListDropsEmptyEntries) {
  EXPECT_EQ(SplitPathList("/a:/b;/c::", true), (std::vector<std::string>{"/a", "/b", "/c"}));
  // Without accept_semicolon the ";" is an ordinary character of a directory name, so "/b;/c"
  // stays one entry.
  EXPECT_EQ(SplitPathList("/a:/b;/c", false), (std::vector<std::string>{"/a", "/b;/c"}));
  EXPECT_TRUE(SplitPathList("", true).empty());
}

class PathFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDirectory("zr_path_test_");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override { fs::remove_all(root_); }
  // relative must not begin with "/": the path operator would then drop root_ and the file would
  // land outside the fixture. The temporary stream closes at the end of its statement, so the file
  // is complete on return.
  std::string Make(const std::string& relative) {
    const fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p.string();
  }
  std::string Dir(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }
  fs::path root_;
};

TEST_F(PathFilesTest, SearchDirectoryCodes) {
  EXPECT_EQ(SearchDirectory(Dir("empty")), 0) << "an empty directory still lists . and ..";
  EXPECT_EQ(SearchDirectory((root_ / "missing").string()), 2);
  EXPECT_EQ(SearchDirectory(Make("file")), 3);
}

TEST_F(PathFilesTest, FindInDirectoryPrefersExactThenFoldsCase) {
  const std::string dir = Dir("d");
  Make("d/keepsake.zrw");
  EXPECT_EQ(FindInDirectory(dir, "KEEPSAKE.ZRW"), dir + "/keepsake.zrw");
  Make("d/KEEPSAKE.ZRW");
  EXPECT_EQ(FindInDirectory(dir, "KEEPSAKE.ZRW"), dir + "/KEEPSAKE.ZRW");
  Make("d/Keepsake.Zrw");
  // No name matches exactly now, and three match when case is folded. Upper-case letters sort
  // before lower-case ones, so "KEEPSAKE.ZRW" comes before "Keepsake.Zrw" and "keepsake.zrw".
  EXPECT_EQ(FindInDirectory(dir, "keepsake.ZRW"), dir + "/KEEPSAKE.ZRW") << "first in byte order";
  Dir("d/SUB.DIR");
  EXPECT_EQ(FindInDirectory(dir, "sub.dir"), std::nullopt) << "directories are not files";
  EXPECT_EQ(FindInDirectory(dir, "NONE"), std::nullopt);
}

TEST_F(PathFilesTest, FindAlongPathTriesCurrentDirectoryThenInOrder) {
  const std::string cwd = Dir("cwd");
  const std::string a = Dir("a");
  const std::string b = Dir("b");
  const std::vector<std::string> dirs = {a, b};
  // The files appear from the last place searched to the first, so each step shows a nearer place
  // overriding the one before.
  Make("b/MENU.DMU");
  EXPECT_EQ(FindAlongPath("MENU.DMU", cwd, dirs), b + "/MENU.DMU");
  Make("a/menu.dmu");
  EXPECT_EQ(FindAlongPath("MENU.DMU", cwd, dirs), a + "/menu.dmu")
      << "an earlier directory wins even by a case-folded name";
  Make("cwd/MENU.DMU");
  EXPECT_EQ(FindAlongPath("MENU.DMU", cwd, dirs), cwd + "/MENU.DMU");
  EXPECT_EQ(FindAlongPath("a/MENU.DMU", root_.string(), dirs), a + "/menu.dmu")
      << "a name with a directory part is looked up there only";
}

}  // namespace
}  // namespace zr::platform
