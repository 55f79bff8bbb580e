/*
 * Checks the parser against a real directory tree, since its answers depend on what exists on
 * disk. The fixture builds the tree before each of its tests and removes it afterwards. Closing
 * slashes are pure string work, so that test does without the fixture.
 */
#include "apps/qx/start_arguments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr::qx {
namespace {

class StartArgumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the path keeps the fixture's tests from deleting each other's tree when
    // run in parallel.
    root_ = std::filesystem::temp_directory_path() /
            ("qx_args_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::create_directories(root_ / "cards.d");
    // The temporary stream closes at the end of the statement, so the file is there before
    // parsing; its content is never read.
    std::ofstream(root_ / "data" / "MAIN.MEN") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  std::string P(const std::string& rel) const { return (root_ / rel).string(); }

  std::filesystem::path root_;
};

TEST_F(StartArgumentsTest, FirstArgumentGivesDataPathAndMenuFile) {
  struct Case {
    std::vector<std::string> args;
    std::string data_path;
    std::string menu_file;
  };
  // The current directory is "data", so "MAIN" resolves inside it and "../cards.d" to its sibling.
  const std::string cwd = P("data");
  const Case cases[] = {
      {{}, cwd, ""},
      {{"-LCD"}, cwd, ""},
      {{"ZRGV01234567"}, cwd, ""},
      {{"/K"}, cwd, ""},
      {{"MAIN"}, cwd, P("data/MAIN.MEN")},
      {{"MAIN.XYZ"}, cwd, P("data/MAIN.MEN")},
      {{P("data/MAIN.MEN")}, cwd, P("data/MAIN.MEN")},
      {{"../cards.d"}, P("cards.d"), ""},  // a directory keeps its "extension"
      {{"../cards.d/"}, P("cards.d"), ""},
      {{"../data/OTHER"}, cwd, P("data/OTHER.MEN")},  // missing: the name is kept
      {{"../nowhere/X/Y"}, cwd, P("data/Y.MEN")},
  };
  for (const Case& c : cases) {
    const StartArguments a = ParseStartArguments(c.args, cwd);
    // The row without arguments has no args[0] to show.
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(a.data_path, c.data_path) << shown;
    EXPECT_EQ(a.menu_file, c.menu_file) << shown;
  }
}

TEST_F(StartArgumentsTest, AeGivesMenuAndTitleWithBlanksBack) {
  // The literal is split after \xA8 because the hex escape would otherwise take in the "Ca" that
  // follows.
  const StartArguments a =
      ParseStartArguments({"MAIN", "-AE12", "Keepsake\xA8" "Catalogue", "ZRGV00000000"}, P("data"));
  EXPECT_EQ(a.start_menu, 12);
  EXPECT_TRUE(a.has_start_title);
  EXPECT_EQ(a.start_title, "Keepsake Catalogue");
  // Lower case is accepted, and with nothing after it the switch yields a number but no title.
  const StartArguments last = ParseStartArguments({"MAIN", "-ae3"}, P("data"));
  EXPECT_EQ(last.start_menu, 3);
  EXPECT_FALSE(last.has_start_title);
}

TEST(WithoutClosingSlashTest, KeepsTheRoot) {
  EXPECT_EQ(WithoutClosingSlash("/a/b//"), "/a/b");
  EXPECT_EQ(WithoutClosingSlash("/"), "/");
}

}  // namespace
}  // namespace zr::qx
