// The program frame: the start-up every program of the suite shares, over
// one object that holds the run-time layers for the program's lifetime.
//
// Start brings the layers up in their fixed order, each wired to the ones
// below it:
//   0. --version and --help are answered, and an unknown long option
//      refused with exit code 2, before anything starts (the terminal is
//      never touched for them);
//   1. the foundation Runtime (usage text, signals, out-of-memory box, the
//      global variable space), then the program's own before-console step,
//      then the console the Runtime takes;
//   2. the file-handle table (room for 255 files; the old limit comes back
//      at the end), when the program asks for the record store;
//   3. the keyboard, whose waits check for an ending signal;
//   4. the screen, finding its support files along the search path;
//   5. when asked for, the record store, its fatal screen drawn on this
//      screen and ended through the Runtime's exit steps (record-size
//      tolerance as asked);
//   6. the field unit (ZRATTR.SET read, the screen saver on the keyboard's
//      idle hook) and the dialog boxes as the Runtime's user-interface hooks;
//   7. then, as the program asks, the menu engine (the operator's level from
//      the global variable space), the Choose box, the record browser and the
//      online manual.
// Each layer that must undo something installs its exit step when it starts,
// so the steps run newest first: a program's own steps before the layers',
// the manual's before the screen's, the screen's before the console's, and
// a step the before-console hook installs after the console's.
//
// End (and every other way out: the store's fatal screen, the out-of-memory
// box, an ending signal) runs the exit steps and ends the process. Tests pass
// an Ender that throws; the frame's destructor then runs what is left of the
// exit steps before the layers go.
//
//   program::ProgramFrame frame(foundation::StartupInput::FromProcess(argc, argv), options);
//   frame.Start();
//   ... the program over frame.context(), frame.store(), ...
//   frame.End(code);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/editor.h"
#include "runtime/fields/field_state.h"
#include "runtime/foundation/runtime.h"
#include "runtime/manual/manual.h"
#include "runtime/menus/browser.h"
#include "runtime/menus/choose.h"
#include "runtime/menus/menu_engine.h"
#include "runtime/platform/console.h"
#include "runtime/program/fatal_screen.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/screen/window.h"
#include "runtime/store/store.h"

namespace zr::program {

// The layers above the field unit, each started only when asked for.
struct UpperLayers {
  bool menu_engine = false;
  bool choose = false;
  bool browser = false;
  bool manual = false;
};

// What differs between the programs.
struct FrameOptions {
  // The options of the program name whose --help prints usage; everything
  // else as below, for the program to set.
  static FrameOptions For(std::string_view name, std::string_view usage) {
    FrameOptions options;
    options.name = name;
    options.traits.usage = usage;
    return options;
  }

  // The program's name in the message when no console can be had.
  std::string name;
  foundation::ProgramTraits traits;
  UpperLayers layers;
  // The file-handle table and the record store with its fatal screen; a
  // program that opens no record files leaves them out (the record browser
  // needs the store).
  bool record_store = true;
  // The store accepts data files whose record size differs from the
  // dictionary's (the recovery program reads damaged files).
  bool record_size_tolerance = false;
  // Every change the program made is durable before it waits for a key
  // (Store::MakeDurable at each look for a key, and each change of a free
  // chain written through): for a program whose user confirms changes one
  // by one. Otherwise only the records held back are written then.
  bool durable_changes = false;
  // Run once the Runtime has started and before the console is taken: a
  // program's own start-up checks (it may end the program there, the
  // terminal untouched) and exit steps that must run after the terminal is
  // given back. Empty: nothing.
  std::function<void(foundation::Runtime&)> before_console;
};

class ProgramFrame {
 public:
  explicit ProgramFrame(foundation::StartupInput input, FrameOptions options,
                        foundation::Ender ender = nullptr);
  ProgramFrame(const ProgramFrame&) = delete;
  ProgramFrame& operator=(const ProgramFrame&) = delete;
  // Gives the user-interface hooks back and runs the exit steps still
  // installed, then lets the layers go, newest first.
  ~ProgramFrame();

  // Starts the layers in order (see above). console null: the one
  // MakeConsole chooses; when none can be had the message "<name>: <why>"
  // goes to the standard error and the program ends with exit code 1.
  void Start(std::unique_ptr<platform::Console> console = nullptr);

  // Gives the user-interface hooks back, runs the exit steps and ends the
  // program with exit_code.
  [[noreturn]] void End(int exit_code);

  // The layers; valid after Start. The store and the upper ones only when
  // asked for in the options (asking for one not started ends the process:
  // a fault of the program).
  foundation::Runtime& runtime() { return runtime_; }
  store::Store& store() { return Need(store_); }
  screen::Screen& screen() { return Need(screen_); }
  screen::Keyboard& keyboard() { return Need(keyboard_); }
  screen::ScreenSaver& saver() { return Need(saver_); }
  const fields::FieldContext& context() { return Need(context_); }
  menus::MenuEngine& engine() { return Need(engine_); }
  menus::ChooseBox& choose() { return Need(choose_); }
  menus::RecordBrowser& browser() { return Need(browser_); }
  manual::Manual& manual() { return Need(manual_); }

 private:
  template <typename T>
  static T& Need(const std::unique_ptr<T>& layer) {
    if (!layer) MissingLayer();
    return *layer;
  }
  [[noreturn]] static void MissingLayer();

  // --version, --help and an unknown long option, answered before anything
  // starts (the terminal untouched); each ends the program.
  void AnswerStandardOptions();

  void StartFileHandleTable();
  void StartScreen(platform::Console& console);
  void StartStore();
  void StartUpperLayers();

  const FrameOptions options_;
  // Declared in the order of start-up, so that they go in reverse.
  foundation::Runtime runtime_;
  std::unique_ptr<screen::Keyboard> keyboard_;
  std::unique_ptr<screen::Screen> screen_;
  std::unique_ptr<ScreenFailureUi> failure_ui_;
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<fields::FieldState> field_state_;
  std::unique_ptr<screen::ScreenSaver> saver_;
  std::unique_ptr<fields::FieldContext> context_;
  std::unique_ptr<fields::DialogUiHooks> hooks_;
  std::unique_ptr<menus::MenuEngine> engine_;
  std::unique_ptr<menus::ChooseBox> choose_;
  std::unique_ptr<menus::RecordBrowser> browser_;
  std::unique_ptr<manual::Manual> manual_;
};

}  // namespace zr::program
