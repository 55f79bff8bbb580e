// keepsake-csv: the catalogue in and out as CSV.
//
//   keepsake-csv export DATADIR [FILE] [--by type|maker]
//   keepsake-csv import DATADIR FILE [--skip-bad] [--dry-run] [--strict]
//
// Exit codes: 0 done, 1 failed (nothing changed), 2 wrong arguments, and
// 128 + the signal when interrupted (nothing changed).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/catalogue/csv/cli.h"
#include "apps/catalogue/csv/csv_export.h"
#include "apps/catalogue/csv/csv_import.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/env.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/path.h"
#include "runtime/platform/settings_dir.h"
#include "runtime/platform/process.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"
#include "runtime/foundation/shared_mode.h"
#include "runtime/store/store.h"

namespace {

using namespace zr;

// main writes this same text for -h, and each wrong-argument path returns the result of its Error
// as the exit code.
constexpr platform::ProgramUsage kUsage{
    "keepsake-csv",
    "usage: keepsake-csv export DATADIR [FILE] [--by type|maker] [-SHARED]\n"
    "       keepsake-csv import DATADIR FILE [--skip-bad] [--dry-run] [--strict]\n"
    "Export writes every item as CSV (UTF-8) to FILE or the standard output,\n"
    "in TYPE_OF_ITEM order or, with --by maker, in SOURCE_MFR order.\n"
    "Import adds one item per row of FILE; a bad value stops it and changes\n"
    "nothing, unless --skip-bad is given; --dry-run only checks the rows.\n"
    "Typographic characters without a code page 437 form (’ “ ” – — …) are\n"
    "stored as their plain look-alikes (' \" - ...); --strict refuses them.\n"
    "FILE may be a device, a pipe or /dev/stdout: it is written into, never\n"
    "replaced; a regular FILE is replaced only once the export is complete.\n"
    "-SHARED (or ZRSHARED=1 in the environment) lets export read a catalogue\n"
    "that stations started with -SHARED are changing; import always needs the\n"
    "catalogue to itself.\n"};

// Filled by Parse and only read after that. positional leaves out the command word, so
// positional[0] is DATADIR and positional[1], when given, is FILE.
struct Arguments {
  std::string command;
  std::vector<std::string> positional;
  bool skip_bad = false;
  bool dry_run = false;
  bool shared = false;  // -SHARED
  bool strict = false;
  // The sort order handed to ExportCsv: 1 for type, 2 for maker. It stays 1 when --by is not
  // given.
  int key = 1;
  bool help = false;  // -h
};

// Takes options and plain words in any order, in one pass; how many positionals a command needs is
// left to RunExport and RunImport. On false, problem holds the text and a may be partly filled.
bool Parse(int argc, char** argv, Arguments* a, std::string* problem) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--skip-bad") {
      a->skip_bad = true;
    } else if (arg == "--dry-run") {
      a->dry_run = true;
    } else if (arg == "--strict") {
      a->strict = true;
    } else if (arg == "--by" || arg.rfind("--by=", 0) == 0) {
      // Both spellings end up in value: "--by maker" takes the next word and moves i past it,
      // "--by=maker" takes what follows the five characters of "--by=".
      std::string value;
      if (arg == "--by") {
        if (i + 1 >= argc) {
          *problem = "--by needs type or maker";
          return false;
        }
        value = argv[++i];
      } else {
        value = arg.substr(5);
      }
      if (value == "type" || value == "TYPE_OF_ITEM") {
        a->key = 1;
      } else if (value == "maker" || value == "SOURCE_MFR") {
        a->key = 2;
      } else {
        *problem = "--by " + value + ": use type or maker";
        return false;
      }
    } else if (arg == "-h") {
      // Only noted: main shows the help after the whole line has been accepted, so a wrong word
      // after -h is still reported as an error.
      a->help = true;
    } else if (foundation::SharedModeAsked({arg}, platform::Environment())) {
      // The test above looks at this one word, with a default Environment instead of the process's
      // own. Otherwise ZRSHARED=1 could make a plain word such as DATADIR pass for the option;
      // RunExport asks the real environment itself.
      a->shared = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      *problem = "unknown option " + arg;
      return false;
    } else if (a->command.empty()) {
      // A lone "-" gets this far and counts as a plain word, because the option test needs at
      // least two characters.
      a->command = arg;
    } else {
      a->positional.push_back(arg);
    }
  }
  return true;
}

