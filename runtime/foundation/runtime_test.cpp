/*
 * Checks how a Runtime starts, tests its arguments and ends, first inside the test process and
 * then in real child processes. The in-process tests use an ender that throws Ended, so a call
 * that would end the program comes back as an exception carrying the exit code. RecordingUi and
 * FakeConsole take the place of the screen and keep what was done to them. Running out of memory
 * or ending by a signal takes the whole process down, so a probe program does that and the tests
 * read its output and status.
 */
#include "runtime/foundation/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <csignal>
#include <string>
#include <vector>

#include "runtime/foundation/fake_console.h"
#include "runtime/foundation/test_blocks.h"
#include "runtime/platform/path.h"
#include "runtime/platform/process.h"

namespace zr::foundation {
namespace {

namespace fs = std::filesystem;

// Thrown by the test ender instead of ending the test program.
struct Ended {
  // The code after Exit() has applied its own rule: a reported failure shows up here as 1 although
  // the test asked for 0.
  int code;
  int signal_number;
};

class RecordingUi final : public UiHooks {
 public:
  void Beep(int kind) override { log += "beep " + std::to_string(kind) + ";"; }
  void MessageBox(std::string_view title, std::string_view text, int seconds) override {
    log += std::string(title) + "|" + std::string(text) + "|" + std::to_string(seconds) + ";";
  }
  std::string log;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::MakeTempDirectory("zr_runtime_");
    ASSERT_FALSE(dir_.empty());
    fs::create_directories(dir_ + "/bin");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Returns a Runtime that is not started yet, so a test can set its hooks before Start(). The
  // signal watch is turned off whatever the traits say, which leaves the test program's own signal
  // handling alone. The ender must not return, because Exit() is declared noreturn; throwing meets
  // that.
  std::unique_ptr<Runtime> Make(std::vector<std::string> args, ProgramTraits traits = {}) {
    StartupInput input;
    input.args = std::move(args);
    // The file need not exist. Its path gives the name KEEPSAKE, the directory bin/ and, through
    // bin/../share/keepsake/, the last entry of the search path.
    input.program_path = dir_ + "/bin/keepsake";
    input.current_directory = dir_;
    input.environment = platform::Environment({{"ZRPATH", "/z"}, {"PATH", "/usr/bin"}});
    input.clock = std::make_unique<platform::VirtualClock>(platform::LocalTime{});
    traits.watch_signals = false;
    return std::make_unique<Runtime>(std::move(input), traits,
                                     [](int code, int sig) { throw Ended{code, sig}; });
  }
  std::string dir_;
};

TEST_F(RuntimeTest, StartedAloneRunsWithAPrivateBlock) {
  auto rt = Make({"/nowhere/", "-LCD"});
  rt->Start();
  EXPECT_TRUE(rt->private_block());
  EXPECT_FALSE(rt->from_menu());
  EXPECT_EQ(rt->global_space().operator_name(), "********");
  EXPECT_EQ(rt->global_space().security_level(), 0);
  EXPECT_EQ(rt->global_space().company_name(), "Fenwick Lane Systems");
  EXPECT_EQ(rt->global_space().system_name(), "KEEPSAKE");
  EXPECT_EQ(rt->program_directory(), dir_ + "/bin/");
  EXPECT_EQ(rt->program_name(), "KEEPSAKE");
  EXPECT_EQ(rt->search_path().Text(), "/z:/usr/bin:" + dir_ + "/bin/:" + dir_ + "/share/keepsake/");
  // The argument /nowhere/ has no effect yet: the data path is the current directory until
  // CheckDataPathArgument() accepts an argument.
  EXPECT_EQ(rt->data_path(), dir_);
  EXPECT_TRUE(rt->CheckRequiresMenu()) << "the setting is off";
}

TEST_F(RuntimeTest, StartedFromTheMenuReadsTheBlock) {
  TestBlocks blocks;
  platform::SharedBlock* shared = blocks.Make(5);
  ASSERT_NE(shared, nullptr);
  ProgramTraits traits;
  traits.requires_menu = true;
  auto rt = Make({dir_ + "/", BlockArgumentFor(shared->token())}, traits);
  rt->Start();
  EXPECT_TRUE(rt->from_menu());
  EXPECT_FALSE(rt->private_block());
  EXPECT_EQ(rt->global_space().security_level(), 5);
  EXPECT_TRUE(rt->CheckRequiresMenu());
  EXPECT_TRUE(rt->CheckDataPathArgument());
  // The trailing slash tells the accepted argument from the current directory, which is the same
  // path without it.
  EXPECT_EQ(rt->data_path(), dir_ + "/");
}

TEST_F(RuntimeTest, FailedChecksBeepAndShowTheirBoxes) {
  // Declared before the Runtime, and so destroyed after it, because the Runtime keeps a plain
  // pointer to it.
  RecordingUi ui;
  ProgramTraits traits;
  traits.requires_menu = true;
  auto rt = Make({dir_ + "/missing/"}, traits);
  rt->SetUiHooks(&ui);
  rt->Start();
  EXPECT_FALSE(rt->CheckDataPathArgument());
  EXPECT_EQ(rt->data_path(), dir_) << "left unchanged";
  EXPECT_FALSE(rt->CheckRequiresMenu());
  EXPECT_EQ(ui.log,
            "beep 1;ERROR|*** You have supplied an invalid path - Program Aborted ***|4;"
            "beep 1;ERROR|*** You Must enter the system via a menu - Program Aborted ***|4;");
}

// What a program could not do is told on the standard error after the
// terminal is given back, and a success it would report becomes 1.
TEST_F(RuntimeTest, ReportedFailuresAreToldAfterTheTerminalAndNeverEndWithZero) {
  // exit_code is what the test passes to Exit(), expected_code what the ender receives: 0 with a
  // failure reported becomes 1, while 99 stays 99. The cases with an argument leave reported
  // empty, because the failing path check reports its own line. The escape byte in the second case
  // must come out as the four visible characters \x1B.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> reported;
    int exit_code;
    int expected_code;
    std::string told;
  } cases[] = {
      {{}, {}, 0, 0, ""},
      {{}, {"the catalogue is in use", "line\x1b[2J"}, 0, 1,
       "keepsake: the catalogue is in use\nkeepsake: line\\x1B[2J\n"},
      {{}, {"menu not found"}, 99, 99, "keepsake: menu not found\n"},
      {{dir_ + "/missing/"}, {}, 0, 1,
       "keepsake: cannot use the data directory " + dir_ +
           "/missing/: No such file or directory\n"},
      {{dir_ + "/bin/keepsake/"}, {}, 0, 1,
       "keepsake: cannot use the data directory " + dir_ + "/bin/keepsake/: Not a directory\n"},
  };
  // Makes the program path an ordinary file, so that the last case fails with "Not a directory"
  // and not as a missing path. The temporary stream is closed at the end of this statement.
  std::ofstream(dir_ + "/bin/keepsake") << "a file";
  for (const Case& c : cases) {
    ProgramTraits traits;
    traits.name = "keepsake";
    auto rt = Make(c.args, traits);
    RecordingUi ui;
    rt->SetUiHooks(&ui);
    rt->Start();
    auto console = std::make_unique<FakeConsole>();
    FakeConsole* fake = console.get();
    rt->AttachConsole(std::move(console));
    if (!c.args.empty()) {
      EXPECT_FALSE(rt->CheckDataPathArgument());
    }
    for (const std::string& text : c.reported) rt->ReportFailure(text);
    std::ostringstream err;
    std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
    int restores_before_told = -1;
    // Installed last and so run first, ahead of the console's own step: it must see 0 restores,
    // and the count is 1 after Exit(). The starting value -1 would show that this step did not
    // run.
    rt->exit_steps().Install("look", [&] { restores_before_told = fake->restores; });
    try {
      rt->Exit(c.exit_code);
      ADD_FAILURE() << "Exit returned";
    } catch (const Ended& e) {
      EXPECT_EQ(e.code, c.expected_code) << c.told;
    }
    std::cerr.rdbuf(saved);
    EXPECT_EQ(err.str(), c.told);
    EXPECT_EQ(restores_before_told, 0) << "nothing told while the terminal was held";
    EXPECT_EQ(fake->restores, 1);
  }
}

TEST_F(RuntimeTest, HelpPrintsTheUsageAndEndsBeforeAnythingStarts) {
  ProgramTraits traits;
  traits.usage = "usage: keepsake [DATADIR] [ZRGVxxxxxxxx]";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"/data/", "--help"}}) {
    auto rt = Make(args, traits);
    ::testing::internal::CaptureStdout();
    try {
      rt->Start();
      // Records the failure without returning, so that the capture is still ended below and the
      // next round can start its own.
      ADD_FAILURE() << "Start() went on after --help";
    } catch (const Ended& ended) {
      EXPECT_EQ(ended.code, 0);
      EXPECT_EQ(ended.signal_number, 0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "usage: keepsake [DATADIR] [ZRGVxxxxxxxx]\n");
    EXPECT_EQ(rt->global_block(), nullptr) << "no block made";
  }
  // Without a usage text, and for arguments that only contain it, nothing
  // happens.
  for (const auto& [usage, arg] : {std::pair<std::string, std::string>{"", "--help"},
                                   std::pair<std::string, std::string>{"u", "--helpful"}}) {
    traits.usage = usage;
    auto rt = Make({arg}, traits);
    rt->Start();
    EXPECT_NE(rt->global_block(), nullptr);
  }
}

