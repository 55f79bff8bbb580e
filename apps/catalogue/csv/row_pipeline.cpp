/*
 * Moves batches of rows round a ring of queues guarded by one mutex and one condition variable.
 * Read takes a batch from free_, fills it and puts it in both read_ and order_; a Convert thread
 * takes it from read_ and marks it converted; Take hands out the front of order_, and Release
 * returns it to free_. The slow work, Fill and ConvertBatch, runs without the lock, since a batch
 * then belongs to one thread.
 */
#include "apps/catalogue/csv/row_pipeline.h"

#include <algorithm>

namespace zr::catalogue::csv {

namespace {

// Key k + 1 of a record as BuildKey gives it, into key (whose buffer is
// reused): the field's stored characters, cut to 41.
void KeyInto(const ItemRecord& record, int k, std::string* key) {
  const FieldInfo& info = InfoOf(KeyOf(k + 1).field);
  const uint8_t* at = record.bytes().data() + info.offset;
  // at[0] is the stored length; capping it at the field's length keeps a bad length byte from
  // reading into the next field.
  const size_t n = std::min<size_t>({at[0], static_cast<size_t>(info.length),
                                     static_cast<size_t>(kMaxKeyText)});
  key->assign(reinterpret_cast<const char*>(at + 1), n);
}

}  // namespace

int RowPipeline::DefaultConverters() {
  // hardware_concurrency may give 0 when the count is unknown, which ends as 1 converter; 4
  // processors give 2, and 5 or more give 3.
  const int processors = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(processors - 2, 1, 3);
}

RowPipeline::RowPipeline(CsvReader& reader, const ColumnMap& columns, bool strict,
                         int converters)
    : reader_(reader), columns_(columns), strict_(strict) {
  // With no converter no batch would ever be marked converted, and Take would wait for ever.
  converters = std::max(converters, 1);
  const size_t batches = 2 * static_cast<size_t>(converters) + 4;
  for (size_t i = 0; i < batches; ++i) {
    pool_.push_back(std::make_unique<RowBatch>());
    pool_.back()->rows.resize(kBatchRows);
    free_.push_back(pool_.back().get());
  }
  // The threads start last, when the pool and free_ are complete, so the loop above needs no lock.
  reader_thread_ = std::thread([this] { Read(); });
  for (int i = 0; i < converters; ++i) converters_.emplace_back([this] { Convert(); });
}

// A helper in the middle of a batch finishes it before it sees stop_; batches still queued are
// dropped. Pointers got from Take die with the pool.
RowPipeline::~RowPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  reader_thread_.join();
  for (std::thread& t : converters_) t.join();
}

RowBatch* RowPipeline::Take() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only the front counts: if the second batch is converted first, it waits for the first. After
  // the batch with end set nothing more is queued, so Take must not be called again.
  changed_.wait(lock, [this] { return !order_.empty() && order_.front()->converted; });
  RowBatch* batch = order_.front();
  order_.pop_front();
  return batch;
}

void RowPipeline::Release(RowBatch* batch) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(batch);
  }
  // Reader, converters and importer wait on the same condition variable, so waking just one could
  // wake the wrong one.
  changed_.notify_all();
}

bool RowPipeline::Fill(RowBatch* batch) {
  batch->count = 0;
  batch->end = false;
  batch->failed = false;
  batch->text.clear();
  batch->spans.clear();
  batch->raw.clear();
  while (batch->count < batch->rows.size()) {
    const CsvReader::Status status = reader_.Next(&fields_);
    if (status != CsvReader::Status::kRecord) {
      batch->end = true;
      if (status == CsvReader::Status::kError) {
        batch->failed = true;
        batch->error = reader_.error();
        batch->error_line = reader_.error_line();
      }
      break;
    }
    if (fields_.size() == 1 && fields_[0].empty()) continue;  // a blank line
    batch->raw.push_back({reader_.record_line(), batch->spans.size(), fields_.size()});
    for (const std::string_view field : fields_) {
      // Offsets are kept instead of views because text may move as it grows. With three fields a
      // row, the second row's first is 3.
      batch->spans.emplace_back(batch->text.size(), field.size());
      batch->text.append(field);
    }
    ++batch->count;
  }
  batch->bytes_read = reader_.bytes_read();
  return !batch->end;
}

void RowPipeline::ConvertBatch(RowBatch* batch, RowConverter* converter,
                               std::vector<std::string_view>* fields) {
  for (size_t i = 0; i < batch->count; ++i) {
    const RowBatch::RawRow& raw = batch->raw[i];
    fields->clear();
    for (size_t f = 0; f < raw.fields; ++f) {
      const auto [offset, length] = batch->spans[raw.first + f];
      fields->emplace_back(batch->text.data() + offset, length);
    }
    ConvertedRow& row = batch->rows[i];
    row.line = raw.line;
    row.ok = converter->Convert(std::span<const std::string_view>(*fields), &row.record, &row.memo,
                                &row.column, &row.reason);
    row.lookalikes = converter->lookalikes();
    // Keys and photos are renewed only for a converted row; otherwise they may be left from the
    // batch's earlier use.
    if (row.ok) {
      for (int k = 0; k < kKeyCount; ++k) KeyInto(row.record, k, &row.keys[k]);
      row.photos = converter->columns().PhotoPaths(*fields);
    }
  }
}

void RowPipeline::Read() {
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
    more = Fill(batch);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The flag is reset before the batch enters order_, or Take could hand out a reused batch on
      // its old mark. Only this thread adds to order_, which keeps file order.
      batch->converted = false;
      read_.push_back(batch);
      order_.push_back(batch);
    }
    changed_.notify_all();
  }
}

void RowPipeline::Convert() {
  // Each thread has its own converter and field list, so converting needs no lock.
  RowConverter converter(columns_, strict_);
  std::vector<std::string_view> fields;
  while (true) {
    RowBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !read_.empty(); });
      if (stop_) return;
      batch = read_.front();
      read_.pop_front();
    }
    ConvertBatch(batch, &converter, &fields);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch->converted = true;
    }
    changed_.notify_all();
  }
}

}  // namespace zr::catalogue::csv
