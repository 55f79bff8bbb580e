// keepsake-stats: the totals of a catalogue for scripts.
//
//   keepsake-stats DATADIR [--by type|maker|decade] [--format text|csv|json]
//   keepsake-stats --version | --help
//
// Exit codes: 0 done, 1 failed (no catalogue, a read failure, interrupted),
// 2 wrong arguments.
#include <cstdio>
#include <iostream>
#include <string>

#include "apps/collection/command_line.h"
#include "apps/collection/stats_report.h"
#include "apps/collection/totals.h"
#include "apps/catalogue/csv/cli.h"
#include "runtime/platform/locale.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"

namespace {

using namespace zr;

constexpr platform::ProgramUsage kUsage{
    "keepsake-stats",
    "usage: keepsake-stats DATADIR [--by type|maker|decade] [--format text|csv|json]\n"
    "       keepsake-stats --version | --help\n"
    "Reads the catalogue in DATADIR once and writes its totals to the standard\n"
    "output: the number of items, total value and cost, the gain, items without\n"
    "a value or a date, the oldest and newest purchase and the most valuable item.\n"
    "  --by type     a row per TYPE_OF_ITEM: items, value, cost, share of the value\n"
    "  --by maker    the same per SOURCE_MFR\n"
    "  --by decade   purchases by decade: items, cost, value\n"
    "  --format      text (default), csv (UTF-8) or json (with every table)\n"
    "Nothing is written to the catalogue. Exit codes: 0 done, 1 failed,\n"
    "2 wrong arguments.\n"};

// The value of an option given as "--name value" or "--name=value".
bool OptionValue(int argc, char** argv, int* i, const std::string& name, std::string* value) {
  // The caller has already matched the argument as the bare name or as the name followed by "=".
  // Anything but the bare name therefore has its value right after the "=": "--by=type" is cut at
  // position 5, which leaves "type".
  const std::string arg = argv[*i];
  if (arg == name) {
    // The separate form moves the caller's index on to the value, so the caller's loop does not
    // read it again as an argument. With nothing after the name the index stays put and the result
    // is false.
    if (*i + 1 >= argc) return false;
    *value = argv[++*i];
    return true;
  }
  *value = arg.substr(name.size() + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  if (auto code = kUsage.Answer({argv + 1, argv + argc}, std::cout)) {
    return *code;
  }
  std::string dir;
  // Without options the summary is written as text. An option given twice keeps its last value.
  collection::StatsTable table = collection::StatsTable::kSummary;
  collection::StatsFormat format = collection::StatsFormat::kText;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    // rfind from position 0 is a test for a prefix. The "=" belongs to it, so "--bye" is not taken
    // for "--by" and ends as an unknown option.
    if (arg == "--by" || arg.rfind("--by=", 0) == 0) {
      if (!OptionValue(argc, argv, &i, "--by", &value)) {
        return kUsage.Error("--by needs type, maker or decade");
      }
      if (value == "type") {
        table = collection::StatsTable::kType;
      } else if (value == "maker") {
        table = collection::StatsTable::kMaker;
      } else if (value == "decade") {
        table = collection::StatsTable::kDecade;
      } else {
        return kUsage.Error("--by " + value + ": use type, maker or decade");
      }
    } else if (arg == "--format" || arg.rfind("--format=", 0) == 0) {
      if (!OptionValue(argc, argv, &i, "--format", &value)) {
        return kUsage.Error("--format needs text, csv or json");
      }
      if (value == "text") {
        format = collection::StatsFormat::kText;
      } else if (value == "csv") {
        format = collection::StatsFormat::kCsv;
      } else if (value == "json") {
        format = collection::StatsFormat::kJson;
      } else {
        return kUsage.Error("--format " + value + ": use text, csv or json");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // This also refuses "--", which has no special meaning here; a lone "-" goes on to be the
      // directory.
      return kUsage.Error("unknown option " + arg);
    } else if (dir.empty()) {
      dir = arg;
    } else {
      return kUsage.Error("one DATADIR only");
    }
  }
  if (dir.empty()) return kUsage.Error("DATADIR is missing");

  platform::SignalWatch signals(0);
  collection::ReadOnlyCatalogue catalogue("keepsake-stats");
  std::string reason;
  if (!catalogue.Open(dir, &reason)) {
    std::fprintf(stderr, "keepsake-stats: %s\n", reason.c_str());
    return 1;
  }
  collection::TotalsOptions options;
  // The country setting tells whether stored dates begin with the day or the month. It matters
  // only for comparing purchases within a year: the dates shown keep their stored order, and the
  // decades need just the year.
  options.day_first = platform::CountryFromEnvironment().date_format == platform::kDayMonthYear;
  collection::StderrProgress progress(catalogue.clock(), catalogue::csv::StandardErrorIsTerminal());
  collection::PassSummary pass;
  const collection::CatalogueTotals totals =
      collection::ComputeTotals(catalogue.store(), catalogue.data(), options, &progress, &pass);
  progress.End();
  // Nothing has been written to the standard output yet. An interrupted or failed pass thus leaves
  // it empty, and partial totals are not mistaken for those of the whole catalogue.
  if (pass.interrupted) {
    std::fputs("keepsake-stats: interrupted\n", stderr);
    return platform::FinishBySignal(1);
  }
  if (pass.failed) {
    std::fputs("keepsake-stats: the catalogue could not be read\n", stderr);
    return 1;
  }
  const std::string out = collection::RenderTotals(totals, table, format);
  // fwrite may do no more than fill the buffer. The flush brings out an error such as a full disk
  // while the exit code can still report it.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fputs("keepsake-stats: cannot write the standard output\n", stderr);
    return 1;
  }
  return platform::FinishBySignal(0);
}
