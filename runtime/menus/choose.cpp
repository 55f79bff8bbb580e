/*
 * Offers a list of choices in a framed pop-up box near the cursor and hands back the value that
 * belongs to the picked entry. Lists arrive as text with "|" between entries; NormaliseChoices
 * pads them to one width, and the other helpers count on that to find an entry by arithmetic.
 * Choose keeps a value list and a display list side by side: the user sees and moves through the
 * display list, and the entry's number then fetches the value, so both lists must have the same
 * order. ChooseField wraps Choose for use from a field editor.
 */
#include "runtime/menus/choose.h"

#include <algorithm>
#include <utility>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/fixed_help.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::menus {
namespace {

namespace key = screen::key;

// The pieces of a list between its separators (one piece for a list without
// "|", one empty piece for an empty list).
std::vector<std::string_view> SplitEntries(std::string_view list) {
  // Two adjacent bars give an empty piece between them, so an entry keeps its number even when
  // others are blank.
  std::vector<std::string_view> entries;
  size_t start = 0;
  for (;;) {
    const size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) {
      entries.push_back(list.substr(start));
      return entries;
    }
    entries.push_back(list.substr(start, bar - start));
    start = bar + 1;
  }
}

std::string PadTo(std::string text, int width) {
  if (static_cast<int>(text.size()) < width) text.append(static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

// The first non-blank character of an entry, or 0 when it is all blanks.
uint8_t FirstLetter(std::string_view entry) {
  for (const char c : entry) {
    if (c != ' ') return static_cast<uint8_t>(c);
  }
  return 0;
}

}  // namespace

// Drops at most one bar at each end, then pads every entry to the longest: "A|BCD|" becomes "A
// |BCD". An empty list stays empty.
std::string NormaliseChoices(std::string_view list) {
  if (!list.empty() && list.front() == '|') list.remove_prefix(1);
  if (!list.empty() && list.back() == '|') list.remove_suffix(1);
  const std::vector<std::string_view> entries = SplitEntries(list);
  size_t width = 0;
  for (const std::string_view e : entries) width = std::max(width, e.size());
  std::string out;
  out.reserve(entries.size() * (width + 1));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += '|';
    out += entries[i];
    out.append(width - entries[i].size(), ' ');
  }
  return out;
}

// Measures the first entry only, which is the width of all entries just when the list has been
// normalised.
int ChoiceWidth(std::string_view list) {
  const size_t bar = list.find('|');
  return static_cast<int>(bar == std::string_view::npos ? list.size() : bar);
}

// Each entry takes width + 1 characters with its bar, so in "A  |BCD" with width 3 entry 2 starts
// at offset 4. A number below 1 or past the end gives an empty text.
std::string ChoiceEntry(std::string_view normalised, int width, int n) {
  if (n < 1 || width < 0) return {};
  const size_t start = static_cast<size_t>(n - 1) * (static_cast<size_t>(width) + 1);
  if (start >= normalised.size()) return {};
  return std::string(normalised.substr(start, static_cast<size_t>(width)));
}

// The bars around both texts stop a match on part of an entry. Entries are compared with their
// padding: for "A|BCD" the value "A  " is found and "A" is not.
bool ChoiceValid(std::string_view list, std::string_view value) {
  const std::string haystack = "|" + screen::UpperCaseText(NormaliseChoices(list)) + "|";
  const std::string needle = "|" + screen::UpperCaseText(value) + "|";
  return haystack.find(needle) != std::string::npos;
}

ChoosePlace PlaceChooseBox(int cursor_column, int cursor_row, int value_width, int window_width,
                           int shown_rows, int columns, int rows) {
  ChoosePlace place;
  // Prefers the right of the field, then its left, then the centre. With the cursor at 70, a value
  // width of 5, a window of 20 and 80 columns, 76 would end too far right, so the column becomes
  // 70 - 20 - 2 = 48.
  place.column = cursor_column + value_width + 1;
  if (place.column + window_width + 1 > columns) {
    place.column = cursor_column - window_width - 2;
    if (place.column <= 1) place.column = (columns - window_width) / 2;
  }
  place.row = cursor_row;
  if (place.row <= 1 || place.row + shown_rows + 1 > rows) place.row = (rows - shown_rows) / 2;
  return place;
}

ChooseBox::ChooseBox(const fields::FieldContext& context) : context_(context) {}

void ChooseBox::Start() {
  abort_ = false;
  const fields::FieldContext context = context_;
  // The hook captures its own copy of the context and not this object.
  help_ = [context] {
    screen::WindowHandle help = fields::ChooseHelp(context.screen);
    fields::ContextHelp(context, help.get());
    help.reset();
  };
}

