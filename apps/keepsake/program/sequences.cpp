/*
 * Moves through the items in index order and finds one by a typed key. The position of index 1 and
 * state_.current must name the same item, because Step moves from wherever the index stands;
 * GoToRecord restores that match after a jump. Find asks for a sequence and a key, searches the
 * chosen index, then goes straight to a single match or lets the list callback choose. When no
 * item can be reached, control ends in First, which shows the first entry or gives the form no
 * current record.
 */
#include "apps/keepsake/program/sequences.h"

#include <algorithm>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::keepsake {

using catalogue::BuildKey;
using catalogue::CatalogueFiles;
using catalogue::Field;
using catalogue::FieldInfo;
using catalogue::InfoOf;
using catalogue::ItemRecord;
using catalogue::KeyDef;
using catalogue::KeyHook;
using catalogue::KeyOf;
using catalogue::kKeyCount;
using catalogue::kKeyTable;

namespace key = screen::key;

namespace {

// A text shorter than the prefix does not match, and an empty prefix matches any text.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Keeps the last two digits only: 7 gives "07" and 123 gives "23".
std::string TwoDigits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10 % 10)) +
         static_cast<char>('0' + n % 10);
}

}  // namespace

// Builds two parallel lists, values and names, in which every entry ends with a bar. The current
// key comes first: with keys 1 and 2 in table order and key 2 current, the values are "02|01|".
SequenceChoices BuildSequenceChoices(int current_key) {
  size_t n = 0;
  for (const KeyDef& k : kKeyTable) n = std::max(n, k.name.size());
  // Two names with their bars must fit in 255 characters: a width of 126 needs 254 and stays,
  // while 127 needs 256 and falls back to 14.
  if (2 * (n + 1) > 255) n = 14;
  SequenceChoices choices;
  const int start = current_key == 2 ? 1 : 0;
  for (int i = 0; i < kKeyCount; ++i) {
    const KeyDef& k = kKeyTable[static_cast<size_t>((start + i) % kKeyCount)];
    if (k.key_length == 0) continue;
    choices.values += TwoDigits(k.number) + "|";
    std::string name(k.name.substr(0, n));
    name.resize(n, ' ');
    choices.names += name + "|";
  }
  return choices;
}

std::string ListLine(const ItemRecord& record, char kind) {
  std::string line;
  if (kind == 'H') {
    line = std::string(kListHeader);
  } else {
    const std::string bar(1, '\xB3');
    line = record.Text(Field::kTypeOfItem) + bar + record.Text(Field::kDescription) + bar +
           record.Text(Field::kSourceMfr);
  }
  // Pads or cuts, so the header and the item lines have the same width.
  line.resize(kListLineLength, ' ');
  return line;
}

Sequences::Sequences(RecordForm& form, store::Store& store, CatalogueFiles& files,
                     CatalogueState& state, menus::ChooseBox& choose, RecordList list)
    : form_(form),
      store_(store),
      files_(files),
      state_(state),
      choose_(choose),
      list_(std::move(list)) {}

// After the reset, the next key is the first entry of the index.
void Sequences::First() {
  store::IndexFile& index = files_.index(1);
  store_.ResetKeyPosition(index);
  int32_t number = 0;
  store::Key found;
  store_.NextKey(index, &number, &found);
  if (store_.success()) {
    state_.current = number;
    form_.ReadCurrent(true);
  } else {
    form_.ReadCurrent(false);
  }
  form_.Paint();
}

// After the reset, the previous key is the last entry, so the one reset serves both ends of the
// index.
void Sequences::Last() {
  if (form_.UsedRecords() == 0) {
    Tone2();
    return;
  }
  const int32_t kept = state_.current;
  store::IndexFile& index = files_.index(1);
  store_.ResetKeyPosition(index);
  int32_t number = 0;
  store::Key found;
  store_.PreviousKey(index, &number, &found);
  if (!store_.success()) {
    First();
    return;
  }
  state_.current = number;
  form_.ReadCurrent(true);
  if (state_.has_current) {
    form_.Paint();
  } else {
    // The entry led to no readable record, so the form and the index return to the item shown
    // before.
    GoToRecord(kept);
  }
}

