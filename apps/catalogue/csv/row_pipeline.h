// Reading and converting the rows of an import on threads of their own.
//
// Parsing the CSV text is quick; converting UTF-8 and applying the value
// rules takes longer than storing the items. So one helper thread reads the
// rows into batches (the fields' bytes copied into the batch), a few more
// convert the batches, each its own, and the importer takes the converted
// batches in file order and stores them. The helpers never touch the record
// store. Batches travel through a small fixed pool, so memory stays bounded
// however large the file is, and a batch's buffers are reused.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "apps/catalogue/csv/csv_columns.h"
#include "apps/catalogue/csv/csv_reader.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/keys.h"
#include "apps/catalogue/memo_text.h"

namespace zr::catalogue::csv {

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

  // The rows as read, before conversion: the bytes of all their fields one
  // after the other, where each field lies, and each row's fields.
  struct RawRow {
    int64_t line;
    size_t first;  // in spans
    size_t fields;
  };
  std::string text;
  std::vector<std::pair<size_t, size_t>> spans;  // (offset in text, length)
  std::vector<RawRow> raw;
  bool converted = false;
};

class RowPipeline {
 public:
  static constexpr size_t kBatchRows = 512;

  // Threads that convert rows: a few, as the machine has processors to
  // spare besides the reading thread and the importer's.
  static int DefaultConverters();

  // Starts reading rows from reader (its header already read) on a helper
  // thread, and converting them on `converters` more (strict as for
  // RowConverter). reader and columns must outlive the pipeline.
  RowPipeline(CsvReader& reader, const ColumnMap& columns, bool strict = false,
              int converters = DefaultConverters());
  // Stops the helpers and waits for them.
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // The next batch in file order, waiting for it. Hand it back with Release
  // before taking the next one.
  RowBatch* Take();
  void Release(RowBatch* batch);

 private:
  void Read();
  void Convert();
  // Fills batch with rows as read; false once the end of the file or an
  // error is in it.
  bool Fill(RowBatch* batch);
  static void ConvertBatch(RowBatch* batch, RowConverter* converter,
                           std::vector<std::string_view>* fields);

  CsvReader& reader_;
  const ColumnMap& columns_;
  bool strict_ = false;
  std::vector<std::unique_ptr<RowBatch>> pool_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RowBatch*> free_;
  std::deque<RowBatch*> read_;    // waiting for a converter
  std::deque<RowBatch*> order_;   // read, in file order, until taken
  bool stop_ = false;
  std::vector<std::string_view> fields_;  // the reading thread's
  std::thread reader_thread_;
  std::vector<std::thread> converters_;
};

}  // namespace zr::catalogue::csv
