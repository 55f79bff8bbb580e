#include "apps/collection/catalogue_pass.h"

namespace zr::collection {

PassSummary ForEachItem(store::Store& store, store::DataFile& data, const ItemVisit& visit,
                        PassObserver* observer) {
  PassSummary summary;
  if (store.pending_failure() != 0) {
    summary.failed = true;
    return summary;
  }
  const int32_t length = store.FileLength(data);
  catalogue::ItemRecord record;
  int32_t released = 0;  // records before this are given back
  for (int32_t n = 1; n < length; ++n) {
    if ((n % kProgressStride) == 0) {
      // The records passed are not read again (memo records, when a chain
      // leads back to them, come back on their own): the pass holds a few
      // pages of the file resident, not the whole file.
      store.ReleaseRecords(data, released, n - released);
      released = n;
    }
    if (observer != nullptr && (n % kProgressStride) == 0) {
      observer->Progress(n, length - 1);
      if (observer->Interrupted()) {
        summary.interrupted = true;
        break;
      }
    }
    store.GetRecord(data, n, record.bytes().data());
    if (store.pending_failure() != 0) {
      summary.failed = true;
      break;
    }
    ++summary.records;
    if (record.status_word() != 0) continue;
    ++summary.items;
    if (!visit(n, record)) break;
  }
  if (observer != nullptr && !summary.interrupted && !summary.failed) {
    observer->Progress(summary.records, length > 0 ? length - 1 : 0);
  }
  return summary;
}

ProgressGate::ProgressGate(const platform::Clock& clock, int64_t delay_ms, int64_t interval_ms)
    : clock_(clock), start_ms_(clock.MonotonicMs()), delay_ms_(delay_ms), interval_ms_(interval_ms) {}

bool ProgressGate::Due() {
  const int64_t now = clock_.MonotonicMs();
  if (now - start_ms_ < delay_ms_) return false;
  if (shown_ && now - last_ms_ < interval_ms_) return false;
  shown_ = true;
  last_ms_ = now;
  return true;
}

}  // namespace zr::collection
