/*
 * Starts the recovery program, takes the catalogue for itself, runs the recovery and turns its
 * result into the exit code. The program frame must be started before the run time, screen and
 * store are used. The lock is held around the whole run and given back only after the recovery
 * mark has been settled. Messages for the standard error are gathered in notices and written by an
 * exit step.
 */
#include "apps/salvo/program.h"

#include <iostream>
#include <string>
#include <vector>
#include <utility>

#include "apps/catalogue/catalogue_lock.h"
#include "apps/salvo/file_table.h"
#include "apps/salvo/recovery.h"
#include "runtime/fields/dialogs.h"
#include "runtime/platform/shown_text.h"
#include "runtime/program/program_frame.h"
#include "runtime/screen/strings.h"

namespace zr::salvo {

namespace {

constexpr std::string_view kUsage =
    "usage: salvo [DATADIR] [ZRGVxxxxxxxx] [-LCD] [-CS] [-K] [-NOIDLE]\n"
    "\n"
    "The recovery program of the catalogue: rebuilds the index files KEEPSK1.K1\n"
    "and KEEPSK1.K2 from the data file KEEPSK1.DAT and, when asked, purges the\n"
    "deleted records, keeping the memo chains of the records kept. It works on\n"
    "work files (SALVO.A-_, SALVO.A-A, SALVO.A-B) in DATADIR (the current\n"
    "directory when none is given) and replaces the files as one step once they\n"
    "are complete. Without purging it also mends the data file's free chain,\n"
    "status record, memo links and length bytes where they need it. A\n"
    "replacement that a killed program left half done is finished first, and\n"
    "work files left behind are removed; both are reported.\n"
    "Ends with exit code 0, or 1 after any failure (also when another program\n"
    "has the catalogue open: KEEPSK1.LCK). It always needs the catalogue to\n"
    "itself: stations started with -SHARED must end first.\n";

}  // namespace

int RunSalvo(int argc, char** argv) {
  program::FrameOptions options = program::FrameOptions::For("salvo", kUsage);
  options.record_size_tolerance = true;
  // What the run reports besides its screen goes to the standard error once
  // the terminal is given back.
  std::vector<std::string> notices;
  // The exit step refers to notices rather than copying it, so lines added after frame.Start() are
  // still printed; notices must therefore outlive the step.
  options.before_console = [&notices](foundation::Runtime& rt) {
    rt.exit_steps().Install("recovery notices", [&notices] {
      for (const std::string& line : notices) {
        std::cerr << "salvo: " << platform::EscapeControls(line) << "\n";
      }
      std::cerr << std::flush;
    });
  };
  program::ProgramFrame frame(foundation::StartupInput::FromProcess(argc, argv), std::move(options));
  frame.Start();
  foundation::Runtime& rt = frame.runtime();
  screen::Screen& screen = frame.screen();

  screen.ScrClearBackground();
  screen.ScrRedraw();
  frame.store().switches().shared_mode = false;
  frame.store().set_fatal_exit_code(kFailedExitCode);
  int code = 0;
  // The second check runs only when the first passes; when either fails, no lock is taken and the
  // recovery does not start.
  if (rt.CheckDataPathArgument() && rt.CheckRequiresMenu()) {
    // One program at a time changes the catalogue.
    catalogue::CatalogueLock lock("salvo");
    // Blanks around the path are cut for the lock; Recovery normalises the path for itself.
    const std::string dir = screen::StrTrimLeft(screen::StrTrimRight(rt.data_path()));
    const catalogue::CatalogueLock::Outcome taken = lock.Take(dir, platform::LockMode::kExclusive);
    if (taken != catalogue::CatalogueLock::Outcome::kTaken) {
      frame.keyboard().Beep(1);
      fields::MessageBox(frame.context(), "ERROR",
                         taken == catalogue::CatalogueLock::Outcome::kInUse
                             ? lock.InUseText() + " Nothing is changed."
                             : "Cannot take " + std::string(catalogue::kLockFileName) + ".",
                         5);
      // Shared by both refusals: the catalogue in use and a lock that could not be taken.
      code = kInUseExitCode;
    } else {
      Recovery recovery(RecoveryLayers{frame.store(), frame.context(), frame.saver()},
                        CatalogueFileTable(), rt.data_path());
      code = recovery.Run();
      // Taken over here because recovery ends with this block, while the exit step runs later.
      notices = recovery.notices();
      // The reason of a failure comes last, after the notices.
      if (!recovery.failure().empty()) notices.push_back(recovery.failure());
      // A recovery run to its end leaves a catalogue closed properly; one
      // left before keeps the mark of the last writer's end.
      if (recovery.completed()) {
        lock.ClearRecoveryMark();
      } else if (lock.not_closed_properly()) {
        lock.MarkForRecovery();
      }
      lock.Release();
    }
  } else {
    code = kFailedExitCode;
  }
  screen.WinDisposeAll();
  screen.ScrClearBackground();
  screen.ScrRedraw();
  frame.End(code);
}

}  // namespace zr::salvo
