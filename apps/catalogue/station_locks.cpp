#include "apps/catalogue/station_locks.h"

namespace zr::catalogue {

StationLocks::StationLocks(store::Store& store, CatalogueFiles& files, Warning warn)
    : store_(store), files_(files), warn_(std::move(warn)) {}

StationLocks::~StationLocks() {
  if (files_.is_open()) {
    ReleaseItem();
    if (depth_ > 0) {
      depth_ = 1;
      EndChange();
    }
  }
}

bool StationLocks::HoldItem(int32_t record) {
  ReleaseItem();
  if (!shared() || record <= 0 || !files_.is_open()) return true;
  // 0: held; -1: the record could not be read (the lock was let go again),
  // which the re-read that follows finds out; anything else: held by
  // another station.
  const int16_t rc = store_.LockRecord(files_.data(), record, false);
  if (rc == 0) {
    item_ = record;
    return true;
  }
  return rc < 0;
}

void StationLocks::ReleaseItem() {
  if (item_ == 0) return;
  if (files_.is_open()) store_.LockRecord(files_.data(), item_, true);
  item_ = 0;
}

void StationLocks::BeginChange() {
  if (depth_++ > 0 || !shared() || !files_.is_open()) return;
  // The data file's status record: waited for with the warning, repeated
  // until the lock is granted.
  while (store_.LockRecord(files_.data(), -1, false) != 0) {
    const auto wait = [this] { store_.WaitForRecordLock(files_.data(), -1); };
    if (warn_) {
      warn_(wait);
    } else {
      wait();
    }
  }
  // The index files' status records are only ever held by the station that
  // holds the data file's, so another holder is a reader looking in for a
  // moment: tried again at once.
  for (int j = 1; j <= kKeyCount; ++j) {
    while (store_.LockRecord(files_.index(j).data(), -1, false) > 0) {
    }
  }
  // A read that met another station's lock before the change began may
  // have left its failure pending; with the catalogue held now, the change
  // must not come to nothing because of it.
  if (store_.pending_failure() != 0 && store_.status_code() == store::kCodeReadError) {
    store_.ClearPendingFailure();
  }
}

void StationLocks::EndChange() {
  if (depth_ == 0 || --depth_ > 0 || !shared() || !files_.is_open()) return;
  for (int j = kKeyCount; j >= 1; --j) store_.LockRecord(files_.index(j).data(), -1, true);
  store_.LockRecord(files_.data(), -1, true);
}

}  // namespace zr::catalogue
