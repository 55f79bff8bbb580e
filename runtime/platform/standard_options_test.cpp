#include "runtime/platform/standard_options.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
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
  for (const Case& c : cases) {
    std::ostringstream out;
    EXPECT_EQ(AnswerStandardOptions("tool", "usage: tool FILE", c.args, out), c.code)
        << testing::PrintToString(c.args);
    EXPECT_EQ(out.str(), c.out) << testing::PrintToString(c.args);
  }
}

TEST(StandardOptionsTest, AnAnswerThatCannotBeWrittenEndsWithOneAndSaysSo) {
  std::ostringstream out;
  std::ostringstream err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(AnswerStandardOptions("tool", "usage", {"--version"}, out, err), 1);
  EXPECT_EQ(err.str().rfind("tool: cannot write the standard output: ", 0), 0u) << err.str();
  EXPECT_EQ(err.str().back(), '\n');
  // On a full device the system's reason is given.
  std::ofstream full("/dev/full");
  ASSERT_TRUE(full.is_open());
  std::ostringstream full_err;
  EXPECT_EQ(AnswerStandardOptions("tool", "usage", {"--help"}, full, full_err), 1);
  EXPECT_EQ(full_err.str(), "tool: cannot write the standard output: No space left on device\n");
}

// The program's real standard output, in a child whose output is /dev/full
// or a file: what the child returns is its exit code, what it says is
// written to a file beside it.
int FinishInChild(const char* output, std::string_view printed, int exit_code, std::string* said) {
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen(output, "w", stdout) == nullptr) _exit(100);
    std::cout << printed;
    std::ostringstream err;
    // Finished twice (a tool's own check, then its main's): said once.
    const int code = FinishStandardOutput("tool", FinishStandardOutput("tool", exit_code, err), err);
    std::FILE* said_file = std::fopen((std::string(::testing::TempDir()) + "/finish_said").c_str(), "w");
    if (said_file != nullptr) {
      std::fputs(err.str().c_str(), said_file);
      std::fclose(said_file);
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::ifstream in(std::string(::testing::TempDir()) + "/finish_said");
  said->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardOptionsTest, FinishingTheStandardOutputReportsWhatDidNotArrive) {
  const std::string file = std::string(::testing::TempDir()) + "/finish_out";
  struct Case {
    const char* output;
    int exit_code;
    int expected;
    bool told;
  } cases[] = {
      {"/dev/full", 0, 1, true},        // the failure turns a success into 1
      {"/dev/full", 3, 3, true},        // another code stays
      {file.c_str(), 0, 0, false},      // written: nothing said
      {file.c_str(), 2, 2, false},
  };
  for (const Case& c : cases) {
    std::string said;
    EXPECT_EQ(FinishInChild(c.output, "rows\n", c.exit_code, &said), c.expected) << c.output;
    EXPECT_EQ(said, c.told ? "tool: cannot write the standard output: No space left on device\n"
                           : "")
        << c.output;
  }
  std::ifstream written(file);
  std::string line;
  std::getline(written, line);
  EXPECT_EQ(line, "rows");
}

TEST(StandardOptionsTest, VersionLineNamesProgramVersionAndCommitWhereKnown) {
  const std::string line = VersionLine("keepsake-csv");
  ASSERT_FALSE(ProjectVersion().empty());
  std::string expected = "keepsake-csv " + std::string(ProjectVersion());
  if (!BuildCommit().empty()) expected += " (commit " + std::string(BuildCommit()) + ")";
  EXPECT_EQ(line, expected);
  for (char c : BuildCommit()) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << line;
}

TEST(StandardOptionsTest, AUsageErrorIsOneLineWithTheOutsideTextEscaped) {
  std::ostringstream err;
  EXPECT_EQ(UsageError("zrc", "unknown option --x\ny\x1b", err), 2);
  EXPECT_EQ(err.str(), "zrc: unknown option --x\\x0ay\\x1b (zrc --help shows the usage)\n");
}

TEST(StandardOptionsTest, AProgramUsageAnswersAndRefusesUnderItsOwnName) {
  constexpr ProgramUsage kUsage{"tool", "usage: tool FILE\n"};
  std::ostringstream out;
  EXPECT_EQ(kUsage.Answer({"FILE", "--help"}, out), 0);
  EXPECT_EQ(out.str(), "usage: tool FILE\n");
  EXPECT_EQ(kUsage.Answer({"FILE"}, out), std::nullopt);
  std::ostringstream err;
  std::streambuf* const cerr = std::cerr.rdbuf(err.rdbuf());
  const int code = kUsage.Error("unknown option --x");
  std::cerr.rdbuf(cerr);
  EXPECT_EQ(code, kUsageErrorExitCode);
  EXPECT_EQ(err.str(), "tool: unknown option --x (tool --help shows the usage)\n");
}

}  // namespace
}  // namespace zr::platform
