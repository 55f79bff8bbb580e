/*
 * Runs RunZrgv inside the test process with string streams in place of the standard ones and
 * checks its exit code and both texts. Where the text alone would prove little, the tests look the
 * block up with FindBlockOnCommandLine, as a receiving program does. Arguments made through New
 * are remembered in the fixture and freed in TearDown, so a block does not outlast its test.
 */
#include "tools/zrgv/zrgv_cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "runtime/foundation/global_block.h"

namespace zr::tools {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome Zrgv(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunZrgv(args, out, err);
  return {code, out.str(), err.str()};
}

// Makes a block and frees it at the end of the test.
class ZrgvTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too. The outcome of each free is not looked at.
  void TearDown() override {
    for (const std::string& arg : made_) Zrgv({"free", arg});
  }
  // Taken by value because "new" is put in front. The argument is the first line of the output.
  std::string New(std::vector<std::string> options) {
    options.insert(options.begin(), "new");
    const Outcome r = Zrgv(options);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string arg = r.out.substr(0, r.out.find('\n'));
    made_.push_back(arg);
    return arg;
  }
  std::vector<std::string> made_;
};

TEST_F(ZrgvTest, NewPrintsAnArgumentThatAReceivingProgramAccepts) {
  const std::string arg = New({"--level", "5", "--operator", "ANNA", "--company", "Two Rivers"});
  // 12 is the 4 letters of "ZRGV" plus 8 characters.
  ASSERT_EQ(arg.size(), 12u);
  EXPECT_EQ(arg.substr(0, 4), "ZRGV");
  // Looks at the block itself, so the fields are checked apart from what show prints.
  auto block = foundation::FindBlockOnCommandLine({arg}, foundation::kGlobalSpaceSignature, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->view().security_level(), 5);
  EXPECT_EQ(block->view().operator_name(), "ANNA");
  EXPECT_EQ(block->view().company_name(), "Two Rivers");
  EXPECT_EQ(block->view().block_size(), 539u);
  const Outcome show = Zrgv({"show", arg});
  EXPECT_EQ(show.code, 0);
  // The newline belongs to the expected text: without it a level of 50 would match as well.
  EXPECT_NE(show.out.find("security level     5\n"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("operator name      \"ANNA\"\n"), std::string::npos) << show.out;
}

TEST_F(ZrgvTest, ZeroTerminatedBlockIsConvertedByShow) {
  const std::string arg = New({"--zero-terminated", "--level", "2", "--operator", "MARTA"});
  const Outcome show = Zrgv({"show", arg});
  EXPECT_EQ(show.code, 0) << show.err;
  EXPECT_NE(show.out.find("operator name      \"MARTA\"\n"), std::string::npos) << show.out;
  // The block was made with string form 0x43, so 0x50 here shows that the conversion took place.
  EXPECT_NE(show.out.find("string form        0x50\n"), std::string::npos) << show.out;
}

TEST_F(ZrgvTest, FreedBlockIsNoLongerAccepted) {
  const std::string arg = New({});
  EXPECT_EQ(Zrgv({"free", arg}).code, 0);
  // The block is already gone, so TearDown has nothing left to free.
  made_.clear();
  const Outcome show = Zrgv({"show", arg});
  EXPECT_EQ(show.code, 1);
  EXPECT_NE(show.err.find("not accepted"), std::string::npos) << show.err;
  // Code 1 and not 2: the argument is well formed, only its block is missing.
  EXPECT_EQ(Zrgv({"free", arg}).code, 1);
}

// Takes what is written and then fails to deliver it, as a full disk does.
class UndeliveredBuffer final : public std::stringbuf {
 protected:
  // A flush of the stream calls this, and -1 makes the stream bad. The text stays in the buffer,
  // so the test can still read the argument.
  int sync() override { return -1; }
};

TEST_F(ZrgvTest, ABlockWhoseArgumentCannotBeWrittenIsRemovedAgain) {
  UndeliveredBuffer buffer;
  std::ostream out(&buffer);
  std::ostringstream err;
  EXPECT_EQ(RunZrgv({"new"}, out, err), 1);
  const std::string arg = buffer.str().substr(0, buffer.str().find('\n'));
  ASSERT_EQ(arg.size(), 12u) << buffer.str();
  EXPECT_EQ(foundation::FindBlockOnCommandLine({arg}, foundation::kGlobalSpaceSignature, nullptr),
            nullptr)
      << "a block nobody can name is left behind";
}

TEST_F(ZrgvTest, BadUsageIsRefusedClearly) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The values lie just past the limits: level 10, 9 letters for an operator, 41 for a company.
  // "ZRGV12" has the right start but only 2 of the 8 characters.
  const Case cases[] = {
      {{}, "a command is needed"},
      {{"new", "--level", "10"}, "from 0 to 9"},
      {{"new", "--level", "x"}, "from 0 to 9"},
      {{"new", "--level"}, "incomplete"},
      {{"new", "--operator", "NINECHARS"}, "at most 8"},
      {{"new", "--company", std::string(41, 'c')}, "at most 40"},
      {{"show", "XYZ"}, "not a ZRGV argument"},
      {{"free", "ZRGV12"}, "not a ZRGV argument"},
      {{"frob"}, "unknown command frob"},
  };
  for (const Case& c : cases) {
    const Outcome r = Zrgv(c.args);
    // The first case has no arguments, and back() on an empty vector is undefined.
    EXPECT_EQ(r.code, 2) << (c.args.empty() ? "" : c.args.back());
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  const Outcome help = Zrgv({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("zrgv new"), std::string::npos);
}

}  // namespace
}  // namespace zr::tools
