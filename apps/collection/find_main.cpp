// keepsake-find: the items that hold every given word, as CSV.
//
//   keepsake-find DATADIR WORD...
//   keepsake-find --version | --help
//
// Exit codes: 0 done (also when nothing matched), 1 failed, 2 wrong
// arguments.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/collection/command_line.h"
#include "apps/collection/word_search.h"
#include "apps/catalogue/csv/cli.h"
#include "apps/catalogue/csv/csv_columns.h"
#include "apps/catalogue/csv/csv_photos.h"
#include "apps/catalogue/csv/csv_row.h"
#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/csv/csv_writer.h"
#include "apps/catalogue/memo_chain.h"
#include "runtime/platform/path.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"

namespace {

using namespace zr;

constexpr platform::ProgramUsage kUsage{
    "keepsake-find",
    "usage: keepsake-find DATADIR [--] WORD...\n"
    "       keepsake-find --version | --help\n"
    "Writes the items of the catalogue in DATADIR that hold every WORD, in any\n"
    "field or in the memo, as CSV (UTF-8) with the columns of keepsake-csv\n"
    "export, in the order the items are stored. Letter case and accents do not\n"
    "count (cafe finds Café); a word also matches inside a longer one.\n"
    "The number of items found goes to the standard error. Nothing is written\n"
    "to the catalogue. Exit codes: 0 done (also when nothing matched),\n"
    "1 failed, 2 wrong arguments.\n"};

}  // namespace

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  // When Answer yields an exit code, the program ends with it before it looks at the arguments one
  // by one.
  if (auto code = kUsage.Answer({argv + 1, argv + argc}, std::cout)) {
    return *code;
  }
  std::string dir;
  std::string words;
  const catalogue::csv::Cp437Encoder encoder;
  bool options_end = false;
  // The first argument that is not an option becomes the directory and each later one is added to
  // the words. After "--" an argument that starts with a dash, such as "-5", is taken as it
  // stands.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_end) {
      if (arg == "--") {
        options_end = true;
        continue;
      }
      // A lone "-" has only one character, so it passes as an ordinary argument.
      if (arg.size() > 1 && arg[0] == '-') return kUsage.Error("unknown option " + arg);
    }
    if (dir.empty()) {
      dir = arg;
      continue;
    }
    std::string cp437;
    std::string reason;
    // Words are turned into code page 437 before the search. One that cannot be encoded is an
    // argument error, so no search runs with a word left out.
    if (!encoder.Encode(arg, &cp437, &reason)) {
      return kUsage.Error("word \"" + arg + "\": " + reason);
    }
    // The space keeps neighbouring words apart: "red" and "box" become "red box ".
    words += cp437;
    words += ' ';
  }
  if (dir.empty()) return kUsage.Error("DATADIR is missing");
  const collection::WordQuery query(words);
  if (query.empty()) return kUsage.Error("give at least one WORD");

  // Declared before the catalogue, so it is destroyed after it and covers the whole time the
  // catalogue is open.
  platform::SignalWatch signals(0);
  collection::ReadOnlyCatalogue catalogue("keepsake-find");
  std::string reason;
  if (!catalogue.Open(dir, &reason)) {
    std::fprintf(stderr, "keepsake-find: %s\n", reason.c_str());
    return 1;
  }
  catalogue::csv::StdoutSink sink;
  catalogue::csv::CsvWriter writer(&sink);
  std::vector<std::string> row(catalogue::csv::kCsvColumnNames.begin(),
                               catalogue::csv::kCsvColumnNames.end());
  // The export's columns, PHOTOS too when the catalogue keeps photos.
  const bool photos = catalogue::csv::ExportsPhotos(dir);
  const std::string full_dir = platform::FullPath(dir, platform::CurrentDirectory());
  if (photos) row.emplace_back(catalogue::csv::kPhotosColumnName);
  // Written before the search starts, so a search that finds nothing still gives the header.
  writer.WriteRecord(row);
  catalogue::MemoChains chains(catalogue.store(), catalogue.data());
  catalogue::MemoText memo;
  int64_t found = 0;
  collection::StderrProgress progress(catalogue.clock(), catalogue::csv::StandardErrorIsTerminal());
  const collection::PassSummary pass = collection::SearchItems(
      catalogue.store(), catalogue.data(), query,
      [&](int32_t, const catalogue::ItemRecord& record) {
        chains.Read(record.memo_link(), &memo);
        catalogue::csv::ItemCsvRow(record, memo, &row);
        // The photos value goes last because its name was appended last to the header.
        if (photos) row.push_back(catalogue::csv::PhotosValue(full_dir, memo));
        writer.WriteRecord(row);
        ++found;
        // The pass learns of a failed writer through this return value, after each item.
        return writer.ok();
      },
      &progress);
  progress.End();
  // The output is finished before the result of the pass is looked at, so rows found before an
  // interruption or a read failure are still written out. If the output fails as well, only that
  // failure is reported.
  if (!writer.Flush() || !sink.Finish()) {
    std::fputs("keepsake-find: cannot write the standard output\n", stderr);
    return 1;
  }
  if (pass.interrupted) {
    std::fputs("keepsake-find: interrupted\n", stderr);
    return platform::FinishBySignal(1);
  }
  if (pass.failed) {
    std::fputs("keepsake-find: the catalogue could not be read\n", stderr);
    return 1;
  }
  std::fprintf(stderr, "items found: %lld\n", static_cast<long long>(found));
  return platform::FinishBySignal(0);
}
