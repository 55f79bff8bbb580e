/*
 * Checks the loop batch's name, the splitting of an argument into commands, and the exact text
 * written, quoting of the directory included.
 */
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
  // Blanks after "ls -l" stay, as only leading ones are cut.
  EXPECT_EQ(LoopBatchCommands("echo one;   ls -l  ;;  ; date"), expected);
  EXPECT_TRUE(LoopBatchCommands("  ;  ").empty());
}

TEST(LoopBatchTest, CommandsRunInTheMenusDirectoryAndNothingElseIsWritten) {
  LoopBatchPlan plan;
  plan.commands = {"echo one", "date"};
  plan.current_directory = "/home/ann/my cards";
  EXPECT_EQ(LoopBatchText(plan),
            "cd '/home/ann/my cards' || exit\n"
            "echo one\n"
            "date\n");
  // A directory name cannot add commands.
  plan.commands = {"true"};
  plan.current_directory = "/tmp/x'; rm -rf ~; '\nid";
  // The quote after x is written as '\'' and the line feed stays inside the quotes, so cd gets it
  // all as one word.
  EXPECT_EQ(LoopBatchText(plan), "cd '/tmp/x'\\''; rm -rf ~; '\\''\nid' || exit\ntrue\n");
}

}  // namespace
}  // namespace zr::qx