TEST_F(RuntimeTest, ExitRunsEveryStepNewestFirstIncludingTheLayersOwn) {
  auto rt = Make({});
  rt->Start();
  auto console = std::make_unique<FakeConsole>();
  FakeConsole* fake = console.get();
  rt->AttachConsole(std::move(console));
  ASSERT_NE(rt->cursor(), nullptr);
  // Changes the cursor first, so that finding kNormal after the exit shows the exit step at work.
  rt->cursor()->ToggleInsertShape();
  std::string order;
  rt->exit_steps().Install("screen", [&] {
    order += "screen;";
    EXPECT_EQ(fake->restores, 0) << "the console is given back after the layers above";
  });
  try {
    rt->Exit(0);
    FAIL() << "Exit returned";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.signal_number, 0);
  }
  EXPECT_EQ(order, "screen;");
  EXPECT_EQ(fake->shape, platform::CursorShape::kNormal) << "cursor found at start put back";
  EXPECT_EQ(fake->restores, 1);
  // global_space() reads through this pointer, so it must not be called once the steps have run.
  EXPECT_EQ(rt->global_block(), nullptr) << "the private block is freed";
}

TEST_F(RuntimeTest, FindsSupportFilesAlongTheSearchPath) {
  fs::create_directories(dir_ + "/share/keepsake");
  { std::ofstream(dir_ + "/share/keepsake/keepsake.man") << "m"; }
  // No Start() is needed: the search path is ready once the Runtime is built. The upper-case name
  // finds the lower-case file, and the result carries the name as it is on disk.
  auto rt = Make({});
  EXPECT_EQ(rt->FindSupportFile("KEEPSAKE.MAN"), dir_ + "/share/keepsake/keepsake.man");
  EXPECT_EQ(rt->FindSupportFile("NONE.MAN"), std::nullopt);
}

