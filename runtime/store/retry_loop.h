// The retry loop around one public store operation (used by the store's own
// source files only).
#pragma once

#include "runtime/store/store.h"

namespace zr::store {

// Runs op once, then the handler; key operations repeat until the handler
// is content, data operations also stop when the counter is used up. A
// fatal failure that did not end the process (a test's FailureUi) stops the
// loop too. In shared mode a key operation that met another station's lock
// waits until that lock is let go before it tries again.
template <typename Op>
void Store::Run(RetryKind kind, Op&& op) {
  int counter = kind == RetryKind::kKey ? key_retry_count_ : data_retry_count_;
  met_lock_ = MetLock{};
  for (;;) {
    op();
    CheckViewFault();
    if (Handle(&counter, 0, true)) return;
    if (ending_) return;
    if (kind == RetryKind::kData && counter <= 0) return;
    if (kind == RetryKind::kKey) WaitForMetLock();
  }
}

// A data operation that, in shared mode with wait_for_locks, waits for a
// lock of another station that it met and then runs again (opening a file,
// reading a status record for a count): these only read, so running again
// is safe, and a station should not fail to open a file because another
// one was changing it at that moment.
template <typename Op>
void Store::RunWaitingForLocks(Op&& op) {
  for (;;) {
    Run(RetryKind::kData, op);
    if (pending_ == 0 || status_ != kCodeReadError || !switches_.shared_mode ||
        !switches_.wait_for_locks || met_lock_.file == nullptr || !met_lock_.file->is_open()) {
      return;
    }
    const MetLock met = met_lock_;
    ClearPendingFailure();
    met_lock_ = met;
    WaitForMetLock();
  }
}

}  // namespace zr::store
