#include "runtime/program/program_frame.h"

#include <cstdlib>
#include <iostream>

#include "runtime/platform/file.h"
#include "runtime/platform/locale.h"
#include "runtime/platform/settings_dir.h"
#include "runtime/platform/standard_options.h"

namespace zr::program {

namespace {

// The Runtime's traits, its lines on the standard error under the
// program's name.
foundation::ProgramTraits NamedTraits(const FrameOptions& options) {
  foundation::ProgramTraits traits = options.traits;
  if (traits.name.empty()) traits.name = options.name;
  return traits;
}

}  // namespace

ProgramFrame::ProgramFrame(foundation::StartupInput input, FrameOptions options,
                           foundation::Ender ender)
    : options_(std::move(options)),
      runtime_(std::move(input), NamedTraits(options_), std::move(ender)) {}

ProgramFrame::~ProgramFrame() {
  runtime_.SetUiHooks(nullptr);
  // The steps of the screen and the manual reach into layers that go below.
  runtime_.exit_steps().RunAll();
}

void ProgramFrame::Start(std::unique_ptr<platform::Console> console) {
  foundation::Runtime& rt = runtime_;
  AnswerStandardOptions();
  rt.Start();
  if (options_.before_console) options_.before_console(rt);
  if (!console) {
    std::string error;
    console = platform::MakeConsole(&rt.clock(), &error);
    if (!console) {
      std::cerr << options_.name << ": " << error << "\n";
      rt.Exit(1);
    }
  }
  if (options_.record_store) {
    // Runs after the console's step has given the terminal back: the text of
    // an I/O error report also goes to the standard error.
    rt.exit_steps().Install("I/O error report text", [this] {
      if (store_ && !store_->report_text().empty()) {
        std::cerr << store_->report_text();
        if (!store_->report_written_to().empty()) {
          std::cerr << "(written to " << store_->report_written_to() << ")\n";
        }
        std::cerr << std::flush;
      }
    });
  }
  rt.AttachConsole(std::move(console));
  if (options_.record_store) StartFileHandleTable();
  StartScreen(*rt.console());
  if (options_.record_store) StartStore();

  field_state_ = std::make_unique<fields::FieldState>(platform::CountryFromEnvironment(), rt.clock());
  saver_ = std::make_unique<screen::ScreenSaver>(*screen_, *keyboard_);
  fields::StartFieldUnit(*field_state_, *screen_, *keyboard_, *saver_);
  context_ = std::make_unique<fields::FieldContext>(
      fields::FieldContext{*field_state_, *screen_, *keyboard_, *rt.cursor()});
  hooks_ = std::make_unique<fields::DialogUiHooks>(*context_);
  rt.SetUiHooks(hooks_.get());

  StartUpperLayers();
}

void ProgramFrame::AnswerStandardOptions() {
  foundation::Runtime& rt = runtime_;
  const std::vector<std::string>& args = rt.args();
  if (auto code = platform::AnswerStandardOptions(options_.name, options_.traits.usage, args,
                                                  std::cout)) {
    rt.Exit(*code);
  }
  // The programs' own switches have one dash ("-LCD"); a long option is
  // none of theirs, and is refused before the terminal is taken rather than
  // being taken for a data path.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (platform::IsLongOption(arg)) {
      rt.Exit(platform::UsageError(options_.name, "unknown option " + arg, std::cerr));
    }
  }
}

void ProgramFrame::End(int exit_code) {
  runtime_.SetUiHooks(nullptr);
  runtime_.Exit(exit_code);
}

void ProgramFrame::MissingLayer() {
  std::cerr << "program frame: a layer was used that the program did not start\n";
  std::abort();
}

void ProgramFrame::StartFileHandleTable() {
  // Room for the data, index and support files (and the recovery program's
  // old and new copies of them).
  const int64_t saved_limit = platform::OpenFileLimit();
  platform::RaiseOpenFileLimit(255);
  runtime_.exit_steps().Install("file-handle table",
                                [saved_limit] { platform::SetOpenFileLimit(saved_limit); });
}

void ProgramFrame::StartScreen(platform::Console& console) {
  foundation::Runtime& rt = runtime_;
  keyboard_ = std::make_unique<screen::Keyboard>(console, rt.clock());
  keyboard_->KbdInit(rt.args());
  keyboard_->SetSignalCheck([&rt] { rt.EndIfSignalled(); });

  screen::ScreenEnvironment environment;
  environment.args = rt.args();
  environment.find_support_file = [&rt](std::string_view name) {
    return rt.FindSupportFile(name).value_or(std::string());
  };
  screen::Keyboard& keyboard = *keyboard_;
  environment.key_poll = [&keyboard] { return keyboard.KbdPoll(); };
  screen_ = std::make_unique<screen::Screen>(console, rt.clock(), environment);
  screen_->ScrInit(&rt.exit_steps());
}

void ProgramFrame::StartStore() {
  foundation::Runtime& rt = runtime_;
  failure_ui_ = std::make_unique<ScreenFailureUi>(*screen_, *keyboard_,
                                                  [&rt](int code) { rt.Exit(code); });
  store_ = std::make_unique<store::Store>(rt.clock(), *failure_ui_);
  store_->switches().record_size_tolerance = options_.record_size_tolerance;
  // A program ended by a failure of its files did not do its work.
  store_->set_fatal_exit_code(foundation::kFailureExitCode);
  // The report goes into the data directory, else the work directory; never
  // into the current directory unless that is the data directory.
  store_->set_report_directories([&rt] {
    std::string work = platform::WorkDirectory(rt.environment());
    if (!platform::EnsureDirectory(work)) work.clear();
    return std::vector<std::string>{rt.data_path(), work};
  });
  // Records the store holds back to write them in larger pieces are written
  // whenever the program looks for a key: a program waiting for its user
  // never has records that only exist in memory, so a crash or a kill while
  // it waits loses nothing that was added.
  store::Store& records = *store_;
  if (options_.durable_changes) {
    // Whatever the user saw confirmed is on the disk before the next key.
    records.switches().status_write_through = true;
    keyboard_->SetSignalCheck([&rt, &records] {
      records.MakeDurable();
      rt.EndIfSignalled();
    });
    return;
  }
  keyboard_->SetSignalCheck([&rt, &records] {
    records.WriteAppendedRecords();
    rt.EndIfSignalled();
  });
}

void ProgramFrame::StartUpperLayers() {
  foundation::Runtime& rt = runtime_;
  const UpperLayers& wanted = options_.layers;
  if (wanted.menu_engine) {
    menus::MenuEnvironment menu_environment;
    menu_environment.operator_level = [&rt] {
      return rt.global_block() != nullptr ? static_cast<int>(rt.global_space().security_level())
                                          : 0;
    };
    engine_ = std::make_unique<menus::MenuEngine>(*context_, menu_environment);
    engine_->MenuInit();
  }
  if (wanted.choose) {
    choose_ = std::make_unique<menus::ChooseBox>(*context_);
    choose_->Start();
  }
  if (wanted.browser) {
    browser_ = std::make_unique<menus::RecordBrowser>(*screen_, *keyboard_, Need(store_),
                                                      field_state_->attributes);
    browser_->Start();
  }
  if (wanted.manual) {
    manual_ = std::make_unique<manual::Manual>(manual::ManualContext{*context_, saver_.get()});
    manual_->Start(&rt.exit_steps());
  }
}

}  // namespace zr::program
