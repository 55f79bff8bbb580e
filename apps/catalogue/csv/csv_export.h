// Exporting a catalogue as CSV.
//
// Every item, in the order of key 1 (TYPE_OF_ITEM) or key 2 (SOURCE_MFR),
// becomes one row under a header of the column names (csv_columns.h): text
// without trailing spaces, numbers as plain numbers, the date with its
// slashes (empty when blank), the memo as one field with its lines joined
// by line breaks and trailing blank lines dropped, all in UTF-8.
//
// Export only reads: the catalogue's files are opened for reading only (a
// user who may only read them can export) and left without anything
// written to them; a file that cannot be read is named with the reason.
// Before any row is written the export checks that the chosen index leads
// to every item record of the data file exactly once: when it does not
// (a damaged index), nothing is written and the summary fails with the
// advice to run the recovery program.
#pragma once

#include <cstdint>
#include <string>

#include "apps/catalogue/csv/csv_writer.h"
#include "runtime/store/store.h"

namespace zr::catalogue::csv {

struct ExportSummary {
  bool ok = false;
  int64_t items = 0;    // rows written
  int64_t skipped = 0;  // kept for callers; a mismatch now fails the export
};

class ExportObserver {
 public:
  virtual ~ExportObserver() = default;
  virtual void Report(const std::string& line) = 0;
  virtual bool Interrupted() { return false; }
};

// Writes the catalogue in data_dir to sink in the order of key key_number.
ExportSummary ExportCsv(store::Store& store, const std::string& data_dir, int key_number,
                        ByteSink& sink, ExportObserver& observer);

}  // namespace zr::catalogue::csv
