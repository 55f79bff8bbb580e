// The three operations that change the data file: add (a new record or a
// copy of the current one), edit and delete, with the upkeep of both index
// files and of the memo chains.
//
//   Add     the data file changes only after F10: the record is added (the
//           most recently deleted record number first), then its two keys.
//           An add abandoned with Esc leaves no item and no memo behind: the
//           memo chains written while it was edited are deleted again. A
//           copy starts without a memo, so it never shares a chain.
//   Edit    only the keys that changed are added and deleted, so an edit of
//           other fields leaves both index files as they were. Esc throws
//           the field changes away; a memo already left in the memo box
//           stays.
//   Delete  asks for confirmation, checks that index 1 leads back to the
//           record, deletes its memo chains, the record and both keys, and
//           shows the record before it (or the first one).
//
// In shared mode (station_locks.h) edit and delete first take the item's
// lock: an item another station holds is refused with one box and nothing
// changes; the item is then read again under the lock, and one that was
// deleted elsewhere is refused (the first item is shown), one that was
// changed elsewhere is shown as it is now (with a box) before the edit or
// the confirmation. Each write runs as one change.
#pragma once

#include <array>
#include <string>

#include "apps/catalogue/catalogue_files.h"
#include "apps/keepsake/program/catalogue_state.h"
#include "apps/keepsake/program/record_form.h"
#include "apps/keepsake/program/sequences.h"

namespace zr::keepsake {

inline constexpr std::string_view kDataFileFullText =
    "Maximum Number of Records Reached, Cannot Add Any More ...";
inline constexpr std::string_view kKeyExistsText = "Key Already Exists. Please Re-Edit(";
inline constexpr std::string_view kConfirmDeleteText = "Confirm Deletion of This Record [Y/Esc]";  // N as Esc
inline constexpr std::string_view kBadIndexText = "Bad Index File, Cannot Delete Record";
inline constexpr std::string_view kDeletingHint = "Deletion in progress...";
inline constexpr std::string_view kWarningTitle = "Warning !!";

class RecordOperations {
 public:
  // All must outlive the operations.
  RecordOperations(RecordForm& form, Sequences& sequences, store::Store& store,
                   catalogue::CatalogueFiles& files, CatalogueState& state);
  RecordOperations(const RecordOperations&) = delete;
  RecordOperations& operator=(const RecordOperations&) = delete;

  // letter 'A': a new record from a cleared form; 'C': a copy of the
  // current record, without its memo.
  void Add(char letter);
  void Edit();
  void Delete();

 private:
  using Keys = std::array<std::string, catalogue::kKeyCount + 1>;  // [1], [2]
  // Adds the keys that differ from old for the record; on a key that
  // cannot be added, removes the ones added and gives its number (0 when
  // all went in); the caller reports it.
  int AddChangedKeys(int32_t record, const Keys& old_keys, Keys* new_keys);
  void KeyError(int key_number);
  // Shared mode: takes the current item's lock and reads it again (see
  // above); false when the operation must stop. Without shared mode reads
  // the current record and repaints.
  bool HoldShownItem();
  catalogue::StationLocks& station() { return form_.station(); }
  void DeleteKey(int key_number, int32_t record, const std::string& text);

  RecordForm& form_;
  Sequences& sequences_;
  store::Store& store_;
  catalogue::CatalogueFiles& files_;
  CatalogueState& state_;
};

}  // namespace zr::keepsake
