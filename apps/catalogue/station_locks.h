// The locks one station of a shared catalogue holds while it changes it.
//
// Without shared mode every call here does nothing: the program has the
// catalogue to itself. In shared mode (several stations on one catalogue):
//
//   Item lock    while a station edits or deletes an item it holds that
//                record's lock (its first 4 bytes). Another station that
//                tries the same item is refused at once and told so; the
//                holder re-reads the item under the lock, so that a change
//                or a deletion made elsewhere since the form showed it is
//                found before anything is written.
//   Change       every change of the catalogue's records or keys (an item
//                added, put or deleted, a memo chain written, keys added or
//                deleted) runs while the station holds the data file's
//                status record and both index files' status records. The
//                status record of the data file is waited for as the memo
//                wait does: while another station holds it, the "Locked
//                Linked Status Record" box shows and the lock is tried
//                again, until it is granted. The box stays for as long as
//                the other station holds the record (waited for in the
//                kernel, no key is read), so keys typed meanwhile stay for
//                the form. Other stations'
//                reads of the indexes and counts wait (in the store) until
//                the change is over, so nobody reads a tree half changed.
//                Changes nest: only the outermost takes and lets go.
//
// Locks are always taken in one order (an item, then the data file's
// status record, then the index files) and no lock is held while a box
// waits for the operator, except the item lock of the item being edited.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/memo_chain.h"
#include "runtime/store/store.h"

namespace zr::catalogue {

inline constexpr std::string_view kItemInUseText =
    "This item is in use at another station. Try again later.";
inline constexpr std::string_view kItemChangedText =
    "This item was changed at another station: it is shown as it is now.";
inline constexpr std::string_view kItemDeletedText = "This item was deleted at another station.";

class StationLocks final : public StatusRecordWait {
 public:
  // While the data file's status record is held elsewhere, warn runs with
  // the wait for it: it shows the "Locked Linked Status Record" box for as
  // long as the wait lasts. All must outlive the locks.
  using Warning = std::function<void(const std::function<void()>& wait)>;
  StationLocks(store::Store& store, CatalogueFiles& files, Warning warn);
  ~StationLocks() override;
  StationLocks(const StationLocks&) = delete;
  StationLocks& operator=(const StationLocks&) = delete;

  bool shared() const { return store_.switches().shared_mode; }

  // Takes the lock of item record; false when another station holds it
  // (nothing is held then). Without shared mode always true.
  bool HoldItem(int32_t record);
  // Lets the item lock go (if one is held).
  void ReleaseItem();

  // Start and end of one change (nested changes count).
  void BeginChange();
  void EndChange();

  // The memo chain's wait around each memo record added: a nested change.
  void Acquire(store::DataFile&) override { BeginChange(); }
  void Release(store::DataFile&) override { EndChange(); }

 private:
  store::Store& store_;
  CatalogueFiles& files_;
  Warning warn_;
  int32_t item_ = 0;  // the item held, 0 for none
  int depth_ = 0;
};

// One change, from construction to destruction.
class ChangeScope {
 public:
  explicit ChangeScope(StationLocks& locks) : locks_(locks) { locks_.BeginChange(); }
  ~ChangeScope() { locks_.EndChange(); }
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;

 private:
  StationLocks& locks_;
};

}  // namespace zr::catalogue
