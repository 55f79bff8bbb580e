// The retry loop around one public store operation (used by the store's own
// source files only).
#pragma once

#include "runtime/store/store.h"

namespace zr::store {

// Runs op once, then the handler; key operations repeat until the handler
// is content, data operations also stop when the counter is used up. A
// fatal failure that did not end the process (a test's FailureUi) stops the
// loop too.
template <typename Op>
void Store::Run(RetryKind kind, Op&& op) {
  int counter = kind == RetryKind::kKey ? key_retry_count_ : data_retry_count_;
  for (;;) {
    op();
    CheckViewFault();
    if (Handle(&counter, 0, true)) return;
    if (ending_) return;
    if (kind == RetryKind::kData && counter <= 0) return;
  }
}

}  // namespace zr::store
