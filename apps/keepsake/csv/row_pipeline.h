// Reading and converting the rows of an import on a thread of its own.
//
// Parsing the CSV text, converting UTF-8 and applying the value rules take
// about as long as storing the items; the pipeline does the first part on a
// helper thread while the importer stores the rows already converted. The
// helper never touches the record store. Rows travel in batches through a
// small fixed pool, so memory stays bounded however large the file is.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/keepsake/csv/csv_columns.h"
#include "apps/keepsake/csv/csv_reader.h"
#include "apps/keepsake/item_record.h"
#include "apps/keepsake/keys.h"
#include "apps/keepsake/memo_text.h"

namespace zr::keepsake {

// One row after conversion.
struct ConvertedRow {
  int64_t line = 0;  // where the row begins in the file
  bool ok = false;   // converted; else column and reason say why not
  std::string column;
  std::string reason;
  ItemRecord record;
  MemoText memo;
  std::array<std::string, kKeyCount> keys;  // BuildKey of the record, when ok
  int lookalikes = 0;  // typographic characters written as look-alikes
  std::vector<std::string> photos;          // the PHOTOS column's paths
};

// A run of rows, in file order. The last batch has end set, and failed when
// the file itself could not be read on (error and error_line say why).
struct RowBatch {
  std::vector<ConvertedRow> rows;
  size_t count = 0;
  bool end = false;
  bool failed = false;
  std::string error;
  int64_t error_line = 0;
  int64_t bytes_read = 0;  // of the file, after this batch
};

class RowPipeline {
 public:
  static constexpr size_t kBatchRows = 256;
  static constexpr size_t kBatches = 4;

  // Starts reading rows from reader (its header already read) on the helper
  // thread. reader and columns must outlive the pipeline.
  RowPipeline(CsvReader& reader, const ColumnMap& columns, bool strict = false);
  // Stops the helper and waits for it.
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // The next batch, waiting for it. Hand it back with Release before taking
  // the next one.
  RowBatch* Take();
  void Release(RowBatch* batch);

 private:
  void Produce();
  // Fills batch; false once the end of the file or an error is in it.
  bool Fill(RowBatch* batch, RowConverter* converter);

  CsvReader& reader_;
  const ColumnMap& columns_;
  bool strict_ = false;
  std::vector<std::unique_ptr<RowBatch>> pool_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RowBatch*> free_;
  std::deque<RowBatch*> full_;
  bool stop_ = false;
  std::thread helper_;
};

}  // namespace zr::keepsake
