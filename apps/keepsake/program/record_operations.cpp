/*
 * Keeps the data file, the index files and the memo chains in step while items are added, copied,
 * edited or deleted. The user works on one shared buffer, state_.record, through the form; once
 * the form is accepted, the keys are built from that buffer and only index entries that differ are
 * touched. Edit and Delete go through HoldShownItem first and release the item on every way out
 * after it succeeds. Writes run inside a ChangeScope that ends before a message box or the form
 * waits for the user again.
 */
#include "apps/keepsake/program/record_operations.h"

#include <algorithm>
#include <optional>

#include "runtime/fields/dialogs.h"
#include "runtime/screen/keyboard.h"

namespace zr::keepsake {

using catalogue::BuildKey;
using catalogue::CatalogueFiles;
using catalogue::ChangeScope;
using catalogue::ItemRecord;
using catalogue::KeyOf;
using catalogue::MemoChains;
using catalogue::kItemChangedText;
using catalogue::kItemDeletedText;
using catalogue::kItemInUseText;
using catalogue::kKeyCount;
using catalogue::kMaxDataRecords;

namespace key = screen::key;

RecordOperations::RecordOperations(RecordForm& form, Sequences& sequences, store::Store& store,
                                   CatalogueFiles& files, CatalogueState& state)
    : form_(form), sequences_(sequences), store_(store), files_(files), state_(state) {}

void RecordOperations::DeleteKey(int key_number, int32_t record, const std::string& text) {
  store::Key k(text);
  int32_t number = record;
  store_.DeleteKey(files_.index(key_number), &number, k);
}

// kKeyExistsText ends in an open parenthesis, which the key's name and the last character
// complete.
void RecordOperations::KeyError(int key_number) {
  const fields::FieldContext& context = form_.context();
  context.keyboard.Beep(1);
  fields::MessageBox(context, "ERROR",
                     std::string(kKeyExistsText) + std::string(KeyOf(key_number).name) + ")", 4);
}

// Tries the changed keys in order and stops at the first one refused, after taking out those it
// had added. If key 1 and key 2 both changed and key 2 is refused, the new key 1 is deleted and 2
// is returned, so the index files end as they began.
int RecordOperations::AddChangedKeys(int32_t record, const Keys& old_keys, Keys* new_keys) {
  for (int j = 1; j <= kKeyCount; ++j) {
    (*new_keys)[j] = BuildKey(state_.record, j);
    if ((*new_keys)[j] == old_keys[j]) continue;
    store::Key k((*new_keys)[j]);
    store_.AddKey(files_.index(j), record, k);
    if (store_.success()) continue;
    for (int i = 1; i < j; ++i) {
      // An unchanged key was not added here and still leads to the stored record, so it must stay.
      if ((*new_keys)[i] != old_keys[i]) DeleteKey(i, record, (*new_keys)[i]);
    }
    return j;
  }
  return 0;
}

void RecordOperations::Add(char letter) {
  const fields::FieldContext& context = form_.context();
  if (form_.UsedRecords() >= kMaxDataRecords) {
    fields::MessageBox(context, "", kDataFileFullText, 4);
    return;
  }
  // Taken now because later store calls replace the outcome in success(); 0 stands for no record
  // to return to.
  const int32_t remembered = store_.success() ? state_.current : 0;
  state_.operation = letter;
  state_.painting = false;
  if (letter != 'C') state_.record.Clear();
  state_.painting = true;
  // The clean-up after Esc deletes every chain linked from the buffer, so links left in a copy
  // would cost the source item its memo.
  if (letter == 'C') state_.record.ClearMemoLinks();
  form_.Paint();

  bool abandoned = form_.EditRecord(1) == key::kEsc;
  // Cancelled for a full disk: the item stays on the form to be edited.
  while (!abandoned && !form_.MakeRoom()) abandoned = form_.EditRecord(1) == key::kEsc;
  if (abandoned) {
    state_.current = remembered;
  } else {
    state_.record.set_status_word(0);
    int32_t number = 0;
    const Keys old_keys{};  // a new record has no keys yet
    Keys new_keys{};
    int failed = 0;
    {
      // The block ends the change before the loop below shows a box and waits for keys.
      ChangeScope change(station());
      store_.AddRecord(files_.data(), &number, state_.record.bytes().data());
      failed = AddChangedKeys(number, old_keys, &new_keys);
    }
    state_.current = number;
    state_.has_current = true;
    // Here the record is in the data file but has no keys, since AddChangedKeys removed any it had
    // added. Each pass must end with both keys in or with the record deleted.
    while (failed != 0) {
      KeyError(failed);
      if (form_.EditRecord(KeyOf(failed).reedit_position) == key::kEsc) {
        ChangeScope change(station());
        store_.DeleteRecord(files_.data(), number);
        state_.current = remembered;
        abandoned = true;
        break;
      }
      state_.has_current = true;
      ChangeScope change(station());
      // The re-edit may have changed any field, so the whole record is stored again before its
      // keys are tried. old_keys is still empty, so key 1 is added again as well.
      store_.PutRecord(files_.data(), number, state_.record.bytes().data());
      failed = AddChangedKeys(number, old_keys, &new_keys);
    }
  }
  // Runs before ReadCurrent, which would overwrite the buffer and lose the links to the chains
  // written during the abandoned edit.
  if (abandoned) {
    ChangeScope change(station());
    MemoChains chains(store_, files_.data());
    chains.DeleteAll(state_.record);
  }
  // The outcome of the add itself (or of the clean-up after Esc) decides,
  // so a first item added to an empty catalogue is shown at once.
  form_.ReadCurrent(store_.success() || remembered > 0);
  form_.Paint();
  state_.operation = 0;
}

void RecordOperations::Edit() {
  state_.operation = 'E';
  if (!HoldShownItem()) {
    state_.operation = 0;
    return;
  }
  state_.memo_write_through = true;
  Keys old_keys{};
  // Built after HoldShownItem has read the item again, so these are the stored keys and not those
  // of an outdated display.
  for (int j = 1; j <= kKeyCount; ++j) old_keys[j] = BuildKey(state_.record, j);

  bool accepted = form_.EditRecord(1) != key::kEsc;
  while (accepted && !form_.MakeRoom()) accepted = form_.EditRecord(1) != key::kEsc;
  if (accepted) {
    Keys new_keys{};
    for (;;) {
      int failed = 0;
      {
        ChangeScope change(station());
        failed = AddChangedKeys(state_.current, old_keys, &new_keys);
        if (failed == 0) {
          for (int j = 1; j <= kKeyCount; ++j) {
            // Old entries go only when all new ones are in; a refused key therefore leaves the
            // stored item reachable through its old keys.
            if (new_keys[j] != old_keys[j]) DeleteKey(j, state_.current, old_keys[j]);
          }
          store_.PutRecord(files_.data(), state_.current, state_.record.bytes().data());
          break;
        }
      }
      KeyError(failed);
      if (form_.EditRecord(KeyOf(failed).reedit_position) == key::kEsc) break;
    }
  }
  // Reads the stored item back in either case: after Esc this drops the abandoned field values
  // from the buffer.
  form_.ReadCurrent(true);
  form_.Paint();
  station().ReleaseItem();
  state_.operation = 0;
  state_.memo_write_through = false;
}

bool RecordOperations::HoldShownItem() {
  const fields::FieldContext& context = form_.context();
  if (!station().shared()) {
    form_.ReadCurrent(state_.has_current);
    form_.Paint();
    return true;
  }
  // The item as the form shows it, to be compared with the item as stored
  // once this station holds it.
  ItemRecord shown = state_.record;
  // An item read while another station held it carries the locked mark.
  if (shown.status_word() == store::kLockedStatus) shown.set_status_word(0);
  // Kept because ReadCurrent below may change has_current, and only an item that was there before
  // can count as deleted.
  const bool had_current = state_.has_current;
  if (!station().HoldItem(state_.current)) {
    context.keyboard.Beep(1);
    fields::MessageBox(context, kWarningTitle, kItemInUseText, 4);
    return false;
  }
  form_.ReadCurrent(state_.has_current);
  // Under this station's own lock a nonzero status word no longer means "held elsewhere", so it is
  // taken as a deleted record.
  const bool gone = had_current && (!state_.has_current || state_.record.status_word() != 0);
  if (gone) {
    station().ReleaseItem();
    context.keyboard.Beep(1);
    fields::MessageBox(context, kWarningTitle, kItemDeletedText, 4);
    sequences_.First();
    return false;
  }
  form_.Paint();
  // Compares whole records, so a changed memo link counts as a change just as a changed field
  // does.
  if (had_current && !std::equal(shown.bytes().begin(), shown.bytes().end(),
                                 state_.record.bytes().begin())) {
    context.keyboard.Beep(1);
    fields::MessageBox(context, kWarningTitle, kItemChangedText, 4);
  }
  return true;
}

void RecordOperations::Delete() {
  const fields::FieldContext& context = form_.context();
  state_.operation = 'D';
  if (!HoldShownItem()) {
    state_.operation = 0;
    return;
  }
  // Any key other than Y, N or Esc brings the question up again.
  for (;;) {
    fields::MessageBox(context, kWarningTitle, kConfirmDeleteText, 0);
    const uint8_t k = context.keyboard.KeyUpper(context.keyboard.KbdRead());
    // N keeps the record as Esc does (a user answering a Y/N question).
    if ((k == key::kEsc || k == 'N') && context.keyboard.extended() == 0) {
      station().ReleaseItem();
      state_.operation = 0;
      return;
    }
    if (k == 'Y' && context.keyboard.extended() == 0) break;
  }

  const int32_t record = state_.current;
  store::IndexFile& index = files_.index(1);
  // One change from the look at the index to the last key deleted.
  std::optional<ChangeScope> change(std::in_place, station());
  // Checks the index position by one step back and one forward. With entries for records 12, 7 and
  // 30 and record 7 shown, the steps must give 12 and then 7. On the first entry the step back
  // fails, has_previous stays false, and the step forward must give the first entry again.
  int32_t previous = 0;
  store::Key previous_key;
  store_.PreviousKey(index, &previous, &previous_key);
  const bool has_previous = store_.success();
  int32_t number = 0;
  store::Key found;
  store_.NextKey(index, &number, &found);
  if (!store_.success() || number != record) {
    change.reset();
    station().ReleaseItem();
    context.keyboard.Beep(1);
    fields::MessageBox(context, "ERROR", kBadIndexText, 4);
    form_.ReadCurrent();
    form_.Paint();
    state_.operation = 0;
    return;
  }

  context.screen.HintShow(form_.window(), kDeletingHint);
  // The keys and memo links to delete are taken from the stored bytes, so they must be in the
  // buffer before the record goes.
  store_.GetRecord(files_.data(), record, state_.record.bytes().data());
  // The item goes first, its memo chains after it: a program killed on the
  // way leaves the item whole or gone, never an item whose memo is gone.
  store_.DeleteRecord(files_.data(), record);
  for (int j = 1; j <= kKeyCount; ++j) DeleteKey(j, record, BuildKey(state_.record, j));
  MemoChains chains(store_, files_.data());
  chains.DeleteAll(state_.record);
  change.reset();
  station().ReleaseItem();
  context.screen.HintShow(form_.window(), "");

  bool shown = false;
  if (has_previous) {
    state_.current = previous;
    // The deletions may have moved the index, so it is placed on the previous entry again before
    // that record is shown.
    if (sequences_.PositionMainIndex(previous, previous_key.view())) {
      if (form_.UsedRecords() > 0) {
        form_.ReadCurrent(true);
        form_.Paint();
        shown = true;
      }
    }
  }
  if (!shown) sequences_.First();
  state_.operation = 0;
}

}  // namespace zr::keepsake
