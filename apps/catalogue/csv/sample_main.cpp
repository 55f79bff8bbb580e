// keepsake-sample: a new data directory with the sample catalogue.
//
//   keepsake-sample DATADIR [SOURCE]
//
// Makes DATADIR when it does not exist and fills it with the items of the
// sample source (a CSV file; by default catalogue.csv of the program's
// support directory, share/keepsake) through the catalogue's import; its
// PHOTOS column brings the sample photos (drawn at build time into the
// support directory's photos folder) into DATADIR/PHOTOS. A directory that
// already holds a catalogue is left alone.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/csv/cli.h"
#include "apps/catalogue/csv/csv_import.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/path.h"
#include "runtime/platform/process.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"
#include "runtime/store/store.h"

namespace {

using namespace zr;

constexpr const char* kUsage =
    "usage: keepsake-sample DATADIR [SOURCE]\n"
    "Makes DATADIR (when it does not exist) and fills it with the sample\n"
    "catalogue: the items of SOURCE, a CSV file as keepsake-csv reads it\n"
    "(by default catalogue.csv of the support directory). A directory that\n"
    "already holds a catalogue is left alone.\n";

std::string DefaultSource(const char* argv0) {
  const std::string program_dir = platform::DirectoryPart(platform::ProgramPath(argv0));
  return platform::JoinPath(program_dir, "../share/keepsake/catalogue.csv");
}

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto code = platform::AnswerStandardOptions("keepsake-sample", kUsage, args, std::cout)) {
    return *code;
  }
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return platform::UsageError("keepsake-sample", std::string("unknown option ") + argv[i],
                                  std::cerr);
    }
  }
  if (argc < 2 || argc > 3) {
    return platform::UsageError("keepsake-sample",
                                argc < 2 ? "a DATADIR is needed" : "too many arguments", std::cerr);
  }
  const std::string dir = argv[1];
  const std::string source = argc == 3 ? argv[2] : DefaultSource(argv[0]);
  if (!platform::IsRegularFile(source)) {
    std::fprintf(stderr, "keepsake-sample: %s: sample source not found\n", source.c_str());
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "keepsake-sample: %s: cannot make the directory: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  if (platform::PathExists(catalogue::CataloguePaths::In(dir).data)) {
    std::fprintf(stderr, "keepsake-sample: %s already holds a catalogue; left as it is\n",
                 dir.c_str());
    return 1;
  }
  platform::SignalWatch signals(0);
  platform::ExitSteps exit_steps;
  platform::SystemClock clock;
  catalogue::csv::CommandLineFailureUi ui(exit_steps);
  store::Store store(clock, ui);
  catalogue::csv::ConsoleImportObserver observer(clock, false);
  const catalogue::csv::ImportSummary s =
      catalogue::csv::ImportCsv(store, dir, source, catalogue::csv::ImportOptions{}, observer);
  if (!s.ok) {
    std::fprintf(stderr, "keepsake-sample: the sample catalogue could not be made\n");
    return 1;
  }
  std::fprintf(stderr, "keepsake-sample: %lld items in %s\n", static_cast<long long>(s.items_added),
               dir.c_str());
  return 0;
}
