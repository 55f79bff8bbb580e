/*
 * Shows one catalogue item on the form and lets the operator edit it, with state_.record as the
 * shared working copy. ReadCurrent fills that copy from the data file, Paint draws it, and
 * EditRecord walks the fields in kEditOrder, handing plain fields to EditOneField and the last
 * stop to MemoBox. Plain fields change only in memory here, while a changed memo goes to its chain
 * on disk as soon as its box is left. The caller learns from the returned key how editing ended.
 */
#include "apps/keepsake/program/record_form.h"

#include <string>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"
#include "runtime/platform/file.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::keepsake {

using catalogue::CatalogueFiles;
using catalogue::ChangeScope;
using catalogue::Field;
using catalogue::FieldInfo;
using catalogue::InfoOf;
using catalogue::ItemRecord;
using catalogue::MemoChains;
using catalogue::MemoShape;
using catalogue::MemoText;
using catalogue::kEditOrder;
using catalogue::kFieldCount;
using catalogue::kFormValueColumn;
using catalogue::kKeyCount;
using catalogue::kStatusRecordLockedText;

namespace key = screen::key;

// The callback hands the station's wait to a message box with the record-locked text. It captures
// this, so the form must stay where it is while station_ can call it.
RecordForm::RecordForm(const fields::FieldContext& context, store::Store& store,
                       CatalogueFiles& files, CatalogueState& state)
    : context_(context),
      store_(store),
      files_(files),
      state_(state),
      station_(store, files, [this](const std::function<void()>& wait) {
        fields::MessageBoxDuring(context_, "Warning !!", kStatusRecordLockedText, wait);
      }) {}

void RecordForm::Paint() {
  if (!state_.painting || !window_) return;
  context_.fields.field_colour = value_colour();
  for (Field f : kEditOrder) {
    const FieldInfo& info = InfoOf(f);
    if (info.type == 'M') continue;
    fields::ShowField(context_.fields, context_.screen, kFormValueColumn, info.form_row,
                      state_.record.Text(f), info.type, info.picture, 0, 0, 0, window_.get());
  }
  // Stays empty when the files are closed, and its lines are written all the same.
  MemoText memo;
  if (files_.is_open()) {
    MemoChains chains(store_, files_.data());
    chains.ReadVisible(state_.record.memo_link(), &memo);
  }
  WriteMemoLines(memo, value_colour());
}

void RecordForm::WriteMemoLines(const MemoText& memo, uint8_t attribute) {
  const int row = InfoOf(Field::kMemos).form_row;
  for (int k = 1; k <= memo.shape().lines; ++k) {
    context_.screen.WinWrite(fields::LiteralText(memo.Line(k)), attribute, kFormValueColumn,
                             row + k - 1, window_.get());
  }
}

// Reads only a record number from 1 to FileLength - 1: with a length of 5, records 1 to 4. A
// successful read does not paint, so the caller does. Otherwise has_current goes false, and the
// form is blanked only if clear_allowed is set; without it the old contents stay.
void RecordForm::ReadCurrent(bool ok) {
  const bool has_records = UsedRecords() > 0;
  if (ok && has_records && state_.current > 0 &&
      state_.current < store_.FileLength(files_.data())) {
    store_.GetRecord(files_.data(), state_.current, state_.record.bytes().data());
    state_.has_current = store_.pending_failure() == 0;
    return;
  }
  state_.has_current = false;
  if (state_.clear_allowed) {
    state_.record.Clear();
    Paint();
  }
}

// f counts from 1 in kEditOrder and must name a plain field, not the memo. The value is stored
// before the key is looked at, so text typed before F1 is still there when the field reopens after
// the menu. field_number is set again on each turn because the editor may move it.
void RecordForm::EditOneField(int f) {
  const Field field = kEditOrder[f - 1];
  const FieldInfo& info = InfoOf(field);
  fields::EditorState& editor = context_.editor();
  for (;;) {
    std::string value = state_.record.Text(field);
    editor.field_number = f;
    fields::EditField(context_, kFormValueColumn, info.form_row, &value, info.type, info.picture,
                      0, 0, window_.get());
    state_.record.SetText(field, value);
    if (editor.last_key != key::kF1) break;
    fields::ShowEditMenu(context_, nullptr);
  }
}

