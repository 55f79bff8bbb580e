/*
 * Runs whole program frames over a headless console and checks the order in which layers start and
 * are undone, the exit codes, and what reaches the disk and the standard streams. A test fills
 * args_ if it needs a command line, calls Make to build the frame and console, and then Start,
 * which hands the console over. The frame's Ender throws Ended, which ExitCodeOf catches and turns
 * into the exit code. Exit steps installed by the tests record the state in the middle of the
 * shutdown, and the checks made after it compare that with the final state.
 */
#include "runtime/program/program_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/file.h"
#include "runtime/platform/version.h"

namespace zr::program {
namespace {

namespace fs = std::filesystem;

// What the test's Ender throws instead of ending the process.
struct Ended {
  int exit_code;
};

class ProgramFrameTest : public ::testing::Test {
 protected:
  ProgramFrameTest() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("zr-frame-" + std::to_string(random() % 1000000));
    fs::create_directories(dir_);
  }
  ~ProgramFrameTest() override {
    // The frame goes first, so its remaining exit steps and its store finish while the directory
    // still exists.
    frame_.reset();
    // With an error code, remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // A frame over a headless console with the keys; Start is left to the test.
  void Make(const UpperLayers& layers, const std::string& keys) {
    FrameOptions options;
    options.layers = layers;
    Make(std::move(options), keys);
  }
  void Make(FrameOptions options, const std::string& keys) {
    foundation::StartupInput input;
    input.args = args_;
    input.program_path = (dir_ / "testprog").string();
    input.current_directory = dir_.string();
    input.clock =
        std::make_unique<platform::VirtualClock>(platform::LocalTime{2024, 3, 5, 9, 7, 3, 0, 2});
    options.name = "testprog";
    options.traits.watch_signals = false;
    options.traits.install_memory_box = false;
    // ProgramFrame::End is declared noreturn, so the Ender must not come back normally; the throw
    // carries the code out to ExitCodeOf.
    frame_ = std::make_unique<ProgramFrame>(std::move(input), std::move(options),
                                            [](int code, int) { throw Ended{code}; });
    // The console runs on the frame's clock, so it can only be made once the frame exists.
    auto console = std::make_unique<platform::HeadlessConsole>(&frame_->runtime().clock(), keys);
    console->OnScriptUsedUp([] { throw std::runtime_error("waited for a key too many"); });
    // Start moves the ownership away; this plain pointer lets tests keep reading the console, but
    // only as long as the frame holds it.
    console_ = console.get();
    console_owned_ = std::move(console);
  }
  // Needs a fresh Make each time: after the move the pointer is null, and the frame would then
  // choose a console through MakeConsole.
  void Start() { frame_->Start(std::move(console_owned_)); }

  // Runs what, which must end the program; gives the exit code.
  template <typename F>
  static int ExitCodeOf(F&& what) {
    // Only Ended is caught. The runtime_error of a key too many passes through and fails the test.
    try {
      what();
    } catch (const Ended& ended) {
      return ended.exit_code;
    }
    ADD_FAILURE() << "the program did not end";
    return -1;
  }

  fs::path dir_;
  std::vector<std::string> args_;  // the command line of the next Make
  std::unique_ptr<platform::HeadlessConsole> console_owned_;
  platform::HeadlessConsole* console_ = nullptr;  // owned by the frame once started
  std::unique_ptr<ProgramFrame> frame_;
};

TEST_F(ProgramFrameTest, TheProgramsStepsRunFirstThenTheLayersGoNewestFirst) {
  Make(UpperLayers{.menu_engine = true, .choose = true, .browser = true, .manual = true}, "");
  // Taken before Start, because starting with the record store raises the limit.
  const int64_t limit_before = platform::OpenFileLimit();
  Start();
  screen::Screen& screen = frame_->screen();
  screen.ScrToggleLines();  // the tall mode, which the screen's step undoes
  ASSERT_GT(screen.rows(), 25);

  struct Seen {
    bool ran = false;
    int rows = 0;
    bool console_restored = false;
    int64_t file_limit = 0;
  } seen;
  platform::HeadlessConsole* console = console_;
  // Installed after Start, this step is the newest and runs first. It therefore sees the layers
  // not yet undone: more than 25 rows, the terminal still taken, and room for at least 255 files.
  // The checks after End see all three put back.
  frame_->runtime().exit_steps().Install("program", [&seen, console] {
    seen.ran = true;
    seen.rows = console->Rows();
    seen.console_restored = console->restored();
    seen.file_limit = platform::OpenFileLimit();
  });
  EXPECT_EQ(ExitCodeOf([&] { frame_->End(6); }), 6);

  ASSERT_TRUE(seen.ran);
  EXPECT_GT(seen.rows, 25) << "the screen was put back before the program's own step";
  EXPECT_FALSE(seen.console_restored) << "the terminal was given back before the program's step";
  EXPECT_GE(seen.file_limit, 255);
  EXPECT_EQ(console->Rows(), 25);
  EXPECT_TRUE(console->restored());
  EXPECT_EQ(platform::OpenFileLimit(), limit_before);
}

TEST_F(ProgramFrameTest, AFatalStoreFailureClosesTheFilesShowsTheScreenAndEndsThroughTheSteps) {
  Make(UpperLayers{}, "x");
  Start();
  store::Store& store = frame_->store();
  store.set_report_path((dir_ / "ZRIOERR.OR").string());
  bool files_closed = false;
  store.RegisterFatalHook([&files_closed] { files_closed = true; });

  std::vector<std::string> rows_at_end;
  bool restored_at_end = true;
  platform::HeadlessConsole* console = console_;
  // The rows are copied during the shutdown, while the fatal screen is still up and before the
  // console's step gives the terminal back.
  frame_->runtime().exit_steps().Install("program", [&, console] {
    for (int row = 1; row <= 3; ++row) rows_at_end.push_back(console->TextAt(1, row, 40));
    restored_at_end = console->restored();
  });
  store::IndexFile index;
  // An index that cannot be created is a fatal failure of the store: the
  // program did not do its work.
  EXPECT_EQ(ExitCodeOf([&] { store.CreateIndex(index, "", 10, false); }), 1);

  EXPECT_TRUE(files_closed);
  ASSERT_EQ(rows_at_end.size(), 3u);
  // The 40 columns read hold the fixed words and three blanks; whatever the row shows after them
  // is not compared.
  EXPECT_EQ(rows_at_end[0], "Database I/O Fatal Error generated at   ");
  EXPECT_EQ(rows_at_end[1].substr(0, 14), "FILE NOT FOUND");
  EXPECT_FALSE(restored_at_end);
  EXPECT_TRUE(console->ScriptUsedUp()) << "the fatal screen waited for its key";
  EXPECT_TRUE(console->restored());
  EXPECT_TRUE(fs::exists(dir_ / "ZRIOERR.OR"));
}

TEST_F(ProgramFrameTest, RecordsHeldBackByTheStoreAreOnDiskOnceTheProgramLooksForAKey) {
  Make(UpperLayers{}, "x");
  Start();
  store::Store& store = frame_->store();
  store.set_report_path((dir_ / "ZRIOERR.OR").string());
  store::DataFile data;
  const std::string path = (dir_ / "TEST.DAT").string();
  store.CreateDataFile(data, path, 64);
  ASSERT_TRUE(store.success());
  // The size of the new, still empty data file is the base, so the later checks count only added
  // records.
  const auto bytes_before = fs::file_size(path);
  std::vector<uint8_t> record(64, 'r');
  int32_t number = 0;
  for (int i = 0; i < 3; ++i) store.AddRecord(data, &number, record.data());
  ASSERT_TRUE(store.success());
  EXPECT_EQ(fs::file_size(path), bytes_before) << "the records wait in the append buffer";
  // Looking for a key runs the signal check installed by StartStore. With durable_changes off it
  // calls WriteAppendedRecords, so the file grows by 3 * 64 = 192 bytes.
  EXPECT_TRUE(frame_->keyboard().KbdPeek());
  EXPECT_EQ(fs::file_size(path), bytes_before + 3 * 64)
      << "looking for a key writes what the store held back";
  EXPECT_TRUE(store.success());
  store.CloseDataFile(data);
}

TEST_F(ProgramFrameTest, UiHooksAreTheDialogBoxesWhileTheFrameRuns) {
  Make(UpperLayers{}, "");
  Start();
  // Drops tones left from the start-up, so that a tone found below can only come from Beep.
  console_->ClearTones();
  frame_->runtime().ui().Beep(1);
  EXPECT_FALSE(console_->Tones().empty()) << "the tone went to the keyboard layer";
}

TEST_F(ProgramFrameTest, LeavingWithoutEndRunsTheStepsBeforeTheLayersGo) {
  Make(UpperLayers{.menu_engine = true, .choose = true, .browser = true, .manual = true}, "");
  Start();
  frame_->screen().ScrToggleLines();
  platform::HeadlessConsole* console = console_;
  int rows_seen = 0;
  frame_->runtime().exit_steps().Install("program",
                                         [&rows_seen, console] { rows_seen = console->Rows(); });
  // No Ender is involved here: the frame's destructor runs the steps itself, and the console is
  // still alive when the test's step reads its rows.
  frame_.reset();  // the screen's step needs the screen: it must run before it goes
  EXPECT_GT(rows_seen, 25);
}

TEST_F(ProgramFrameTest, TheBeforeConsoleStepRunsBeforeTheConsoleAndItsExitStepAfterIt) {
  // The starting values are the opposite of what is expected, so a hook or step that never ran
  // cannot pass the checks.
  struct Seen {
    bool ran = false;
    bool console_then = true;
    bool step_ran = false;
    bool restored_at_step = false;
  } seen;
  // Captured by reference because the options must exist before Make creates the console; it is
  // filled in after Make and before Start, when the hook runs.
  platform::HeadlessConsole* console = nullptr;
  FrameOptions options;
  options.before_console = [&seen, &console](foundation::Runtime& rt) {
    seen.ran = true;
    seen.console_then = rt.console() != nullptr;
    // This step is older than the console's own, and steps run newest first, so it comes after the
    // terminal is given back.
    rt.exit_steps().Install("after the terminal", [&seen, &console] {
      seen.step_ran = true;
      seen.restored_at_step = console->restored();
    });
  };
  Make(std::move(options), "");
  console = console_;
  Start();
  ASSERT_TRUE(seen.ran);
  EXPECT_FALSE(seen.console_then) << "the console was taken before the program's step";
  EXPECT_EQ(ExitCodeOf([&] { frame_->End(3); }), 3);
  ASSERT_TRUE(seen.step_ran);
  EXPECT_TRUE(seen.restored_at_step) << "the terminal was not given back before the step";
}

TEST_F(ProgramFrameTest, TheBeforeConsoleStepMayEndTheProgramWithTheTerminalUntouched) {
  FrameOptions options;
  options.before_console = [](foundation::Runtime& rt) { rt.Exit(4); };
  Make(std::move(options), "");
  // The throw leaves Start before AttachConsole and destroys the console passed in, so the next
  // check asks the runtime and does not touch console_.
  EXPECT_EQ(ExitCodeOf([&] { Start(); }), 4);
  EXPECT_EQ(frame_->runtime().console(), nullptr) << "the console was taken";
}

TEST_F(ProgramFrameTest, VersionHelpAndUnknownLongOptionsEndTheProgramBeforeAnythingStarts) {
  const std::string version = platform::VersionLine("testprog") + "\n";
  // Arguments with one dash or none do not hide a later --version, the first of --help and
  // --version wins, and the escape byte in an unknown option is printed as the text \x1b.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, version, ""},
      {{"/data/", "-LCD", "--version"}, 0, version, ""},
      {{"--help", "--version"}, 0, "usage: testprog [DATADIR]\n", ""},
      {{"--bogus"}, 2, "", "testprog: unknown option --bogus (testprog --help shows the usage)\n"},
      {{"--colour\x1b[2J"}, 2, "",
       "testprog: unknown option --colour\\x1b[2J (testprog --help shows the usage)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Make copies args_ into the start-up input, so it must be set first.
    args_ = c.args;
    bool hook_ran = false;
    FrameOptions options;
    options.traits.usage = "usage: testprog [DATADIR]";
    options.before_console = [&hook_ran](foundation::Runtime&) { hook_ran = true; };
    Make(std::move(options), "");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = ExitCodeOf([&] { Start(); });
    // Both captures end before the checks, so that failure messages are not swallowed by them.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.exit_code);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, c.err);
    EXPECT_FALSE(hook_ran) << "the start-up went on";
    EXPECT_EQ(frame_->runtime().console(), nullptr) << "the console was taken";
    // The frame's options refer to hook_ran, so the frame goes before that variable does.
    frame_.reset();
  }
}

TEST_F(ProgramFrameTest, WithoutTheRecordStoreTheFileHandleTableIsLeftAlone) {
  FrameOptions options;
  options.record_store = false;
  // The browser stays out: StartUpperLayers would ask for the store, and Need ends the process
  // when it was not started.
  options.layers = UpperLayers{.menu_engine = true, .choose = true, .manual = true};
  Make(std::move(options), "");
  const int64_t limit_before = platform::OpenFileLimit();
  // Lowered to at most 100 so that a raise would show. With a limit of 1024 left in place, room
  // for 255 files would already be there and nothing would change.
  platform::SetOpenFileLimit(std::min<int64_t>(limit_before, 100));
  const int64_t lowered = platform::OpenFileLimit();
  Start();
  const int64_t limit_running = platform::OpenFileLimit();
  EXPECT_EQ(ExitCodeOf([&] { frame_->End(0); }), 0);
  // Put back before the check, as the limit belongs to the whole test process.
  platform::SetOpenFileLimit(limit_before);
  EXPECT_EQ(limit_running, lowered) << "the file-handle table was raised";
}

}  // namespace
}  // namespace zr::program
