// The Choose box: the system's pick list of fixed choices.
//
// A choice list is one text with its entries separated by "|". Before use a
// list is normalised: one leading and one trailing "|" are removed, every
// entry is padded with blanks on the right to the length of the longest, and
// the entries are joined again with "|". Entry n of a normalised list of
// entry width w then starts at character (n - 1) x (w + 1) + 1. Padding never
// cuts a list: a normalised list may be longer than the 255 characters of
// the text it came from, so that no entry is lost.
//
// The box is a small framed window titled "Choose" that opens next to the
// console cursor and shows one entry a line. A second, parallel list may
// give what is shown while the first gives what is returned. The arrows move
// the highlight (scrolling when the entries do not all fit, with up and down
// marks on the bottom frame); typing a letter takes the first entry whose
// first non-blank character is that letter (the key upper-cased); Enter or
// F10 takes the highlighted entry; F1 runs the help hook. Esc leaves the box
// only while the abort flag is set.
//
// One ChooseBox per program holds the unit's settings (the abort flag and
// the help hook); a call lives only as long as Choose runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/editor.h"

namespace zr::menus {

inline constexpr std::string_view kChooseTitle = "Choose";
inline constexpr uint8_t kChooseFill = 0x1F;
inline constexpr uint8_t kChooseBorder = 0x1E;
inline constexpr uint8_t kChooseShadow = 0x08;
inline constexpr int kChooseMinimumWidth = 8;
// The frame characters of the scroll marks.
inline constexpr uint8_t kChooseUpMark = 24;
inline constexpr uint8_t kChooseDownMark = 25;
inline constexpr uint8_t kChooseNoMark = 196;
// The tone of a key that no entry starts with.
inline constexpr int kChooseRefusalBeep = 3;

// The list normalised as described above.
std::string NormaliseChoices(std::string_view list);
// The width of the entries of a normalised list (the longest entry).
int ChoiceWidth(std::string_view list);
// Entry n (from 1) of a normalised list of entry width `width`: the width
// characters from (n - 1) x (width + 1) on, or fewer (even none) where the
// list ends first.
std::string ChoiceEntry(std::string_view normalised, int width, int n);

// True when "|" + value upper-cased + "|" occurs in "|" + the normalised list
// upper-cased + "|". The value must therefore carry the blanks that pad its
// entry.
bool ChoiceValid(std::string_view list, std::string_view value);

// Where the box's buffer goes for a window window_width x shown_rows next to
// the cursor at (cursor_column, cursor_row): right of a field value_width
// wide; left of the cursor when the right edge is too near; centred when
// there is no room either. The row is the cursor's unless the box would not
// fit below it (or the cursor stands on row 1), then the box is centred
// upright.
struct ChoosePlace {
  int column = 1;
  int row = 1;
};
ChoosePlace PlaceChooseBox(int cursor_column, int cursor_row, int value_width, int window_width,
                           int shown_rows, int columns, int rows);

class ChooseBox {
 public:
  // The context must outlive the box.
  explicit ChooseBox(const fields::FieldContext& context);
  ChooseBox(const ChooseBox&) = delete;
  ChooseBox& operator=(const ChooseBox&) = delete;

  // Start-up of the unit: abort flag off; the help hook shows the Choose
  // Help window through the context-help display.
  void Start();

  // While set, Esc leaves the box (nothing chosen) and the key that ended
  // the box goes to the editor state's last key.
  bool abort_flag() const { return abort_; }
  void set_abort_flag(bool on) { abort_ = on; }

  // The procedure run on F1; empty does nothing.
  void SetHelpHook(std::function<void()> hook) { help_ = std::move(hook); }

  // Runs the box over the value list and the display list (an empty display
  // list shows the values). Gives the number of the chosen entry, or 0 when
  // nothing was chosen (left with Esc, or the chosen value entry is empty);
  // *result receives the chosen value entry with its padding blanks, or an
  // empty text. When the window cannot be made, *result stays as it was and
  // the box gives 1 when it holds a text, else 0. The box carries the
  // title ("Choose" unless another is given), widened to show it whole.
  int Choose(std::string_view values, std::string_view display, std::string* result,
             std::string_view title = kChooseTitle);

  // Choose, then the editor state's field number goes down by one (the
  // field loop steps it forward again); gives the text "ERROR" as its own
  // result, the choice being in *result.
  std::string ChooseField(std::string_view values, std::string_view display,
                          std::string* result);

 private:
  fields::FieldContext context_;
  bool abort_ = false;
  std::function<void()> help_;
};

}  // namespace zr::menus
