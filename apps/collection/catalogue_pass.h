// One pass over a catalogue's data file, record by record, through the
// record store's own reading.
//
// The data file holds item records (status word 0), memo records (-2) and
// deleted records (anything else). ForEachItem hands each item record to
// a visitor in record-number order; memo chains are read by the visitor
// when it needs them (MemoChains). Memory does not grow with the file: one
// record buffer is reused, and the pages of the file's mapped view that the
// pass has left behind are given back as it goes (Store::ReleaseRecords).
//
// A long pass reports its progress: PassObserver::Progress is called every
// few thousand records, and ProgressGate tells, through the program's
// clock, when a pass has run long enough (half a second) for a progress line
// to be worth showing.
#pragma once

#include <cstdint>
#include <functional>

#include "apps/catalogue/item_record.h"
#include "runtime/platform/clock.h"
#include "runtime/store/store.h"

namespace zr::collection {

class PassObserver {
 public:
  virtual ~PassObserver() = default;
  // records_done of records_total records of the data file read so far.
  virtual void Progress(int64_t records_done, int64_t records_total) {
    (void)records_done;
    (void)records_total;
  }
  // True to stop the pass early (a signal, the user's Esc).
  virtual bool Interrupted() { return false; }
};

// How often the observer hears of the pass.
inline constexpr int64_t kProgressStride = 8192;

struct PassSummary {
  int64_t records = 0;       // records read, record 0 not counted
  int64_t items = 0;         // item records handed to the visitor
  bool interrupted = false;  // the observer stopped the pass
  bool failed = false;       // the store reported a failure (pending)
};

// Calls visit(record number, record) for every item record of data, in
// record-number order, until visit gives false or the observer interrupts.
using ItemVisit = std::function<bool(int32_t number, const catalogue::ItemRecord& record)>;
PassSummary ForEachItem(store::Store& store, store::DataFile& data, const ItemVisit& visit,
                        PassObserver* observer = nullptr);

// Says when a progress line is due: not before delay_ms after the pass
// began, then at most every interval_ms.
class ProgressGate {
 public:
  explicit ProgressGate(const platform::Clock& clock, int64_t delay_ms = 500,
                        int64_t interval_ms = 200);
  // True when a progress line should be shown now.
  bool Due();
  // True once a line has been shown.
  bool shown() const { return shown_; }

 private:
  const platform::Clock& clock_;
  int64_t start_ms_;
  int64_t delay_ms_;
  int64_t interval_ms_;
  int64_t last_ms_ = 0;
  bool shown_ = false;
};

}  // namespace zr::collection