// The exit steps on every way out, shown in a child process.
class ExitStepsChildTest : public ::testing::Test {
 protected:
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
      const size_t nl = text.find('\n', start);
      // Without a final newline nl is npos and the count is huge, which substr cuts to the rest of
      // the text. Two lines that both end in a newline give two entries, with no empty third one.
      out.push_back(text.substr(start, nl - start));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return out;
  }
};

TEST_F(ExitStepsChildTest, ReverseOrderOnNormalEndQuitAndOutOfMemory) {
  for (const char* how : {"normal", "quit", "memory"}) {
    platform::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start({ZR_FOUNDATION_PROBE, "exit", how}, {}, &error)) << error;
    const std::string out = child.ReadAll();
    const platform::ChildProcess::Status status = child.Wait();
    EXPECT_TRUE(status.exited) << how;
    EXPECT_EQ(status.code, 0) << how;
    EXPECT_EQ(Lines(out), (std::vector<std::string>{"step third", "step second", "step first"})) << how;
  }
}

TEST_F(ExitStepsChildTest, SigtermClosesFilesThenRunsStepsAndEndsBySignal) {
  platform::ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start({ZR_FOUNDATION_PROBE, "exit", "signal"}, {}, &error)) << error;
  std::string line;
  // Waits until the probe is ready, since a SIGTERM that came before its signal watch was set
  // would end it by the default action with no step run. Reading the line here also keeps it out
  // of the output compared below.
  ASSERT_TRUE(child.ReadLine(&line));
  ASSERT_EQ(line, "ready");
  ASSERT_TRUE(child.Signal(SIGTERM));
  const std::string out = child.ReadAll();
  const platform::ChildProcess::Status status = child.Wait();
  EXPECT_TRUE(status.signalled);
  EXPECT_EQ(status.signal_number, SIGTERM);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"close files", "step third", "step second", "step first"}));
}

TEST_F(ExitStepsChildTest, ProgramReadsTheLevelOfABlockItWasGiven) {
  TestBlocks blocks;
  platform::SharedBlock* shared = blocks.Make(5);
  ASSERT_NE(shared, nullptr);
  for (bool given : {true, false}) {
    platform::ChildProcess child;
    std::string error;
    std::vector<std::string> argv = {ZR_FOUNDATION_PROBE, "show", "/tmp/"};
    // The argument alone leads the child to the block; the second round leaves it out and must get
    // level 0.
    if (given) argv.push_back(BlockArgumentFor(shared->token()));
    ASSERT_TRUE(child.Start(argv, {}, &error)) << error;
    const std::vector<std::string> lines = Lines(child.ReadAll());
    EXPECT_EQ(child.Wait().code, 0);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], given ? "level=5" : "level=0");
    EXPECT_EQ(lines[4], given ? "from_menu=1" : "from_menu=0");
    if (!given) {
      EXPECT_EQ(lines[1], "operator=********");
      EXPECT_EQ(lines[3], "company=Fenwick Lane Systems");
    }
  }
}

}  // namespace
}  // namespace zr::foundation