// Success takes two things: an ok summary from ExportCsv and a Finish of the sink that works, so a
// failure in the last write still gives 1. The counts go to stderr, which keeps them out of CSV
// sent to the standard output.
int RunExport(store::Store& store, const Arguments& a,
              catalogue::csv::ConsoleImportObserver& observer) {
  if (a.positional.empty() || a.positional.size() > 2) {
    return kUsage.Error("export needs DATADIR [FILE]");
  }
  if (a.skip_bad || a.dry_run || a.strict) {
    return kUsage.Error("--skip-bad, --dry-run and --strict belong to import");
  }
  // The option and the environment have equal weight here, and both switches are set before
  // ExportCsv is given the store.
  if (a.shared || foundation::SharedModeAsked({}, platform::Environment::FromProcess())) {
    store.switches().shared_mode = true;
    store.switches().wait_for_locks = true;
  }
  const std::string& dir = a.positional[0];
  catalogue::csv::ExportSummary summary;
  if (a.positional.size() == 2) {
    catalogue::csv::FileSink sink(a.positional[1]);
    // Checked before the export starts and before the hook is registered, so a FILE that cannot be
    // created ends here with nothing to undo.
    if (sink.error() != 0) {
      observer.Report(a.positional[1] + ": cannot create: " + sink.reason());
      return 1;
    }
    if (sink.removed_leftover()) {
      observer.Report(sink.work_path() + ": removed, left by an export that was stopped");
    }
    // The store's fatal report ends the program: the work file goes first.
    store.RegisterFatalHook([&sink] { sink.Abandon(); });
    summary = catalogue::csv::ExportCsv(store, dir, a.key, sink, observer);
    // The hook refers to sink, a local of this block, while the store lives on in main. It has to
    // be cleared before sink goes out of scope.
    store.RegisterFatalHook(nullptr);
    // Finish is called only after a complete export. When it fails, ok is cleared, so both kinds
    // of failure meet at the Abandon below.
    if (summary.ok && !sink.Finish()) {
      observer.Report(a.positional[1] + ": cannot write: " + sink.reason());
      summary.ok = false;
    } else if (!summary.ok && sink.error() != 0) {
      // A write failed (the disk full, the file-size limit): the file named.
      observer.Report(a.positional[1] + ": cannot write: " + sink.reason());
    }
    if (!summary.ok) sink.Abandon();
  } else {
    catalogue::csv::StdoutSink sink;
    summary = catalogue::csv::ExportCsv(store, dir, a.key, sink, observer);
    if (summary.ok && !sink.Finish()) {
      observer.Report("cannot write the standard output");
      summary.ok = false;
    }
  }
  if (!summary.ok) {
    if (platform::SignalPending() != 0) observer.Report("export interrupted");
    return 1;
  }
  std::fprintf(stderr, "items exported: %lld", static_cast<long long>(summary.items));
  if (summary.skipped > 0) {
    std::fprintf(stderr, ", index entries skipped: %lld", static_cast<long long>(summary.skipped));
  }
  std::fputc('\n', stderr);
  return 0;
}

