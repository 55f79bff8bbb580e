#include "apps/menu/loop_batch.h"

#include <gtest/gtest.h>

namespace zr::qx {
namespace {

TEST(LoopBatchTest, NameCarriesTheStation) {
  EXPECT_EQ(LoopBatchName(""), "_LOOP.BAT");
  EXPECT_EQ(LoopBatchName("ST1"), "_ST1LOOP.BAT");
}

TEST(LoopBatchTest, CommandsAreSplitAtSemicolonsWithLeadingBlanksRemoved) {
  const std::vector<std::string> expected = {"echo one", "ls -l  ", "date"};
  EXPECT_EQ(LoopBatchCommands("echo one;   ls -l  ;;  ; date"), expected);
  EXPECT_TRUE(LoopBatchCommands("  ;  ").empty());
}

TEST(LoopBatchTest, TextRestartsTheMenuAtTheSameItem) {
  LoopBatchSpec spec;
  spec.commands = {"echo one", "date"};
  spec.current_directory = "/home/ann/my cards";
  spec.launcher = "/opt/bin/startqx";
  spec.menu_file = "/opt/share/KEEPSAKE.MEN";
  spec.menu_number = 2;
  spec.title = "Run Batch";
  const auto text = LoopBatchText(spec, nullptr);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "set +x\n"
            "echo one\n"
            "date\n"
            "cd '/home/ann/my cards'\n"
            "exec /opt/bin/startqx /opt/share/KEEPSAKE.MEN -AE2 Run\xA8" "Batch\n"
            "clear\n");
  spec.lcd = true;
  spec.launcher.clear();
  const auto lcd = LoopBatchText(spec, nullptr);
  ASSERT_TRUE(lcd);
  EXPECT_NE(lcd->find("exec startqx /opt/share/KEEPSAKE.MEN -AE2 Run\xA8" "Batch -LCD\n"),
            std::string::npos);
}

TEST(LoopBatchTest, OutsideTextsCannotAddCommands) {
  LoopBatchSpec spec;
  spec.commands = {"true"};
  spec.current_directory = "/tmp/x'; rm -rf ~; '";
  spec.menu_file = "/m/$(id).MEN";
  spec.title = "`id`";
  const auto text = LoopBatchText(spec, nullptr);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("cd '/tmp/x'\"'\"'; rm -rf ~; '\"'\"''\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("'/m/$(id).MEN' -AE0 '`id`'"), std::string::npos) << *text;
  spec.title = "two\nlines";
  std::string error;
  EXPECT_FALSE(LoopBatchText(spec, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zr::qx
