/*
 * Shows a list of items in a scrolling window and returns the record number of the one chosen, and
 * collects the items of a statistics group for such a list. GroupItems walks an index and keeps at
 * most a limited number of lines while counting further matches. ShowItemList then works from
 * those lines alone and does not touch the store. Record number 0 stands for no choice, so the key
 * loop can use it as its "not yet" value.
 */
#include "apps/keepsake/program/item_list_window.h"

#include <algorithm>

#include "apps/collection/totals.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/strings.h"
#include "runtime/screen/window.h"

namespace zr::keepsake {

using catalogue::ItemRecord;
using catalogue::KeyOf;

namespace key = screen::key;

namespace {

constexpr uint8_t kListBorder = 0x1F;
constexpr uint8_t kListShadow = 0x08;
constexpr char kSeparator = '\xB3';

std::string Header() {
  // The widths 21, 28, 16 and 10 plus three separators make 78, the width of the window.
  // ItemListLine uses the same widths, so change both together.
  return FitLeft("TYPE_OF_ITEM", 21) + kSeparator + FitLeft("DESCRIPTION", 28) + kSeparator +
         FitLeft("SOURCE_MFR", 16) + kSeparator + FitRight("VALUE", 10);
}

std::string CountText(const ItemList& list) {
  std::string text = std::to_string(list.total) + (list.total == 1 ? " item" : " items");
  if (list.total > static_cast<int64_t>(list.lines.size())) {
    text += ", the first " + std::to_string(list.lines.size()) + " listed";
  }
  return text + "   \x18\x19 PgUp PgDn   \x11\xC4\xD9 = Select   Esc";
}

}  // namespace

std::string ItemListLine(const collection::ItemLine& line) {
  return FitLeft(line.type, 21) + kSeparator + FitLeft(line.description, 28) + kSeparator +
         FitLeft(line.maker, 16) + kSeparator + FitRight(line.value, 10);
}

int32_t ShowItemList(const CollectionView& view, const ItemList& list) {
  if (list.lines.empty()) return 0;
  screen::Screen& screen = view.context.screen;
  screen::Keyboard& keyboard = view.context.keyboard;
  const screen::DisplayAttributes& a = view.context.fields.attributes;
  // Two rows of heading and a row of status around the list rows.
  const int rows = std::max(3, std::min<int>(static_cast<int>(list.lines.size()), screen.rows() - 8));
  // On a 25-row screen at most 17 items show at once. A single item still gets 3 list rows, which
  // makes the window 6 rows high.
  screen::Window* w = screen.WinCreate({.column = 2,
                                        .row = 3,
                                        .width = 78,
                                        .height = rows + 3,
                                        .fill_attribute = a.av,
                                        .border_attribute = kListBorder,
                                        .shadow_attribute = kListShadow,
                                        .border = screen::kSingleFrame,
                                        .title_position = 1,
                                        .title = kItemListTitle});
  if (w == nullptr) return 0;
  screen.WinWrite(fields::LiteralText(FitLeft(list.heading, 78)), a.iv, 1, 1, w);
  screen.WinWrite(fields::LiteralText(Header()), a.iv, 1, 2, w);
  screen.WinWrite(fields::LiteralText(FitLeft(CountText(list), 78)), a.ev, 1, rows + 3, w);
  screen.WinSetOpen(w, true);

  const int count = static_cast<int>(list.lines.size());
  int chosen = 0;
  int top = 0;
  int32_t result = 0;
  while (true) {
    if (chosen < top) top = chosen;
    if (chosen >= top + rows) top = chosen - rows + 1;
    for (int r = 0; r < rows; ++r) {
      const int i = top + r;
      // Rows past the end of a short list are filled with blanks; chosen stays below count, so
      // they are not highlighted.
      const std::string text = i < count ? ItemListLine(list.lines[i]) : std::string(78, ' ');
      screen.WinWrite(fields::LiteralText(text), i == chosen ? a.ev : a.av, 1, r + 3, w);
    }
    const uint8_t k = keyboard.KbdRead();
    if (keyboard.extended() == 0) {
      if (k == key::kEnter) {
        result = list.lines[chosen].record;
        break;
      }
      if (k == key::kEsc) break;
      keyboard.Beep(2);
      continue;
    }
    switch (k) {
      case key::kUp:
        if (chosen > 0) --chosen; else keyboard.Beep(2);
        break;
      case key::kDown:
        if (chosen + 1 < count) ++chosen; else keyboard.Beep(2);
        break;
      case key::kPgUp:
        chosen = std::max(0, chosen - rows);
        break;
      case key::kPgDn:
        chosen = std::min(count - 1, chosen + rows);
        break;
      case key::kHome:
        chosen = 0;
        break;
      case key::kEnd:
        chosen = count - 1;
        break;
      case key::kF10:
        result = list.lines[chosen].record;
        // This leaves the switch but not the loop; the test of result below ends the loop.
        break;
      case key::kF1:
        CollectionHelp(view, kItemListHelpWindow);
        // The help was brought to the front, so the list has to be raised again.
        screen.WinToFront(w);
        break;
      default:
        keyboard.Beep(2);
        break;
    }
    if (result != 0) break;
  }
  screen.WinDispose(w);
  return result;
}

ItemList GroupItems(const CollectionView& view, int key_number, const std::string& name,
                    size_t limit) {
  ItemList list;
  store::Store& store = view.store;
  store::IndexFile& index = view.files.index(key_number);
  // The group of blank names is listed under a display name, while its keys in the index are
  // blank.
  const std::string wanted = name == collection::kBlankGroupName ? std::string() : name;
  // Padded with spaces to the key length, the form in which the search expects it.
  store::Key key(FitLeft(wanted, KeyOf(key_number).key_length));
  int32_t number = 0;
  store.SearchKey(index, &number, key);
  ItemRecord record;
  while (store.success() && store.pending_failure() == 0) {
    // Equal keys stand together in the index, so the first different one ends the group.
    if (screen::StrTrimRight(key.view()) != wanted) break;
    // The file length is an exclusive bound: a length of 11 admits records 1 to 10.
    if (number >= 1 && number < store.FileLength(view.files.data())) {
      store.GetRecord(view.files.data(), number, record.bytes().data());
      if (store.pending_failure() != 0) break;
      if (record.status_word() == 0) {
        // Counted even when the limit keeps the line out, so that the status row can tell both
        // numbers.
        ++list.total;
        if (list.lines.size() < limit) list.lines.push_back(collection::LineOf(number, record));
      }
    }
    store.NextKey(index, &number, &key);
  }
  return list;
}

}  // namespace zr::keepsake
