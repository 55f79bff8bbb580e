/*
 * Converts CSV rows on a helper thread and passes them on in batches that circulate: free_, Fill,
 * full_, Take, Release and back to free_. The mutex guards the two queues and stop_, while a
 * batch's contents are used without it, since one side holds the batch at a time.
 */
#include "apps/keepsake/csv/row_pipeline.h"

namespace zr::keepsake {

RowPipeline::RowPipeline(CsvReader& reader, const ColumnMap& columns, bool strict)
    : reader_(reader), columns_(columns), strict_(strict) {
  for (size_t i = 0; i < kBatches; ++i) {
    pool_.push_back(std::make_unique<RowBatch>());
    pool_.back()->rows.resize(kBatchRows);
    free_.push_back(pool_.back().get());
  }
  // Started last, because Produce uses the pool at once.
  helper_ = std::thread([this] { Produce(); });
}

RowPipeline::~RowPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Seen only when the helper next waits for a batch, so a Fill under way is finished before
    // join returns.
    stop_ = true;
  }
  changed_.notify_all();
  helper_.join();
}

// Not to be called after the batch with end set: the helper has finished by then and the wait
// would never end.
RowBatch* RowPipeline::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !full_.empty(); });
  RowBatch* batch = full_.front();
  full_.pop_front();
  return batch;
}

void RowPipeline::Release(RowBatch* batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(batch);
  }
  changed_.notify_all();
}

// Rows are reused, so when ok is false, keys and photos may still hold an earlier row's values. A
// file of 512 rows gives two full batches and then an empty one with end set.
bool RowPipeline::Fill(RowBatch* batch, RowConverter* converter) {
  batch->count = 0;
  batch->end = false;
  batch->failed = false;
  std::vector<std::string> fields;
  while (batch->count < batch->rows.size()) {
    const CsvReader::Status status = reader_.Next(&fields);
    if (status != CsvReader::Status::kRecord) {
      batch->end = true;
      if (status == CsvReader::Status::kError) {
        batch->failed = true;
        batch->error = reader_.error();
        batch->error_line = reader_.error_line();
      }
      break;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    ConvertedRow& row = batch->rows[batch->count++];
    row.line = reader_.record_line();
    row.ok = converter->Convert(fields, &row.record, &row.memo, &row.column, &row.reason);
    row.lookalikes = converter->lookalikes();
    if (row.ok) {
      for (int k = 0; k < kKeyCount; ++k) row.keys[k] = BuildKey(row.record, k + 1);
      row.photos = columns_.PhotoPaths(fields);
    }
  }
  batch->bytes_read = reader_.bytes_read();
  return !batch->end;
}

void RowPipeline::Produce() {
  RowConverter converter(columns_, strict_);
  bool more = true;
  while (more) {
    RowBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !free_.empty(); });
      if (stop_) return;
      batch = free_.front();
      free_.pop_front();
    }
    more = Fill(batch, &converter);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      full_.push_back(batch);
    }
    changed_.notify_all();
  }
}

}  // namespace zr::keepsake
