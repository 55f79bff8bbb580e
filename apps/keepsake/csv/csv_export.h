// Exporting a catalogue as CSV.
//
// Every item, in the order of key 1 (TYPE_OF_ITEM) or key 2 (SOURCE_MFR),
// becomes one row under a header of the column names (csv_columns.h): text
// without trailing spaces, numbers as plain numbers, the date with its
// slashes (empty when blank), the memo as one field with its lines joined
// by line breaks and trailing blank lines dropped, all in UTF-8.
//
// Export only reads: the catalogue's files are opened and left without
// anything written to them.
#pragma once

#include <cstdint>
#include <string>

#include "apps/keepsake/csv/csv_writer.h"
#include "runtime/store/store.h"

namespace zr::keepsake {

struct ExportSummary {
  bool ok = false;
  int64_t items = 0;    // rows written
  int64_t skipped = 0;  // index entries that led to no item record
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

}  // namespace zr::keepsake