int ChooseBox::Choose(std::string_view values, std::string_view display, std::string* result,
                      std::string_view title) {
  screen::Screen& scr = context_.screen;
  screen::Keyboard& keyboard = context_.keyboard;

  // The lists and the box's measures.
  const std::string value_list = NormaliseChoices(values);
  std::string shown = NormaliseChoices(display);
  if (shown.empty()) shown = value_list;
  if (!shown.empty() && shown.front() == '|') shown.erase(0, 1);
  const int display_width = ChoiceWidth(shown);
  const int value_width = ChoiceWidth(value_list);
  const int count = 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '|'));
  // Two rows are left for the frame; a longer list scrolls inside the box.
  const int shown_rows = std::min(scr.rows() - 2, count);
  const int window_width = std::max({display_width, kChooseMinimumWidth,
                                     std::min(static_cast<int>(title.size()) + 2, scr.columns() - 4)});

  int cursor_column = 1;
  int cursor_row = 1;
  scr.console().GetCursor(&cursor_column, &cursor_row);
  const ChoosePlace place = PlaceChooseBox(cursor_column, cursor_row, value_width, window_width,
                                           shown_rows, scr.columns(), scr.rows());
  screen::Window* box = shown_rows < 1 ? nullptr
                                       : scr.WinCreate({.column = place.column,
                                                        .row = place.row,
                                                        .width = window_width,
                                                        .height = shown_rows,
                                                        .fill_attribute = kChooseFill,
                                                        .border_attribute = kChooseBorder,
                                                        .shadow_attribute = kChooseShadow,
                                                        .border = screen::kSingleFrame,
                                                        .title_position = 1,
                                                        .title = title});
  // Without a box nothing is asked: the caller's text stays as it was, and 1 or 0 only tells
  // whether it held anything.
  if (box == nullptr) return result->empty() ? 0 : 1;
  scr.WinSetOpen(box, true);

  const auto row_text = [&](int entry) {
    return fields::LiteralText(PadTo(ChoiceEntry(shown, display_width, entry), window_width));
  };
  // Entries first, first + 1, ... on rows 1, 2, ... until the box is full.
  const auto draw_from = [&](int first) {
    for (int r = 1; r <= shown_rows && first + r - 1 <= count; ++r) {
      scr.WinWrite(row_text(first + r - 1), kChooseFill, 1, r, box);
    }
  };
  draw_from(1);

  const uint8_t highlight = context_.fields.attributes.av;
  int current = 1;
  int highlight_row = 1;
  uint8_t k = 0;
  bool extended = false;
  for (;;) {
    if (count > shown_rows) {
      const int mark_row = box->row + shown_rows;
      // The entry on the first row is current - highlight_row + 1. With 10 entries, 4 rows and
      // entry 5 on row 4, that is entry 2: the up mark shows because 4 differs from 5, the down
      // mark because 10 - 5 + 4 = 9 exceeds 4.
      const char up = static_cast<char>(highlight_row != current ? kChooseUpMark : kChooseNoMark);
      const char down = static_cast<char>(count - current + highlight_row > shown_rows
                                              ? kChooseDownMark
                                              : kChooseNoMark);
      scr.WinWrite(std::string(1, up), 0, box->column + 3, mark_row, nullptr);
      scr.WinWrite(std::string(1, down), 0, box->column + 4, mark_row, nullptr);
    }
    scr.WinWrite(row_text(current), highlight, 1, highlight_row, box);
    k = keyboard.KeyUpper(keyboard.KbdRead());
    extended = keyboard.extended() != 0;
    // The highlight is removed before current or highlight_row changes, so the branches below need
    // not clean up the old row.
    scr.WinWrite(row_text(current), kChooseFill, 1, highlight_row, box);

    if (extended && k == key::kF1) {
      if (help_) help_();
    } else if (extended && k == key::kUp) {
      if (current > 1) {
        --current;
        if (highlight_row == 1) {
          draw_from(current);
        } else {
          --highlight_row;
        }
      }
    } else if (extended && k == key::kDown) {
      if (current < count) {
        ++current;
        if (highlight_row < shown_rows) {
          ++highlight_row;
        } else {
          // Puts the new entry on the last row: with 4 rows, entry 6 needs entry 3 on top.
          draw_from(current - shown_rows + 1);
        }
      }
    } else if ((!extended && (k == key::kEnter || k == ' ')) || (extended && k == key::kF10)) {
      // Taken below, or (space) nothing.
    } else {
      // First-letter selection: characters only, never an extended key.
      int match = 0;
      if (!extended) {
        for (int n = 1; n <= count && match == 0; ++n) {
          if (FirstLetter(ChoiceEntry(shown, display_width, n)) == k) match = n;
        }
      }
      if (match != 0) {
        current = match;
        // A letter takes the first entry that starts with it at once, as if Enter had been
        // pressed; later entries with the same letter need the arrow keys.
        k = key::kEnter;
      } else if (!(!extended && k == key::kEsc && abort_)) {
        keyboard.Beep(kChooseRefusalBeep);
      }
    }
    if (!extended && k == key::kEnter) break;
    if (extended && k == key::kF10) break;
    if (!extended && k == key::kEsc && abort_) break;
  }

  // After a letter choice this reports Enter, not the letter.
  if (abort_) context_.editor().last_key = k;
  scr.WinDispose(box);

  if (!extended && k == key::kEsc) {
    result->clear();
  } else {
    *result = ChoiceEntry(value_list, value_width, current);
  }
  // Zero means Esc or an empty value; a value of blanks still counts as chosen.
  return result->empty() ? 0 : current;
}

std::string ChooseBox::ChooseField(std::string_view values, std::string_view display,
                                   std::string* result) {
  Choose(values, display, result);
  // The step back and the "ERROR" answer follow on every call, even after Esc; the choice itself
  // reaches the caller through result alone.
  --context_.editor().field_number;
  return "ERROR";
}

}  // namespace zr::menus
