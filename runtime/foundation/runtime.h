// The foundation's program-wide state, and the start and end of a program.
//
// Each program's main builds one Runtime from its command line and
// environment, calls Start(), and passes the Runtime by reference to the
// layers above it. It holds what every layer reads: the arguments, the
// environment, the clock, the global variable space with its flags, the
// program path and its parts, the search path, the data path, the
// requires-menu setting, the console and the cursor service; and it owns the
// exit steps, which run newest first on every way out: a normal end (Exit or
// the destructor), the out-of-memory box and the ending signals
// (EndIfSignalled).
//
// Start-up order: the out-of-memory box, the signal watch, the global
// variable space (exit step: a private block is freed). Attaching the
// console then installs its exit step (the terminal is given back) and the
// cursor service (exit step: the cursor shape found is put back). The layers
// above install their own steps as they start.
//
// A program's main, in outline:
//
//   int main(int argc, char** argv) {
//     zr::foundation::Runtime rt(zr::foundation::StartupInput::FromProcess(argc, argv));
//     rt.Start();
//     std::string error;
//     auto console = zr::platform::MakeConsole(&rt.clock(), &error);
//     if (!console) { std::cerr << error << "\n"; rt.Exit(1); }
//     rt.AttachConsole(std::move(console));
//     ... the layers above start; the keyboard's signal check calls
//         rt.EndIfSignalled(); the field layer calls rt.SetUiHooks(...) ...
//     if (!rt.CheckDataPathArgument() || !rt.CheckRequiresMenu()) rt.Exit(0);
//     ... the program ...
//     return 0;  // ~Runtime runs the exit steps
//   }
//
// A test builds a Runtime from a StartupInput of its own (arguments,
// environment, program path, current directory, a virtual clock) and an
// ender that does not end the test program.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/cursor_service.h"
#include "runtime/foundation/data_path.h"
#include "runtime/foundation/global_block.h"
#include "runtime/foundation/out_of_memory.h"
#include "runtime/foundation/program_location.h"
#include "runtime/foundation/search_path.h"
#include "runtime/foundation/ui_hooks.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/env.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/signals.h"

namespace zr::foundation {

inline constexpr std::string_view kNoGlobalSpaceText =
    "Unable To Locate/Allocate The Requested Global Variable Space";
inline constexpr std::string_view kMustEnterViaMenuText =
    "*** You Must enter the system via a menu - Program Aborted ***";
inline constexpr std::string_view kErrorTitle = "ERROR";
// The exit code of a program that could not do what it was asked
// (Runtime::ReportFailure).
inline constexpr int kFailureExitCode = 1;

// What a program starts from.
struct StartupInput {
  std::vector<std::string> args;  // the arguments, without the program name
  std::string program_path;       // full path of the program file
  std::string current_directory;
  platform::Environment environment;
  std::unique_ptr<platform::Clock> clock;  // null: chosen by the environment

  // This process's: argv[1..], /proc/self/exe, getcwd, environ.
  static StartupInput FromProcess(int argc, char** argv);
};

// What differs between the programs.
struct ProgramTraits {
  // The name before the program's lines on the standard error ("keepsake:
  // ..."); empty: the program file's name.
  std::string name;
  bool requires_menu = false;        // must be started with a global space
  bool install_memory_box = true;    // the allocator's failure hook
  bool watch_signals = true;         // SIGINT, SIGTERM, SIGHUP
  unsigned signal_safety_seconds = 5;
  // What "--help" prints on the standard output; the program then ends
  // with exit code 0 before anything else starts. Empty: "--help" is an
  // argument like any other.
  std::string usage;
};

// Ends the program: by exit code (signal_number 0) or by a signal. The
// default ends the process; tests pass one that throws.
using Ender = std::function<void(int exit_code, int signal_number)>;

class Runtime {
 public:
  explicit Runtime(StartupInput input, ProgramTraits traits = {}, Ender ender = nullptr);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Runs the exit steps (a normal end).
  ~Runtime();

  // The start-up of the layer. Ends the program (exit code 0, after the
  // message "Unable To Locate/Allocate ...") when no block can be had, and
  // after printing the usage when an argument is "--help" and the program
  // has one.
  void Start();

