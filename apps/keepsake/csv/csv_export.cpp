/*
 * Walks one index of a catalogue in key order and turns each item it leads to into a CSV row. The
 * checks come first, and each one that fails reports a line and returns with ok still false,
 * before anything reaches the sink. The loop then goes from index entry to record number, to
 * record, to memo chain, refilling one row vector each time. Store failures are sorted out after
 * the loop, and sink failures at the final flush.
 */
#include "apps/keepsake/csv/csv_export.h"

#include <vector>

#include "apps/keepsake/catalogue_files.h"
#include "apps/keepsake/catalogue_lock.h"
#include "apps/keepsake/csv/csv_columns.h"
#include "apps/keepsake/csv/csv_photos.h"
#include "apps/keepsake/csv/csv_text.h"
#include "apps/keepsake/field_values.h"
#include "apps/keepsake/keys.h"
#include "apps/keepsake/memo_chain.h"
#include "runtime/platform/path.h"

namespace zr::keepsake {

ExportSummary ExportCsv(store::Store& store, const std::string& data_dir, int key_number,
                        ByteSink& sink, ExportObserver& observer) {
  ExportSummary summary;
  const CataloguePaths paths = CataloguePaths::In(data_dir);
  if (!platform::IsRegularFile(paths.data)) {
    observer.Report(data_dir + ": no catalogue here (" + std::string(kDataFileName) +
                    " not found)");
    return summary;
  }
  CatalogueLock lock("keepsake-csv");
  switch (lock.Take(data_dir, platform::LockMode::kShared)) {
    case CatalogueLock::Outcome::kTaken:
      break;
    case CatalogueLock::Outcome::kInUse:
      observer.Report(data_dir + ": " + lock.InUseText() + " Try again when it has ended.");
      return summary;
    case CatalogueLock::Outcome::kFailed:
      observer.Report(data_dir + ": cannot take " + std::string(kLockFileName));
      return summary;
  }
  if (lock.not_closed_properly()) {
    // Its index files may miss items: never written out as complete.
    observer.Report(data_dir + ": " + std::string(kNeedsRecoveryText));
    return summary;
  }
  CatalogueFiles files(store);
  if (!files.OpenExisting(paths)) {
    observer.Report(data_dir + ": cannot open the catalogue's three files");
    return summary;
  }
  MemoChains chains(store, files.data());
  CsvWriter writer(&sink);
  // The same vector serves as the header and then as every item's row, so its size, fixed here and
  // by the photos column below, is the width of the whole file.
  std::vector<std::string> row(kCsvColumnNames.begin(), kCsvColumnNames.end());
  // The PHOTOS column follows the fields when the catalogue keeps photos.
  const bool photos = ExportsPhotos(data_dir);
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
    // The end of the index and a store failure both leave the loop here; pending_failure tells
    // them apart afterwards.
    if (!store.success() || store.pending_failure() != 0) break;
    // Asked before the first item and after every 1,024 written. Skipped entries do not advance
    // the count, so while it stands at such a multiple every entry asks again.
    if (summary.items % 1024 == 0 && observer.Interrupted()) {
      ok = false;
      break;
    }
    // Valid numbers run from 1 to FileLength - 1: with a length of 5, records 1 to 4 are read and
    // 5 is skipped. This must precede GetRecord.
    if (number < 1 || number >= store.FileLength(files.data())) {
      observer.Report(std::string(kIndexFileNames[key_number == 2 ? 1 : 0]) +
                      ": entry for record " + std::to_string(number) +
                      " beyond the data file, skipped");
      ++summary.skipped;
      continue;
    }
    store.GetRecord(files.data(), number, record.bytes().data());
    if (store.pending_failure() != 0) break;
    if (record.status_word() != 0) {
      observer.Report(std::string(kIndexFileNames[key_number == 2 ? 1 : 0]) +
                      ": entry for record " + std::to_string(number) +
                      ", which is not an item record, skipped");
      ++summary.skipped;
      continue;
    }
    for (size_t c = 0; c < kCsvColumnNames.size(); ++c) {
      row[c].clear();
      // Column c takes its value from kEditOrder[c], so that order and kCsvColumnNames must stay
      // in step.
      const Field f = kEditOrder[c];
      if (f == Field::kMemos) {
        chains.Read(record.memo_link(), &memo);
        const std::vector<std::string> lines = PlainMemoLines(memo);
        for (size_t i = 0; i < lines.size(); ++i) {
          if (i > 0) row[c].push_back('\n');
          AppendCp437AsUtf8(lines[i], &row[c]);
        }
      } else {
        AppendCp437AsUtf8(PlainFieldValue(record, f), &row[c]);
      }
    }
    // Needs the memo read by the kMemos column above, so it has to follow the field loop. Without
    // the photos column, back() would be an ordinary field.
    if (photos) row.back() = PhotosValue(full_dir, memo);
    writer.WriteRecord(row);
    ++summary.items;
  }
  if (store.pending_failure() != 0) {
    observer.Report("the record store failed: " +
                    std::string(store::CodeText(store.status_code())));
    ok = false;
  }
  files.Abandon();
  // WriteRecord is not checked in the loop, so a failing sink is noticed here. An interrupted
  // export is flushed too, but keeps ok false.
  if (!writer.Flush()) {
    observer.Report("cannot write the CSV output");
    ok = false;
  }
  summary.ok = ok;
  return summary;
}

}  // namespace zr::keepsake
