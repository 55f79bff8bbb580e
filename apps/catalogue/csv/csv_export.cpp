/*
 * Writes a catalogue's items as CSV rows in the order of one index, which it walks twice.
 * ExportCsv takes the lock, opens the files and has CheckExportAgreesWithDataFile compare the
 * index with the data file; a second walk then writes the rows, and their count must match the
 * first. Both walks depend on the store's state: success() turns false at the end of the index,
 * while a nonzero pending_failure() means the store failed. summary.ok stays false until the end,
 * so an early return counts as a failure.
 */
#include "apps/catalogue/csv/csv_export.h"

#include <cerrno>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/lock_refusal.h"
#include "apps/catalogue/csv/csv_columns.h"
#include "apps/catalogue/csv/csv_photos.h"
#include "apps/catalogue/csv/csv_row.h"
#include "apps/catalogue/csv/csv_text.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/keys.h"
#include "apps/catalogue/memo_chain.h"
#include "runtime/platform/file.h"
#include "runtime/platform/path.h"

namespace zr::catalogue::csv {

namespace {

// Opens the three files for reading only, first saying for each that cannot
// be read which one and why.
bool OpenForReading(store::Store& store, const std::string& data_dir, CatalogueFiles& files,
                    ExportObserver& observer) {
  const CataloguePaths paths = CataloguePaths::In(data_dir);
  const int missing = platform::ProbeReadable(paths.data);
  if (missing == ENOENT) {
    observer.Report(data_dir + ": no catalogue here (" + std::string(kDataFileName) +
                    " not found)");
    return false;
  }
  for (const std::string* path : {&paths.data, &paths.index[0], &paths.index[1]}) {
    const int err = platform::ProbeReadable(*path);
    if (err != 0) {
      observer.Report(*path + ": cannot open: " + platform::ErrnoText(err));
      return false;
    }
  }
  // The switch belongs to the store, not to these files, so the caller's setting is put back right
  // after opening, whether that worked or not.
  const bool was = store.switches().read_only;
  store.switches().read_only = true;
  const bool opened = files.OpenExisting(paths);
  store.switches().read_only = was;
  if (!files.replacement().message.empty()) observer.Report(files.replacement().message);
  if (!opened && files.replacement().kind != store::ReplacementOutcome::Kind::kFailed) {
    observer.Report(data_dir + ": cannot open the catalogue's three files: " +
                    std::string(store::CodeText(store.status_code())));
  }
  return opened;
}

// False without a pending failure means a mismatch that was already reported; with one pending,
// the report is left to the caller. items is set only when both passes ran to their end.
bool CheckExportAgreesWithDataFile(store::Store& store, CatalogueFiles& files, int key_number,
                                   ExportObserver& observer, int64_t* items) {
  // The items the data file holds.
  const int32_t length = store.FileLength(files.data());
  // Indexed by record number, with slot 0 unused: a length of 5 means records 1 to 4.
  std::vector<bool> live(static_cast<size_t>(length > 0 ? length : 1), false);
  ItemRecord record;
  int64_t in_data = 0;
  for (int32_t r = 1; r < length; ++r) {
    store.GetRecord(files.data(), r, record.bytes().data());
    if (store.pending_failure() != 0) return false;
    if (record.status_word() == 0) {
      live[static_cast<size_t>(r)] = true;
      ++in_data;
    }
  }
  // The items the index leads to, each once.
  store::IndexFile& index = files.index(key_number);
  const std::string index_name(kIndexFileNames[key_number == 2 ? 1 : 0]);
  store.ResetKeyPosition(index);
  store::Key key;
  int32_t number = 0;
  int64_t reached = 0;
  int64_t wrong = 0;
  std::vector<bool> seen(live.size(), false);
  while (true) {
    store.NextKey(index, &number, &key);
    if (!store.success() || store.pending_failure() != 0) break;
    // The range is tested first, because the number comes from the index file and then selects a
    // slot in both vectors. An entry that leads to a record that is not an item, or to one already
    // seen, counts as wrong.
    if (number < 1 || number >= length || !live[static_cast<size_t>(number)] ||
        seen[static_cast<size_t>(number)]) {
      ++wrong;
      continue;
    }
    seen[static_cast<size_t>(number)] = true;
    ++reached;
  }
  store.ResetKeyPosition(index);
  if (store.pending_failure() != 0) return false;
  *items = in_data;
  // Both tests are needed. With 3 items, entries 1, 2, 3, 3 reach all of them but 1 is wrong;
  // entries 1, 2 have none wrong but reach only 2.
  if (reached == in_data && wrong == 0) return true;
  observer.Report(std::string(kDataFileName) + " holds " + std::to_string(in_data) +
                  " items, but " + index_name + " leads to " + std::to_string(reached) +
                  (wrong > 0 ? " (and has " + std::to_string(wrong) + " entries that lead nowhere)"
                             : std::string()) +
                  ": the index does not match the data file; nothing was exported. Run the "
                  "recovery program (salvo) on the catalogue, then export again.");
  return false;
}

}  // namespace

ExportSummary ExportCsv(store::Store& store, const std::string& data_dir, int key_number,
                        ByteSink& sink, ExportObserver& observer) {
  ExportSummary summary;
  // Looked at before the lock is taken, so that a directory without a catalogue is reported as
  // just that.
  if (platform::ProbeReadable(CataloguePaths::In(data_dir).data) == ENOENT) {
    observer.Report(data_dir + ": no catalogue here (" + std::string(kDataFileName) +
                    " not found)");
    return summary;
  }
  CatalogueLock lock("keepsake-csv");
  // In shared mode the export reads beside stations at work; without it the
  // catalogue is its alone while it reads. A catalogue not closed properly
  // may miss items in its index files: never written out as complete.
  const std::string refusal = TakeToReadOrRefuse(lock, data_dir, store.switches().shared_mode);
  if (!refusal.empty()) {
    observer.Report(refusal);
    return summary;
  }
  CatalogueFiles files(store);
  if (!OpenForReading(store, data_dir, files, observer)) return summary;
  // Nothing is written unless the index leads to every item of the data
  // file, once: a backup made from a damaged index must not look whole.
  int64_t expected = 0;
  if (!CheckExportAgreesWithDataFile(store, files, key_number, observer, &expected)) {
    if (store.pending_failure() != 0) {
      observer.Report("the record store failed: " +
                      std::string(store::CodeText(store.status_code())));
    }
    files.Abandon();
    return summary;
  }
  MemoChains chains(store, files.data());
  CsvWriter writer(&sink);
  std::vector<std::string> row(kCsvColumnNames.begin(), kCsvColumnNames.end());
  // The PHOTOS column follows the fields when the catalogue keeps photos.
  const bool photos = ExportsPhotos(data_dir);
  // The photo paths are written in full because the import takes a relative one from the CSV
  // file's folder, not from the directory the export ran in.
  const std::string full_dir = platform::FullPath(data_dir, platform::CurrentDirectory());
  if (photos) row.emplace_back(kPhotosColumnName);
  writer.WriteRecord(row);

  store::IndexFile& index = files.index(key_number);
  store.ResetKeyPosition(index);
  ItemRecord record;
  MemoText memo;
  store::Key key;
  int32_t number = 0;
  bool ok = true;
  while (true) {
    store.NextKey(index, &number, &key);
    if (!store.success() || store.pending_failure() != 0) break;
    // This runs at 0, 1024, 2048 rows and so on, so an interruption before the first row is seen
    // too. It is not reported here; the summary just fails.
    if (summary.items % 1024 == 0 && observer.Interrupted()) {
      ok = false;
      break;
    }
    store.GetRecord(files.data(), number, record.bytes().data());
    if (store.pending_failure() != 0) break;
    chains.Read(record.memo_link(), &memo);
    ItemCsvRow(record, memo, &row);
    // Appended after ItemCsvRow has filled in the fields, so that the value lands under the PHOTOS
    // header.
    if (photos) row.push_back(PhotosValue(full_dir, memo));
    writer.WriteRecord(row);
    ++summary.items;
  }
  if (store.pending_failure() != 0) {
    observer.Report("the record store failed: " +
                    std::string(store::CodeText(store.status_code())));
    ok = false;
  }
  // In shared mode another station may add or remove items between the two walks. Testing ok first
  // keeps an interruption or a store failure from being reported as a mismatch as well.
  if (ok && summary.items != expected) {
    observer.Report(std::string(kDataFileName) + " holds " + std::to_string(expected) +
                    " items, " + std::to_string(summary.items) +
                    " were exported; run the recovery program (salvo) and export again");
    ok = false;
  }
  files.Abandon();
  // The loop does not look at the outcome of WriteRecord, so trouble with the output is reported
  // only here.
  if (!writer.Flush()) {
    observer.Report("cannot write the CSV output");
    ok = false;
  }
  summary.ok = ok;
  return summary;
}

}  // namespace zr::catalogue::csv
