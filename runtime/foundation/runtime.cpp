/*
 * Carries a program from its command line to its end. Start installs exit steps as it sets up the
 * services, AttachConsole adds those for the terminal, and Exit and EndIfSignalled meet in End,
 * which runs the steps and then the ender. Steps run in reverse order of installation, so Start
 * must come before AttachConsole; otherwise the failure report would precede the terminal's
 * restoration and the memory box would miss the console.
 */
#include "runtime/foundation/runtime.h"

#include <cstdlib>
#include <iostream>

#include "runtime/platform/path.h"
#include "runtime/platform/process.h"
#include "runtime/platform/shown_text.h"

namespace zr::foundation {

StartupInput StartupInput::FromProcess(int argc, char** argv) {
  StartupInput input;
  for (int i = 1; i < argc; ++i) input.args.emplace_back(argv[i]);
  input.program_path = platform::ProgramPath(argc > 0 ? argv[0] : "");
  input.current_directory = platform::CurrentDirectory();
  input.environment = platform::Environment::FromProcess();
  return input;
}

Runtime::Runtime(StartupInput input, ProgramTraits traits, Ender ender)
    : traits_(traits),
      ender_(std::move(ender)),
      args_(std::move(input.args)),
      environment_(std::move(input.environment)),
      clock_(std::move(input.clock)),
      program_(SplitProgramPath(input.program_path)),
      current_directory_(std::move(input.current_directory)),
      fallback_ui_(std::cerr),
      ui_(&fallback_ui_) {
  if (!clock_) clock_ = platform::MakeClockFromEnvironment();
  if (current_directory_.empty()) current_directory_ = platform::CurrentDirectory();
  if (!ender_) {
    // Signal number 0 stands for a normal end with exit_code.
    ender_ = [](int exit_code, int signal_number) {
      if (signal_number != 0) platform::EndBySignal(signal_number);
      platform::EndProcess(exit_code);
    };
  }
  search_path_ = SearchPath::Build(environment_, program_.directory);
  // Stands until CheckDataPathArgument accepts another path.
  data_path_ = current_directory_;
}

// Covers a Runtime that goes away without Exit.
Runtime::~Runtime() { steps_.RunAll(); }

void Runtime::Start() {
  if (!traits_.usage.empty()) {
    for (const std::string& arg : args_) {
      if (arg != "--help") continue;
      std::cout << traits_.usage;
      if (traits_.usage.back() != '\n') std::cout << '\n';
      std::cout.flush();
      // Does not return: End aborts even if the ender comes back.
      Exit(0);
    }
  }
  // The first step installed runs last: after the terminal is given back.
  steps_.Install("failure report", [this] {
    if (failures_.empty()) return;
    const std::string& name = traits_.name.empty() ? program_.name : traits_.name;
    for (const std::string& text : failures_) {
      std::cerr << name << ": " << platform::EscapeControls(text) << "\n";
    }
    std::cerr << std::flush;
  });
  if (traits_.install_memory_box) {
    memory_box_ = std::make_unique<OutOfMemoryBox>(steps_, [this](int code) { ender_(code, 0); });
    steps_.Install("out-of-memory box", [this] { memory_box_->Uninstall(); });
  }
  if (traits_.watch_signals) {
    signal_watch_ = std::make_unique<platform::SignalWatch>(traits_.signal_safety_seconds);
    steps_.Install("signal watch", [this] { signal_watch_.reset(); });
  }

  block_ = FindBlockOnCommandLine(args_, kGlobalSpaceSignature, &block_arguments_);
  // Must be settled before a private block fills block_, which would make the program look started
  // from the menu.
  from_menu_ = block_ != nullptr;
  if (!block_) block_ = GlobalBlock::MakePrivate(kGlobalSpaceSignature, program_.name);
  if (!block_) {
    std::cerr << kNoGlobalSpaceText << std::endl;
    Exit(0);
  }
  // A private block is freed here; a received one is only let go of.
  steps_.Install("global variable space", [this] { block_.reset(); });
}

void Runtime::AttachConsole(std::unique_ptr<platform::Console> console) {
  if (!console) return;
  console_ = std::move(console);
  steps_.Install("console", [this] {
    // The memory box keeps its hook until a later step, so it must forget the console before the
    // terminal is given back; from then on it writes to the error stream.
    if (memory_box_) memory_box_->set_console(nullptr);
    console_->Restore();
  });
  if (memory_box_) memory_box_->set_console(console_.get());
  cursor_ = std::make_unique<CursorService>(*console_);
  // Installed after the console step, so the cursor is restored before the console is.
  steps_.Install("cursor service", [this] { cursor_->RestoreSaved(); });
}

bool Runtime::CheckDataPathArgument() {
  // The qualifier is needed: the member of the same name hides the free function that does the
  // check.
  const DataPathCheck check = foundation::CheckDataPathArgument(args_, current_directory_);
  if (check.verdict == DataPathVerdict::kAccepted) data_path_ = check.data_path;
  if (check.passes()) return true;
  ui_->Beep(1);
  ui_->MessageBox(kErrorTitle, kInvalidPathText, 4);
  ReportFailure(check.problem);
  return false;
}

bool Runtime::CheckRequiresMenu() {
  if (!traits_.requires_menu || from_menu_) return true;
  ui_->Beep(1);
  ui_->MessageBox(kErrorTitle, kMustEnterViaMenuText, 4);
  ReportFailure("must be started from the menu (through startqx)");
  return false;
}

void Runtime::ReportFailure(std::string text) { failures_.push_back(std::move(text)); }

void Runtime::Exit(int exit_code) {
  // A reported failure turns exit code 0 into kFailureExitCode; any other code passes unchanged.
  End(exit_code == 0 && !failures_.empty() ? kFailureExitCode : exit_code, 0);
}

void Runtime::EndIfSignalled() {
  const int signal_number = platform::SignalPending();
  if (signal_number == 0) return;
  platform::BeginSignalEnd();
  if (close_files_) {
    // Moved out and cleared before the call, so that a hook that gets back here is not run twice.
    std::function<void()> hook = std::move(close_files_);
    close_files_ = nullptr;
    hook();
  }
  End(0, signal_number);
}

void Runtime::End(int exit_code, int signal_number) {
  steps_.RunAll();
  ender_(exit_code, signal_number);
  // An ender that returns is a fault of the caller: never run on.
  std::abort();
}

}  // namespace zr::foundation