// state_.current changes only when the index yields an entry, so a step past either end leaves the
// shown item alone.
void Sequences::Step(bool forward) {
  if (form_.UsedRecords() == 0) {
    Tone2();
    return;
  }
  const int32_t kept = state_.current;
  store::IndexFile& index = files_.index(1);
  int32_t number = 0;
  store::Key found;
  if (forward) {
    store_.NextKey(index, &number, &found);
  } else {
    store_.PreviousKey(index, &number, &found);
  }
  if (store_.success()) {
    state_.current = number;
    form_.ReadCurrent(true);
    if (state_.has_current) {
      form_.Paint();
    } else {
      GoToRecord(kept);
    }
    return;
  }
  // Past the end: one step back keeps the index on the last (or first)
  // entry; the form does not change.
  if (forward) {
    store_.PreviousKey(index, &number, &found);
  } else {
    store_.NextKey(index, &number, &found);
  }
  Tone2();
  // The step back failed too, so the index has no usable position and is started afresh.
  if (!store_.success()) First();
}

// Searches by key text, then walks the entries that begin with it until the record number fits. If
// such entries lead to records 4, 9 and 15 and 9 is wanted, the search stops at 4 and one step
// reaches 9. On false the index stays wherever the walk ended.
bool Sequences::PositionMainIndex(int32_t record, std::string_view key_text) {
  store::IndexFile& index = files_.index(1);
  store::Key wanted(key_text);
  wanted.Cut(static_cast<size_t>(KeyOf(1).key_length));
  store::Key found = wanted;
  int32_t number = 0;
  store_.SearchKey(index, &number, found);
  // A search can succeed on a different key, so the text found is compared as well.
  bool ok = store_.success() && StartsWith(found.view(), wanted.view());
  while (ok && number != record) {
    store_.NextKey(index, &number, &found);
    ok = store_.success() && StartsWith(found.view(), wanted.view());
  }
  return ok;
}

void Sequences::GoToRecord(int32_t record) {
  state_.current = record;
  // Painting stays off through the reads and a possible First, so the form is painted once, with
  // the final item.
  state_.painting = false;
  if (record > 0) {
    form_.ReadCurrent(true);
  } else {
    state_.has_current = false;
  }
  if (state_.has_current) {
    // Places index 1 on the record as well; otherwise the next Step would move from an unrelated
    // entry.
    if (!PositionMainIndex(record, BuildKey(state_.record, 1))) {
      const fields::FieldContext& context = form_.context();
      context.keyboard.Beep(1);
      fields::MessageBox(context, "ERROR", kIndexMismatchText, 4);
      First();
    }
  } else {
    First();
  }
  state_.painting = true;
  form_.Paint();
}

bool Sequences::ChooseSequence() {
  const SequenceChoices choices = BuildSequenceChoices(state_.current_key);
  // Each choice ends with a bar, so the bars count the choices.
  const int count = static_cast<int>(std::count(choices.values.begin(), choices.values.end(), '|'));
  if (count == 0) return false;
  if (count == 1) {
    state_.current_key = screen::StrToInt(choices.values.substr(0, 2));
    return true;
  }
  screen::Screen& screen = form_.context().screen;
  screen.console().SetCursor((screen.columns() - 20) / 2, screen.rows() - 6);
  // The choice box is shared with other users, so its abort flag is put back afterwards.
  const bool saved_abort = choose_.abort_flag();
  choose_.set_abort_flag(true);
  std::string chosen;
  choose_.ChooseField(choices.values, choices.names, &chosen);
  choose_.set_abort_flag(saved_abort);
  const int number = screen::StrToInt(chosen);
  // Anything but a valid key number leaves the current sequence as it was.
  if (number < 1 || number > kKeyCount) return false;
  state_.current_key = number;
  return true;
}

