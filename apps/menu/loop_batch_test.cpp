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
  LoopBatchPlan plan;
  plan.commands = {"echo one", "date"};
  plan.current_directory = "/home/ann/my cards";
  plan.launcher = "/opt/bin/startqx";
  plan.menu_file = "/opt/share/KEEPSAKE.MEN";
  plan.menu_number = 2;
  plan.title = "Run Batch";
  const auto text = LoopBatchText(plan, nullptr);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "set +x\n"
            "echo one\n"
            "date\n"
            "cd '/home/ann/my cards'\n"
            "exec /opt/bin/startqx /opt/share/KEEPSAKE.MEN -AE2 Run\xA8" "Batch\n"
            "clear\n");
  plan.lcd = true;
  plan.launcher.clear();
  const auto lcd = LoopBatchText(plan, nullptr);
  ASSERT_TRUE(lcd);
  EXPECT_NE(lcd->find("exec startqx /opt/share/KEEPSAKE.MEN -AE2 Run\xA8" "Batch -LCD\n"),
            std::string::npos);
}

TEST(LoopBatchTest, OutsideTextsCannotAddCommands) {
  LoopBatchPlan plan;
  plan.commands = {"true"};
  plan.current_directory = "/tmp/x'; rm -rf ~; '";
  plan.menu_file = "/m/$(id).MEN";
  plan.title = "`id`";
  const auto text = LoopBatchText(plan, nullptr);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("cd '/tmp/x'\"'\"'; rm -rf ~; '\"'\"''\n"), std::string::npos) << *text;
  EXPECT_NE(text->find("'/m/$(id).MEN' -AE0 '`id`'"), std::string::npos) << *text;
  plan.title = "two\nlines";
  std::string error;
  EXPECT_FALSE(LoopBatchText(plan, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zr::qx