  // Takes the console: its exit step gives the terminal back; the cursor
  // service starts on it. The out-of-memory box draws on it from now on.
  void AttachConsole(std::unique_ptr<platform::Console> console);

  // The data-path check: on failure Beep(1), the "invalid path" box for 4
  // seconds, the reason reported (ReportFailure), and false (the caller
  // ends the program). On success an accepted argument becomes the data
  // path.
  bool CheckDataPathArgument();
  // The requires-menu check: when the setting is on and no block came from
  // the command line, Beep(1), the "must enter via a menu" box, the reason
  // reported, and false.
  bool CheckRequiresMenu();

  // A failure that kept the program from doing what it was asked (after
  // its own box on the screen, where it has one): the line "NAME: TEXT"
  // goes to the standard error once the terminal is given back (by an exit
  // step installed at Start, so it runs after the console's), the lines in
  // the order reported. A program that reported a failure never ends with
  // exit code 0: Exit(0) ends it with kFailureExitCode.
  void ReportFailure(std::string text);
  const std::vector<std::string>& failures() const { return failures_; }

  // Runs the exit steps and ends the program with the exit code (see
  // ReportFailure for 0).
  [[noreturn]] void Exit(int exit_code);
  // When an ending signal is pending: closes the files (the close-files
  // hook), runs the exit steps and ends the program by that signal. Returns
  // at once when none is pending. Waits and long loops call this.
  void EndIfSignalled();

  // The program's hook that closes its record files; run once, before the
  // exit steps, when a signal ends the program.
  void SetCloseFilesHook(std::function<void()> hook) { close_files_ = std::move(hook); }
  // The Beep and MessageBox of the layers above (null: back to stderr).
  void SetUiHooks(UiHooks* hooks) { ui_ = hooks != nullptr ? hooks : &fallback_ui_; }
  UiHooks& ui() { return *ui_; }

  // Start-up state.
  const std::vector<std::string>& args() const { return args_; }
  const platform::Environment& environment() const { return environment_; }
  platform::Clock& clock() { return *clock_; }
  platform::ExitSteps& exit_steps() { return steps_; }
  GlobalBlock* global_block() { return block_.get(); }
  // The block's view (valid after Start and until the exit steps ran).
  GlobalSpaceView global_space() const { return block_->view(); }
  bool private_block() const { return block_ && block_->is_private(); }
  bool from_menu() const { return from_menu_; }
  const ProgramLocation& program() const { return program_; }
  const std::string& program_path() const { return program_.path; }
  const std::string& program_directory() const { return program_.directory; }
  const std::string& program_name() const { return program_.name; }
  const std::string& program_extension() const { return program_.extension; }
  const SearchPath& search_path() const { return search_path_; }
  const std::string& current_directory() const { return current_directory_; }
  const std::string& data_path() const { return data_path_; }
  void set_data_path(std::string path) { data_path_ = std::move(path); }
  bool requires_menu() const { return traits_.requires_menu; }
  platform::Console* console() { return console_.get(); }
  CursorService* cursor() { return cursor_.get(); }

  // A support file along the search path (current directory first).
  std::optional<std::string> FindSupportFile(std::string_view name) const {
    return search_path_.Find(name, current_directory_);
  }

  // The "ZRGV" arguments looked at during Start(), with their verdicts.
  const std::vector<BlockArgument>& block_arguments() const { return block_arguments_; }

 private:
  [[noreturn]] void End(int exit_code, int signal_number);

  ProgramTraits traits_;
  Ender ender_;
  std::vector<std::string> args_;
  platform::Environment environment_;
  std::unique_ptr<platform::Clock> clock_;
  ProgramLocation program_;
  SearchPath search_path_;
  std::string current_directory_;
  std::string data_path_;
  StderrUiHooks fallback_ui_;
  UiHooks* ui_;
  std::function<void()> close_files_;
  bool from_menu_ = false;
  std::vector<BlockArgument> block_arguments_;
  std::vector<std::string> failures_;

  // Torn down by the exit steps, newest first; the steps run before any of
  // these members go.
  std::unique_ptr<OutOfMemoryBox> memory_box_;
  std::unique_ptr<platform::SignalWatch> signal_watch_;
  std::unique_ptr<GlobalBlock> block_;
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<CursorService> cursor_;
  platform::ExitSteps steps_;
};

}  // namespace zr::foundation