bool Sequences::AskKey(std::string* typed, std::string* shown) {
  const fields::FieldContext& context = form_.context();
  screen::Screen& screen = context.screen;
  const KeyDef& k = KeyOf(state_.current_key);
  const FieldInfo& info = InfoOf(k.field);
  const std::string title =
      std::string(kEnterKeyTitle) + screen::StrTrimRight(k.name) + " ";
  screen::Window* box = screen.WinCreate({.column = 2,
                                          .row = screen.rows() - 2,
                                          .width = 78,
                                          .height = 1,
                                          .fill_attribute = kKeyBoxAttribute,
                                          .border_attribute = kKeyBoxAttribute,
                                          .shadow_attribute = kKeyBoxShadow,
                                          .border = screen::kSingleFrame,
                                          .title_position = 1,
                                          .title = title});
  // Without a window the result is the same as after Esc, and Find ends with nothing changed.
  if (box == nullptr) return false;
  screen.WinWrite(kEnterKeyText, kKeyBoxAttribute, 4, 1, box);
  screen.WinSetOpen(box, true);
  // A numeric field starts as a right-aligned zero: length 6 gives five spaces and "0".
  std::string value = info.type == 'N' ? std::string(static_cast<size_t>(info.length) - 1, ' ') + "0"
                                       : std::string(static_cast<size_t>(info.length), ' ');
  fields::ShowField(context.fields, screen, kKeyFieldColumn, 1, value, info.type, info.picture, 0,
                    0, 0, box);
  fields::EditField(context, kKeyFieldColumn, 1, &value, info.type, info.picture, 0, 0, box);
  const bool escaped = context.editor().last_key == key::kEsc;
  *typed = value.substr(0, static_cast<size_t>(k.search_length));
  // Zero counts as nothing typed, so a numeric key left at its start value gives an empty search
  // text.
  if (info.type == 'N' && screen::StrToReal(*typed) == 0) typed->clear();
  *shown = fields::FormatValue(context.fields, *typed, info.type, 0, 0, info.picture);
  screen.WinDispose(box);
  return !escaped;
}

void Sequences::Find() {
  if (form_.UsedRecords() == 0) {
    Tone2();
    return;
  }
  // The item to return to when the list gives 0; if there is none, GoToRecord(0) ends in First.
  const int32_t return_record = state_.has_current ? state_.current : 0;
  if (!ChooseSequence()) return;
  std::string typed;
  std::string shown;
  if (!AskKey(&typed, &shown)) return;

  const int key_number = state_.current_key;
  // Trailing spaces are cut so that a partly filled field matches longer keys.
  const std::string prefix = screen::StrTrimRight(KeyHook(1, key_number, typed));
  store::IndexFile& index = files_.index(key_number);
  store::Key found(prefix);
  int32_t number = 0;
  store_.SearchKey(index, &number, found);
  const bool searched = store_.success();
  const bool matches = searched && StartsWith(found.view(), prefix);
  if (!matches) {
    const fields::FieldContext& context = form_.context();
    Tone2();
    const std::string text = (std::string(kNotFoundText) + shown).substr(0, 76);
    fields::MessageBox(context, "", text, 4);
  }
  // Looks one entry ahead to learn whether the match is the only one, then steps back so that the
  // list starts on the entry found.
  bool next_matches = false;
  if (searched) {
    int32_t next_number = 0;
    store::Key next;
    store_.NextKey(index, &next_number, &next);
    next_matches = store_.success() && StartsWith(next.view(), prefix);
    store_.PreviousKey(index, &next_number, &next);
  }
  // With prefix "AB", entries "AB1" and "AC1" lead straight to the first, while "AB1" and "AB2"
  // open the list. An empty prefix opens the list even if the index has one entry.
  if (!prefix.empty() && matches && !next_matches) {
    GoToRecord(number);
    return;
  }
  // After a failed search the list gets an empty prefix and so is not limited to matches. Without
  // a list the -1 sends GoToRecord to First.
  const int32_t chosen =
      list_ ? list_(key_number, matches ? prefix : std::string(), index,
                    &state_.layouts.For(key_number))
            : -1;
  GoToRecord(chosen == 0 ? return_record : chosen);
}

// The result says whether the line blinks, not whether the read succeeded. The call leaves
// state_.current and the buffer on the listed item; Find sets both again through GoToRecord.
bool Sequences::ReadForList(int32_t record) {
  state_.current = record;
  form_.ReadCurrent(record > 0);
  // In shared mode an item another station holds is listed from the bytes
  // around its lock, and blinks.
  return record > 0 && state_.has_current && store_.locked_record();
}

}  // namespace zr::keepsake
