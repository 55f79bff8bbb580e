/*
 * Checks the shared option answers through string streams, comparing both the returned code and
 * the exact text. Expected version lines are built from VersionLine or its parts, so the tests
 * hold for whatever version and commit the build carries.
 */
#include "runtime/platform/standard_options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <sstream>

#include "runtime/platform/version.h"

namespace zr::platform {
namespace {

TEST(StandardOptionsTest, VersionAndHelpAreAnsweredUpToTheEndOfOptions) {
  const std::string version = VersionLine("tool") + "\n";
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::string out;
  } cases[] = {
      {{"--version"}, 0, version},
      {{"export", "DIR", "--version"}, 0, version},
      {{"--help"}, 0, "usage: tool FILE\n"},
      {{"--help", "--version"}, 0, "usage: tool FILE\n"},
      {{"--", "--version"}, std::nullopt, ""},  // a file named --version
      {{"-version", "-h", "--versions"}, std::nullopt, ""},
      {{}, std::nullopt, ""},
  };
  // The usage text passed here has no final newline, yet the expected output has one, so the loop
  // also covers the newline that is added. With --help before --version only the help text may
  // appear.
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(AnswerStandardOptions("tool", "usage: tool FILE", c.args, out), c.code)
        << testing::PrintToString(c.args);
    EXPECT_EQ(out.str(), c.out) << testing::PrintToString(c.args);
  }
}

TEST(StandardOptionsTest, AnAnswerThatCannotBeWrittenEndsWithOne) {
  std::ostringstream out;
  // A stream already marked bad stands for an output that cannot be written.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(AnswerStandardOptions("tool", "usage", {"--version"}, out), 1);
}

TEST(StandardOptionsTest, VersionLineNamesProgramVersionAndCommitWhereKnown) {
  const std::string line = VersionLine("keepsake-csv");
  ASSERT_FALSE(ProjectVersion().empty());
  std::string expected = "keepsake-csv " + std::string(ProjectVersion());
  // The commit part is optional: with an empty BuildCommit the line ends after the version.
  if (!BuildCommit().empty()) expected += " (commit " + std::string(BuildCommit()) + ")";
  EXPECT_EQ(line, expected);
  for (char c : BuildCommit()) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << line;
}

TEST(StandardOptionsTest, AUsageErrorIsOneLineWithTheOutsideTextEscaped) {
  std::ostringstream err;
  EXPECT_EQ(UsageError("zrc", "unknown option --x\ny\x1b", err), 2);
  // The newline becomes \x0a and the escape byte \x1b, so the only real newline left is the one
  // ending the message.
  EXPECT_EQ(err.str(), "zrc: unknown option --x\\x0ay\\x1b (zrc --help shows the usage)\n");
}

TEST(StandardOptionsTest, AProgramUsageAnswersAndRefusesUnderItsOwnName) {
  constexpr ProgramUsage kUsage{"tool", "usage: tool FILE\n"};
  std::ostringstream out;
  EXPECT_EQ(kUsage.Answer({"FILE", "--help"}, out), 0);
  EXPECT_EQ(out.str(), "usage: tool FILE\n");
  EXPECT_EQ(kUsage.Answer({"FILE"}, out), std::nullopt);
  std::ostringstream err;
  // Error writes to std::cerr itself, so its buffer is swapped for the one in err. It is put back
  // before the checks, since err's buffer dies with this test and std::cerr must not keep pointing
  // at it.
  std::streambuf* const cerr = std::cerr.rdbuf(err.rdbuf());
  const int code = kUsage.Error("unknown option --x");
  std::cerr.rdbuf(cerr);
  EXPECT_EQ(code, kUsageErrorExitCode);
  EXPECT_EQ(err.str(), "tool: unknown option --x (tool --help shows the usage)\n");
}

}  // namespace
}  // namespace zr::platform