// Leaves the work to ImportCsv and turns its summary into report lines and an exit code. The
// counts are printed after a failure too.
int RunImport(store::Store& store, const Arguments& a,
              catalogue::csv::ConsoleImportObserver& observer) {
  if (a.positional.size() != 2) return kUsage.Error("import needs DATADIR FILE");
  catalogue::csv::ImportOptions options;
  options.skip_bad = a.skip_bad;
  options.dry_run = a.dry_run;
  options.strict = a.strict;
  const catalogue::csv::ImportSummary s =
      catalogue::csv::ImportCsv(store, a.positional[0], a.positional[1], options, observer);
  observer.EndProgress();
  if (s.interrupted) observer.Report("import interrupted: nothing was changed");
  // A real import that fails prints 0 items, since nothing is kept, while a dry run prints its
  // count either way. With s.items_added at 4 and s.ok false, that is 0 for a real run and 4 for a
  // dry run.
  std::fprintf(
      stderr, "rows read: %lld, %s: %lld, rows skipped: %lld%s\n",
      static_cast<long long>(s.rows_read), a.dry_run ? "items that would be added" : "items added",
      static_cast<long long>(a.dry_run || s.ok ? s.items_added : 0),
      static_cast<long long>(s.rows_skipped), a.dry_run ? " (dry run: nothing written)" : "");
  if (s.lookalikes > 0) {
    std::fprintf(stderr, "typographic characters stored as plain look-alikes: %lld\n",
                 static_cast<long long>(s.lookalikes));
  }
  // Left out after an interruption, which has been reported above, and for a dry run, whose
  // summary line already says that nothing was written.
  if (!s.ok && !s.interrupted && !a.dry_run) std::fputs("nothing was changed\n", stderr);
  return s.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // With this signal ignored, a write past the file-size limit fails with an error instead of
  // ending the process, which lets RunExport clean up and name FILE.
  zr::platform::IgnoreFileSizeSignal();
  // The range skips the program name. A result means the standard options have settled the run and
  // holds its exit code; without one the normal parse follows.
  if (auto code = kUsage.Answer({argv + 1, argv + argc}, std::cout)) {
    return *code;
  }
  Arguments args;
  std::string problem;
  if (!Parse(argc, argv, &args, &problem)) return kUsage.Error(problem);
  if (args.help) {
    std::fwrite(kUsage.text.data(), 1, kUsage.text.size(), stdout);
    return 0;
  }
  // Any other command is refused here, so the choice further down can treat whatever is not import
  // as export.
  if (args.command != "import" && args.command != "export") {
    return kUsage.Error(args.command.empty() ? "a command is needed: export or import"
                                             : "unknown command " + args.command);
  }
  // A signal is only noted; the import looks at it between rows, removes its
  // copies and ends by the signal. No safety time: removing the copies must
  // not be cut short.
  platform::SignalWatch signals(0);
  // Locals are destroyed in reverse order, so signals, exit_steps, clock and ui are all still
  // there while observer and store are torn down.
  platform::ExitSteps exit_steps;
  platform::SystemClock clock;
  catalogue::csv::CommandLineFailureUi ui(exit_steps);
  store::Store store(clock, ui);
  // A report of a store failure goes into the data directory, else the
  // work directory; never into the caller's current directory.
  const platform::Environment environment = platform::Environment::FromProcess();
  // The list is built inside the callback. DATADIR comes first, and only if it is a directory; the
  // work directory follows once EnsureDirectory has succeeded. The list is empty when neither is
  // available.
  store.set_report_directories([&args, &environment] {
    std::vector<std::string> dirs;
    if (!args.positional.empty() && platform::IsDirectory(args.positional[0])) {
      dirs.push_back(args.positional[0]);
    }
    std::string work = platform::WorkDirectory(environment);
    if (platform::EnsureDirectory(work)) dirs.push_back(work);
    return dirs;
  });
  catalogue::csv::ConsoleImportObserver observer(clock, catalogue::csv::StandardErrorIsTerminal());
  const int code = args.command == "import" ? RunImport(store, args, observer)
                                            : RunExport(store, args, observer);
  // Has the last word on the exit code: after an interruption, the 1 from RunImport or RunExport
  // gives way to 128 plus the signal.
  return platform::FinishBySignal(code);
}
