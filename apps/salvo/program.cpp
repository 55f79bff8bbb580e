#include "apps/salvo/program.h"

#include <iostream>
#include <memory>
#include <string>

#include "apps/salvo/fatal_screen.h"
#include "apps/salvo/file_table.h"
#include "apps/salvo/recovery.h"
#include "runtime/fields/dialogs.h"
#include "runtime/fields/field_state.h"
#include "runtime/foundation/runtime.h"
#include "runtime/platform/console.h"
#include "runtime/platform/file.h"
#include "runtime/platform/locale.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/screen/window.h"
#include "runtime/store/store.h"

namespace zr::salvo {

namespace {

constexpr std::string_view kUsage =
    "usage: salvo [DATADIR] [ZRGVxxxxxxxx] [-LCD] [-CS] [-K] [-NOIDLE]\n"
    "\n"
    "The recovery program of the catalogue: rebuilds the index files KEEPSK1.K1\n"
    "and KEEPSK1.K2 from the data file KEEPSK1.DAT and, when asked, purges the\n"
    "deleted records, keeping the memo chains of the records kept. It works on\n"
    "work files (SALVO.A-_, SALVO.A-A, SALVO.A-B) in DATADIR (the current\n"
    "directory when none is given) and replaces a file only once it is complete.\n"
    "Ends with exit code 0, or 1 when a work file could not be renamed.\n";

}  // namespace

int RunSalvo(int argc, char** argv) {
  foundation::ProgramTraits traits;
  traits.usage = std::string(kUsage);
  foundation::Runtime rt(foundation::StartupInput::FromProcess(argc, argv), traits);
  rt.Start();
  std::string error;
  std::unique_ptr<platform::Console> console = platform::MakeConsole(&rt.clock(), &error);
  if (!console) {
    std::cerr << "salvo: " << error << "\n";
    rt.Exit(1);
  }
  rt.AttachConsole(std::move(console));
  platform::Console& con = *rt.console();

  // The file-handle table: room for the old and new files of every data file.
  const int64_t saved_limit = platform::OpenFileLimit();
  platform::RaiseOpenFileLimit(255);
  rt.exit_steps().Install("file-handle table",
                          [saved_limit] { platform::SetOpenFileLimit(saved_limit); });

  screen::Keyboard keyboard(con, rt.clock());
  keyboard.KbdInit(rt.args());
  keyboard.SetSignalCheck([&rt] { rt.EndIfSignalled(); });
  screen::ScreenEnvironment environment;
  environment.args = rt.args();
  environment.find_support_file = [&rt](std::string_view name) {
    return rt.FindSupportFile(name).value_or(std::string());
  };
  environment.key_poll = [&keyboard] { return keyboard.KbdPoll(); };
  screen::Screen screen(con, rt.clock(), environment);
  screen.ScrInit(&rt.exit_steps());

  ScreenFailureUi failure_ui(screen, keyboard, [&rt](int code) { rt.Exit(code); });
  store::Store store(rt.clock(), failure_ui);

  const platform::CountryInfo country = platform::CountryFromEnvironment();
  fields::FieldState field_state(country, rt.clock());
  screen::ScreenSaver saver(screen, keyboard);
  fields::StartFieldUnit(field_state, screen, keyboard, saver);
  const fields::FieldContext context{field_state, screen, keyboard, *rt.cursor()};
  fields::DialogUiHooks hooks(context);
  rt.SetUiHooks(&hooks);

  screen.ScrClearBackground();
  screen.ScrRedraw();
  store.switches().shared_mode = false;
  store.switches().record_size_tolerance = true;
  int code = 0;
  if (rt.CheckDataPathArgument() && rt.CheckRequiresMenu()) {
    Recovery recovery(RecoveryLayers{store, context, saver}, CatalogueFileTable(),
                      rt.data_path());
    code = recovery.Run();
  }
  screen.WinDisposeAll();
  screen.ScrClearBackground();
  screen.ScrRedraw();
  rt.SetUiHooks(nullptr);
  rt.Exit(code);
}

}  // namespace zr::salvo
