// The record form: the full-screen page on which one item record is shown
// and edited.
//
// The form page is window 1 of the program's screen file; its labels belong
// to the window, the form writes only the values, at column 18 of the rows
// of the dictionary (rows 2 to 6 and 8 to 11; the memo's first five lines of
// 30 characters on rows 13 to 17), in the value colour (the AV attribute).
//
// Editing runs round the fields in edit order (TYPE_OF_ITEM first, MEMOS
// last, then TYPE_OF_ITEM again) until F10 accepts or Esc abandons; after
// F10 the fields not yet reached are passed once without editing. Enter and
// Down go forward, Up back (Up on the first field stays there); other keys
// that end a field edit (PgUp, PgDn, the function keys, Alt-X) edit the same
// field again, and F1 shows the Edit Menu first.
//
// The memo box edits the whole memo (136 lines of 30). Leaving it with
// anything but Esc writes the memo chain at once; during an edit of a stored
// record (memo write-through) the new memo link goes into the stored record
// too, so a memo survives an abandoned record edit. Esc in the memo box
// saves nothing and abandons the record edit. In shared mode a memo chain
// is written only while the data file's status record is held here (see
// station_locks.h); while another station holds it, the "Locked Linked
// Status Record" warning shows for 4 seconds and the lock is tried again.
#pragma once

#include <cstdint>
#include <functional>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/keepsake/program/catalogue_state.h"
#include "apps/catalogue/station_locks.h"
#include "runtime/fields/editor.h"
#include "runtime/store/store.h"

namespace zr::keepsake {

inline constexpr std::string_view kNoEditableFieldText =
    "No fields may be edited due to Security or Skip conditions";
// The character of the memo's scroll indicator column.
inline constexpr uint8_t kMemoIndicatorCharacter = 176;
inline constexpr std::string_view kDiskFullText =
    "The disk is full. Free some space, then R - Retry, C - Cancel";
// The room one confirmed change may need: an item record with a whole memo
// chain in the data file, and a new page on each level of a deep tree in
// each index file.
inline constexpr int64_t kRoomForData = 18 * 255;
inline constexpr int64_t kRoomForIndex = 5 * (36 * 40 + 329);

class RecordForm {
 public:
  // All must outlive the form.
  RecordForm(const fields::FieldContext& context, store::Store& store,
             catalogue::CatalogueFiles& files, CatalogueState& state);
  RecordForm(const RecordForm&) = delete;
  RecordForm& operator=(const RecordForm&) = delete;

  // The form page window, window 1 of the program's screen file, which
  // owns it (none, or disposed since: nothing is painted).
  void set_window(const screen::WindowRef& window) { window_ = window; }
  screen::Window* window() const { return window_.get(); }
  // Shows the clock and lock status while a field waits for keys.
  void set_idle_display(std::function<void()> display) { idle_display_ = std::move(display); }

  // Shows every value of the buffer, unless painting is off.
  void Paint();

  // Reads the current record into the buffer when ok (the outcome of the
  // last record-store operation) holds. When ok is false or the data file
  // has no records, the file has no current record: the buffer is cleared
  // and the form repainted, both only while clearing is allowed.
  void ReadCurrent(bool ok);
  void ReadCurrent() { ReadCurrent(store_.success()); }

  // The record-edit loop from edit-order field first (1 when 0). Gives the
  // key that ended it: Esc or F10.
  uint8_t EditRecord(int first);

  // Makes room on the disk for one confirmed change before anything is
  // written. When the disk is full: the box with R - Retry (after space was
  // freed) and C - Cancel; false after Cancel (the caller keeps the change
  // on the form, unsaved).
  bool MakeRoom();

  // Item and memo records in the data file.
  int32_t UsedRecords() { return store_.UsedRecords(files_.data()); }
  // The value colour: the AV attribute.
  uint8_t value_colour() const { return context_.fields.attributes.av; }

  const fields::FieldContext& context() const { return context_; }
  catalogue::StationLocks& station() { return station_; }

 private:
  // One field edit at edit-order position f (1..9), repeated after F1.
  void EditOneField(int f);
  // The memo box; sets *going_back when it was left with Ctrl-PgUp.
  void MemoBox(bool* going_back);
  void WriteMemoLines(const catalogue::MemoText& memo, uint8_t attribute);

  fields::FieldContext context_;
  store::Store& store_;
  catalogue::CatalogueFiles& files_;
  CatalogueState& state_;
  screen::WindowRef window_;
  std::function<void()> idle_display_;
  // The locks of shared mode: a memo chain is written as one change, its
  // records added under the status-record wait.
  catalogue::StationLocks station_;
};

}  // namespace zr::keepsake
