// Importing a CSV file into a catalogue, all or nothing.
//
// One item is added per row (memo chain first, then the item record). The
// keys of every item are sorted as the rows go in (key_sorter.h), and once
// all rows are in, both index files are written anew, bottom-up, from the
// sorted keys, together with the keys they held before
// (runtime/store/index_builder.h: pages filled to 30 of 36 items, so that
// the adds that follow find room), the two files on two threads.
//
// The work happens on copies in the data directory (hidden files named after
// the catalogue's files; a missing catalogue starts as three new files).
// Only when every row is in and the copies are closed and committed to disk
// do they replace the catalogue's files, by renaming, the data file first.
// A bad value (without skip_bad), a malformed file, a full disk, a store
// failure or an interruption removes the copies and leaves the directory as
// it was.
//
// Messages name the place: "FILE:LINE: COLUMN: reason" for a value, with
// LINE the line on which the row begins. A file that is not UTF-8 CSV with
// a header naming known columns is refused whole (csv_header_checks.h).
//
// The copies replace the catalogue's files as one step (store/replacement.h),
// keeping their modes; an interrupted replacement left by a killed program
// is finished first, and work files that a stopped import left are removed
// (never through a link). Both are reported.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/store/store.h"

namespace zr::catalogue::csv {

struct ImportOptions {
  bool skip_bad = false;  // report bad rows and import the rest
  bool dry_run = false;   // check every row, write nothing
  bool strict = false;    // refuse typographic characters instead of making them plain
};

struct ImportSummary {
  bool ok = false;           // the catalogue now holds the rows (dry run: all rows are good)
  bool interrupted = false;  // stopped because Interrupted() said so
  int64_t rows_read = 0;     // rows after the header, blank lines not counted
  int64_t items_added = 0;   // in a dry run: the items that would be added
  int64_t rows_skipped = 0;  // bad rows left out under skip_bad
  int64_t lookalikes = 0;    // typographic characters written as plain look-alikes
};

// What the import tells its caller, and asks it.
class ImportObserver {
 public:
  virtual ~ImportObserver() = default;
  // One message line (an error, a bad row, an ignored column).
  virtual void Report(const std::string& line) = 0;
  // Work done so far: phase "rows" counts bytes of the file, "keys" counts
  // keys added to the index files.
  virtual void Progress(const char* /*phase*/, int64_t /*done*/, int64_t /*total*/) {}
  // Asked regularly; true stops the import (nothing changes).
  virtual bool Interrupted() { return false; }
};

// Imports csv_path into the catalogue in data_dir. The store's fatal hook is
// used while the import runs (it removes the copies) and cleared after.
ImportSummary ImportCsv(store::Store& store, const std::string& data_dir,
                        const std::string& csv_path, const ImportOptions& options,
                        ImportObserver& observer);

}  // namespace zr::catalogue::csv