// Edits the memo in place; the files must be open. Esc leaves the chain and *going_back untouched.
void RecordForm::MemoBox(bool* going_back) {
  const FieldInfo& info = InfoOf(Field::kMemos);
  MemoText memo;
  MemoChains chains(store_, files_.data());
  chains.Read(state_.record.memo_link(), &memo);
  const MemoShape& shape = memo.shape();

  screen::Screen& screen = context_.screen;
  const uint8_t iv = context_.fields.attributes.iv;
  const screen::Window* page = window_.get();
  const int left = page != nullptr ? page->column : 1;
  const int top = page != nullptr ? page->row : 1;
  // Window column c is screen column left + c - 1, so this lands just right of the memo's last
  // column.
  screen::Window* indicator = screen.WinCreate({.column = left + kFormValueColumn - 1 + shape.width,
                                                .row = top + info.form_row - 1,
                                                .width = 1,
                                                .height = shape.lines,
                                                .fill_attribute = iv,
                                                .border_attribute = iv});
  if (indicator != nullptr) {
    for (int r = 1; r <= shape.lines; ++r) {
      screen.WinWrite(std::string(1, static_cast<char>(kMemoIndicatorCharacter)), iv, 1, r,
                      indicator);
    }
    screen.WinSetOpen(indicator, true);
  }

  WriteMemoLines(memo, context_.fields.attributes.ev);
  std::string text(memo.Text());
  const std::string before = text;  // what the chain holds
  fields::EditorState& editor = context_.editor();
  for (;;) {
    fields::EditMemo(context_, &text, kFormValueColumn, info.form_row, shape.width, shape.lines,
                     memo.capacity(), window_.get(), indicator);
    if (editor.last_key == key::kF1) {
      fields::ShowEditMenu(context_, nullptr);
      // text lives outside the loop, so reopening the editor keeps what was typed.
      continue;
    }
    // A memo that the disk has no room for stays in the box, unsaved.
    if (editor.last_key != key::kEsc && text != before && !MakeRoom()) continue;
    break;
  }
  memo.SetChars(0, text.substr(0, static_cast<size_t>(memo.capacity())));
  screen.WinDispose(indicator);
  WriteMemoLines(memo, value_colour());

  if (editor.last_key == key::kEsc) return;
  *going_back = editor.last_key == key::kCtrlPgUp;
  // A memo passed through unchanged is not written again: the records stay
  // byte for byte as they were.
  if (text == before) return;
  // Held to the end of the method, so the chain and the link that points to it change under one
  // scope.
  ChangeScope change(station_);
  const int32_t link = chains.Write(state_.record.memo_link(), memo, &station_);
  // The stored record is read afresh and only its link replaced, because state_.record may hold
  // field edits that the operator has not yet accepted.
  if (state_.memo_write_through && state_.current > 0) {
    ItemRecord stored;
    store_.GetRecord(files_.data(), state_.current, stored.bytes().data());
    stored.set_memo_link(link);
    store_.PutRecord(files_.data(), state_.current, stored.bytes().data());
  }
  state_.record.set_memo_link(link);
}

// Tries the data file, then each index file, stopping at the first error. Only a full disk asks
// the operator: R tries everything again, C or Esc gives false. Any other error gives true and is
// not dealt with here.
bool RecordForm::MakeRoom() {
  const fields::FieldContext& context = context_;
  for (;;) {
    int rc = store_.ReserveRoom(files_.data(), kRoomForData);
    for (int j = 1; rc == 0 && j <= kKeyCount; ++j) {
      rc = store_.ReserveRoom(files_.index(j).data(), kRoomForIndex);
    }
    if (rc != platform::kErrDiskFull) return true;
    context.keyboard.Beep(1);
    fields::MessageBox(context, "ERROR", kDiskFullText, 0);
    for (;;) {
      const uint8_t k = context.keyboard.KeyUpper(context.keyboard.KbdRead());
      // An extended key's code could equal a letter's, so it is not taken as an answer.
      if (context.keyboard.extended() != 0) continue;
      if (k == 'R') break;
      if (k == 'C' || k == key::kEsc) return false;
    }
  }
}

// Runs from field first (below 1 counts as 1) until Esc or F10, going round from the memo to field
// 1. F10 on field 3 sets accept; the later turns then edit nothing and just move f along, past the
// memo, until it exceeds kFieldCount and the loop ends.
uint8_t RecordForm::EditRecord(int first) {
  screen::Screen& screen = context_.screen;
  fields::EditorState& editor = context_.editor();
  screen::WindowHandle bottom = fields::ShowFormKeysHint(screen);
  auto saved_idle = editor.idle_hook;
  if (idle_display_) {
    editor.idle_hook = [this](int, int, const screen::Window*) { idle_display_(); };
  }

  int f = first < 1 ? 1 : first;
  bool accept = false;
  bool going_back = false;
  bool nothing_since_first = true;
  bool nothing_at_all = true;
  uint8_t last_key = 0;
  for (bool done = false; !done;) {
    bool edited = false;
    if (f == 1) nothing_since_first = true;
    if (f >= 1 && f <= kFieldCount - 1) {
      if (!accept) {
        EditOneField(f);
        nothing_since_first = false;
        nothing_at_all = false;
        f = editor.field_number;
        going_back = editor.going_back;
        last_key = editor.last_key;
        edited = true;
      }
    } else if (f == kFieldCount) {
      if (!accept) {
        nothing_since_first = false;
        MemoBox(&going_back);
        last_key = editor.last_key;
      }
    } else if (f > kFieldCount) {
      // A whole pass without an edit would go round forever, so it ends here. If nothing was
      // edited at all, as when first lies beyond the memo, the result is Esc.
      if (nothing_since_first) {
        if (nothing_at_all) {
          last_key = key::kEsc;
          fields::ErrorMessage(context_, kNoEditableFieldText);
        }
        break;
      }
      if (last_key == key::kF10) break;
      // The step below raises this to 1, the first field.
      f = 0;
    }
    bool forward = false;
    // After a plain field the editor has already put the next number in f. The memo, the wrap and
    // the accept pass are stepped here: going back from the memo gives kFieldCount - 1.
    if (accept || !edited) {
      if (going_back && f > 1) {
        --f;
      } else {
        ++f;
        forward = true;
      }
    }
    if (last_key == key::kF10) accept = true;
    if (last_key == key::kEsc) done = true;
    if (forward) going_back = false;
  }

  bottom.reset();
  // The hook captures this form, so the earlier one is put back before returning.
  editor.idle_hook = saved_idle;
  editor.last_key = last_key;
  return last_key;
}

}  // namespace zr::keepsake
