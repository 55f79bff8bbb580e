#include "runtime/fields/editor.h"

#include <algorithm>
#include <vector>

#include "runtime/fields/context_help.h"
#include "runtime/fields/pick_character.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::fields {
namespace {

namespace key = screen::key;

// Letters, digits and the letters 128 to 167 of the code page.
bool IsWordCharacter(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 128 && c <= 167);
}

// The word separators of the "S" picture character.
bool IsWordSeparator(uint8_t c) {
  return c == ' ' || std::string_view("$()*,-./:[\\]").find(static_cast<char>(c)) !=
                         std::string_view::npos;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Swaps the case of a letter through the code-page case tables.
uint8_t SwapCase(uint8_t c) {
  const uint8_t upper = screen::UpperCase(c);
  if (upper != c) return upper;
  return screen::LowerCase(c);
}

// The cursor of an edit: the cursor service's shape for the insert flag and
// the screen position, kept in the window's cursor record too, so that a
// redraw of the window puts it back where the edit has it.
class EditCursor {
 public:
  EditCursor(const FieldContext& context, screen::Window* window)
      : context_(context), window_(window) {
    context_.screen.console().GetCursor(&saved_column_, &saved_row_);
    saved_shape_ = context_.screen.console().GetCursorShape();
  }
  EditCursor(const EditCursor&) = delete;
  EditCursor& operator=(const EditCursor&) = delete;
  // Restores the cursor found at the start; the window keeps its record,
  // and the editor state the row the edit left the cursor on.
  ~EditCursor() {
    context_.editor().cursor_row = std::clamp(row_, 1, context_.screen.rows());
    context_.screen.console().SetCursorShape(saved_shape_);
    context_.screen.console().SetCursor(saved_column_, saved_row_);
  }

  void Place(int column, int row) {
    column_ = column;
    row_ = row;
    Apply();
  }
  void ToggleInsert() {
    context_.cursor.ToggleInsertShape();
    Apply();
  }
  void Apply() {
    const platform::CursorShape shape =
        context_.insert() ? platform::CursorShape::kInsert : platform::CursorShape::kNormal;
    if (window_ != nullptr) window_->cursor = {shape, column_, row_};
    context_.screen.console().SetCursorShape(shape);
    context_.screen.console().SetCursor(std::clamp(column_, 1, context_.screen.columns()),
                                        std::clamp(row_, 1, context_.screen.rows()));
  }
  int column() const { return column_; }
  int row() const { return row_; }

 private:
  const FieldContext& context_;
  screen::Window* window_;
  int saved_column_ = 1;
  int saved_row_ = 1;
  platform::CursorShape saved_shape_ = platform::CursorShape::kNormal;
  int column_ = 1;
  int row_ = 1;
};

void Tone(const FieldContext& context, int hz, int ms) { context.screen.console().Tone(hz, ms); }
void Refuse(const FieldContext& context) { Tone(context, kRefusalToneHz, kRefusalToneMs); }
void Click(const FieldContext& context) { Tone(context, kClickToneHz, kClickToneMs); }

// Reads one key for an editor: the idle hook first, then the keyboard.
struct EditKey {
  uint8_t code = 0;
  bool extended = false;
};
EditKey ReadEditKey(const FieldContext& context, const EditCursor& cursor,
                    const screen::Window* window) {
  if (context.editor().idle_hook) context.editor().idle_hook(cursor.column(), cursor.row(), window);
  EditKey k;
  k.code = context.keyboard.KbdRead();
  k.extended = context.keyboard.extended() != 0;
  return k;
}

// Enter, Esc, or an extended key of the field-leaving set.
bool EndsEdit(const FieldContext& context, const EditKey& k) {
  if (!k.extended) return k.code == key::kEnter || k.code == key::kEsc;
  return context.editor().leaving_keys.test(k.code);
}

// One line edit under a picture.
class LineEditor {
 public:
  LineEditor(const FieldContext& context, int column, int row, std::string_view value, char type,
             std::string_view picture, int visible_width, screen::Window* window)
      : context_(context),
        window_(window),
        column_(column),
        row_(row),
        picture_(ExpandPicture(picture)),
        numeric_(type == 'N'),
        decimal_(context.fields.dates.decimal_separator()),
        cursor_(context, window) {
    width_ = static_cast<int>(picture_.size());
    decimals_ = PictureDecimals(picture_, decimal_);
    visible_ = visible_width > 0 && visible_width < width_ ? visible_width : width_;
    text_ = FormatUnderExpanded(context.fields,
                                numeric_ ? StoredNumber(value) : std::string(value), type,
                                picture_);
    text_ = screen::StrPad(text_.substr(0, static_cast<size_t>(width_)), width_, true);
    for (int p = 1; p <= width_; ++p) {
      if (IsTemplate(p)) {
        if (first_template_ == 0) first_template_ = p;
        last_template_ = p;
      }
    }
    if (window_ != nullptr) {
      screen_column_ = window_->column + column - 1;
      screen_row_ = window_->row + row - 1;
    } else {
      screen_column_ = column;
      screen_row_ = row;
    }
  }

  // Runs the key loop; gives the key that ended it (0: the automatic leave).
  uint8_t Run() {
    first_key_clears_ = numeric_;
    position_ = first_template_ != 0 ? first_template_ : 1;
    first_visible_ = 1;
    KeepVisible();
    Redraw();
    for (;;) {
      PlaceCursor();
      const EditKey k = ReadEditKey(context_, cursor_, window_);
      if (k.extended && k.code == key::kAltF1) {
        uint8_t picked = 0;
        if (!PickCharacter(context_, 0, 0, &picked)) continue;
        PlaceCursor();
        if (TypeCharacter(picked)) return 0;
        continue;
      }
      if (EndsEdit(context_, k)) return k.code;
      if (!k.extended && k.code >= 32) {
        if (TypeCharacter(k.code)) return 0;
        continue;
      }
      EditingKey(k);
    }
  }

  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }
  const std::string& picture() const { return picture_; }
  int width() const { return width_; }
  int decimals() const { return decimals_; }
  int visible() const { return visible_; }

 private:
  // A stored number read as a number, blanks removed as on leaving (a "5"
  // followed by blanks, as another program may write it, is 5), and written
  // again right-aligned in the picture's width and decimals: the value the
  // field shows is the one edited, not turned into "ERR" and stored as 0 by
  // merely passing through.
  std::string StoredNumber(std::string_view value) const {
    return screen::RealToStr(screen::StrToReal(value, decimal_), width_, decimals_, decimal_);
  }
  uint8_t At(int p) const { return static_cast<uint8_t>(text_[static_cast<size_t>(p - 1)]); }
  void Set(int p, uint8_t c) { text_[static_cast<size_t>(p - 1)] = static_cast<char>(c); }
  uint8_t PictureAt(int p) const {
    return static_cast<uint8_t>(picture_[static_cast<size_t>(p - 1)]);
  }
  bool IsTemplate(int p) const {
    return p >= 1 && p <= width_ && IsTemplateCharacter(static_cast<char>(PictureAt(p)));
  }
  bool HasPicture(uint8_t c) const {
    return picture_.find(static_cast<char>(c)) != std::string::npos;
  }
  // The template positions from p (inclusive) to the end.
  std::vector<int> TemplatesFrom(int p) const {
    std::vector<int> positions;
    for (int q = std::max(p, 1); q <= width_; ++q) {
      if (IsTemplate(q)) positions.push_back(q);
    }
    return positions;
  }
  int NextTemplate(int p, int direction) const {
    for (int q = p + direction; q >= 1 && q <= width_; q += direction) {
      if (IsTemplate(q)) return q;
    }
    return 0;
  }

  void PlaceCursor() {
    cursor_.Place(screen_column_ + position_ - first_visible_, screen_row_);
  }

  // Moves the visible part so that the cursor's position lies in it; true
  // when it moved.
  bool KeepVisible() {
    const int before = first_visible_;
    if (position_ < first_visible_) first_visible_ = position_;
    if (position_ > first_visible_ + visible_ - 1) first_visible_ = position_ - visible_ + 1;
    first_visible_ = std::clamp(first_visible_, 1, std::max(1, width_ - visible_ + 1));
    return first_visible_ != before;
  }

  // Writes the visible part of the edit text (hidden entry under "B").
  void Redraw() {
    std::string shown;
    for (int p = first_visible_; p < first_visible_ + visible_ && p <= width_; ++p) {
      shown.push_back(PictureAt(p) == 'B' ? ' ' : static_cast<char>(At(p)));
    }
    context_.screen.WinWrite(LiteralText(shown), context_.fields.attributes.ev, column_, row_,
                             window_);
  }
  void Changed() {
    if (!HasPicture('B')) Redraw();
  }

  // One step: one position and on over literals in the same direction (in
  // a numeric field the picture's decimal character is stored on the way).
  // When no template position lies that way, the cursor stays and the
  // click sounds (unless quiet or the field is one character long).
  bool Step(int direction, bool quiet = false) {
    int p = position_ + direction;
    std::vector<int> passed;
    while (p >= 1 && p <= width_ && !IsTemplate(p)) {
      passed.push_back(p);
      p += direction;
    }
    if (p < 1 || p > width_) {
      if (!quiet && width_ != 1) Click(context_);
      return false;
    }
    bool stored = false;
    if (numeric_) {
      for (int q : passed) {
        if (PictureAt(q) == static_cast<uint8_t>(decimal_) && At(q) != PictureAt(q)) {
          Set(q, PictureAt(q));
          stored = true;
        }
      }
    }
    position_ = p;
    if (KeepVisible() || stored) Redraw();
    return true;
  }

  void Home() {
    position_ = first_template_ != 0 ? first_template_ : 1;
    first_visible_ = 1;
    KeepVisible();
    Redraw();
  }

  // Accepts or refuses a typed (or picked) character; true when the field
  // is to be left at once (a one-character field).
  bool TypeCharacter(uint8_t c) {
    const bool numeric_lead = IsDigit(c) || c == '-' || c == static_cast<uint8_t>(decimal_);
    if (numeric_ && first_key_clears_ && numeric_lead) {
      text_.assign(static_cast<size_t>(width_), ' ');
      Redraw();
    }
    first_key_clears_ = false;
    if (!IsTemplate(position_)) {
      Refuse(context_);
      return false;
    }
    const uint8_t rule = PictureAt(position_);
    bool accepted = true;
    switch (rule) {
      case '#':
      case 'Z':
        accepted = numeric_lead || (c == ' ' && !numeric_);
        break;
      case 'A':
        accepted = !IsDigit(c);
        break;
      case 'U':
        c = screen::UpperCase(c);
        break;
      case 'L':
        c = screen::LowerCase(c);
        break;
      case 'S':
        if (position_ == 1 || IsWordSeparator(At(position_ - 1))) c = SwapCase(c);
        break;
      default:  // "B" and "X"
        break;
    }
    if (!accepted) {
      Refuse(context_);
      return false;
    }
    if (numeric_ && c == static_cast<uint8_t>(decimal_)) {
      if (!AlignDecimal()) {
        Refuse(context_);
        return false;
      }
    } else if (context_.insert() && !numeric_) {
      const std::vector<int> positions = TemplatesFrom(position_);
      for (size_t i = positions.size() - 1; i > 0; --i) Set(positions[i], At(positions[i - 1]));
      Set(position_, c);
      Step(+1);
      Changed();
    } else {
      Set(position_, c);
      if (rule == 'B') {
        context_.screen.WinWrite(" ", context_.fields.attributes.ev,
                                 column_ + position_ - first_visible_, row_, window_);
      }
      Step(+1);
      Changed();
    }
    return width_ == 1 && context_.editor().one_character_auto_leave;
  }

  // The decimal character typed into a numeric field: the text up to the
  // cursor becomes the integer part, written again in the field's width and
  // decimals; the cursor goes to the first decimal place.
  bool AlignDecimal() {
    if (decimals_ <= 0 || position_ > width_ - decimals_) return false;
    const std::string before = text_.substr(0, static_cast<size_t>(position_ - 1));
    const double number = screen::StrToReal(before, decimal_);
    std::string aligned;
    if (number == 0 && before.find('-') != std::string::npos) {
      aligned = screen::StrInsertLead('-', screen::RealToStr(0, width_ - 1, decimals_, decimal_));
    } else {
      aligned = screen::RealToStr(number, width_, decimals_, decimal_);
    }
    if (static_cast<int>(aligned.size()) != width_) return false;
    text_ = aligned;
    position_ = width_ - decimals_ + 1;
    KeepVisible();
    Redraw();
    return true;
  }

  void EditingKey(const EditKey& k) {
    first_key_clears_ = false;
    if (!k.extended) {
      switch (k.code) {
        case key::kBackspace:
          Backspace();
          break;
        case key::kTab:
          for (int i = 0; i < context_.editor().tab_step; ++i) {
            if (!Step(+1)) break;
          }
          break;
        default:
          break;
      }
      return;
    }
    switch (k.code) {
      case key::kLeft:
        Step(-1);
        break;
      case key::kRight:
        Step(+1);
        break;
      case key::kShiftTab:
        for (int i = 0; i < context_.editor().tab_step; ++i) {
          if (!Step(-1)) break;
        }
        break;
      case key::kHome:
        Home();
        break;
      case key::kEnd:
        End();
        break;
      case key::kF5:
        for (int p : TemplatesFrom(position_)) Set(p, ' ');
        Home();
        break;
      case key::kDel:
        Delete();
        break;
      case key::kCtrlLeft:
        WordLeft();
        break;
      case key::kCtrlRight:
        WordRight();
        break;
      case key::kIns:
        cursor_.ToggleInsert();
        break;
      default:
        break;
    }
  }

  // Deletes the character at the cursor in a character field: the rest moves
  // one template position left and a space comes in at the end.
  void PullLeft() {
    const std::vector<int> positions = TemplatesFrom(position_);
    if (positions.empty()) return;
    for (size_t i = 0; i + 1 < positions.size(); ++i) Set(positions[i], At(positions[i + 1]));
    Set(positions.back(), ' ');
  }

  void Backspace() {
    Step(-1);
    if (numeric_ || !IsTemplate(position_)) return;
    if (context_.insert()) {
      PullLeft();
    } else {
      Set(position_, ' ');
    }
    Changed();
  }

  void Delete() {
    if (!IsTemplate(position_)) return;
    if (!numeric_) {
      PullLeft();
      Changed();
      return;
    }
    const int integer_end = decimals_ > 0 ? width_ - decimals_ - 1 : width_;
    if (position_ > integer_end) {
      // In the decimals: the rest moves left and a "0" comes in at the end.
      for (int p = position_; p < width_; ++p) Set(p, At(p + 1));
      Set(width_, '0');
    } else {
      // In the integer part: what stands before moves right and a space
      // comes in at the front.
      for (int p = position_; p > 1; --p) Set(p, At(p - 1));
      Set(1, ' ');
    }
    Changed();
  }

  void End() {
    Step(+1, true);
    const std::vector<int> rest = TemplatesFrom(position_ + 1);
    if (rest.empty() && At(position_) == ' ') {
      // At the field's end on a space: back over the spaces.
      for (int p = NextTemplate(position_, -1); p != 0 && At(p) == ' ';
           p = NextTemplate(p, -1)) {
        position_ = p;
      }
    } else {
      int last_filled = 0;
      for (int p : TemplatesFrom(position_)) {
        if (At(p) != ' ') last_filled = p;
      }
      if (last_filled != 0) {
        const int after = NextTemplate(last_filled, +1);
        position_ = after != 0 ? after : last_filled;
      } else if (last_template_ != 0) {
        position_ = last_template_;
      }
    }
    if (KeepVisible()) Redraw();
  }

  void MoveTo(int p) {
    if (p == position_) return;
    position_ = p;
    if (KeepVisible()) Redraw();
  }

  void WordRight() {
    int p = position_;
    while (p <= width_ && IsWordCharacter(At(p))) ++p;
    while (p <= width_ && !(IsTemplate(p) && IsWordCharacter(At(p)))) ++p;
    if (p > width_) {
      Click(context_);
      return;
    }
    MoveTo(p);
  }

  void WordLeft() {
    int p = position_ - 1;
    while (p >= 1 && !(IsTemplate(p) && IsWordCharacter(At(p)))) --p;
    if (p < 1) {
      if (first_template_ != 0 && position_ != first_template_) {
        MoveTo(first_template_);
      } else {
        Click(context_);
      }
      return;
    }
    while (p > 1 && IsTemplate(p - 1) && IsWordCharacter(At(p - 1))) --p;
    MoveTo(p);
  }

  const FieldContext& context_;
  screen::Window* window_;
  int column_;
  int row_;
  std::string picture_;
  bool numeric_;
  char decimal_;
  EditCursor cursor_;
  int width_ = 0;
  int decimals_ = 0;
  int visible_ = 0;
  std::string text_;
  int first_template_ = 0;
  int last_template_ = 0;
  int screen_column_ = 1;
  int screen_row_ = 1;
  int position_ = 1;
  int first_visible_ = 1;
  bool first_key_clears_ = false;
};

// Takes a set of keys out of the field-leaving set while a memo edit runs
// and puts the set back as it was.
class LeavingKeysScope {
 public:
  explicit LeavingKeysScope(EditorState& editor) : editor_(editor), saved_(editor.leaving_keys) {
    for (uint8_t k : {key::kUp, key::kDown, key::kPgUp, key::kPgDn, key::kCtrlHome,
                      key::kCtrlEnd}) {
      editor_.leaving_keys.reset(k);
    }
  }
  ~LeavingKeysScope() { editor_.leaving_keys = saved_; }
  LeavingKeysScope(const LeavingKeysScope&) = delete;
  LeavingKeysScope& operator=(const LeavingKeysScope&) = delete;

 private:
  EditorState& editor_;
  std::bitset<256> saved_;
};

// The whole words at the start of a line that fit in room characters: the
// longest run of at most room characters that ends with a space, so that a
// word moves together with the space after it and what stays behind never
// begins with a blank; the whole line when all of it fits. 0 when not even
// the first word and its space fit.
int WholeWords(std::string_view line, int room) {
  const int width = static_cast<int>(line.size());
  if (room >= width) return width;
  for (int k = room; k > 0; --k) {
    if (line[static_cast<size_t>(k - 1)] == ' ') return k;
  }
  return 0;
}

// One memo edit.
class MemoEditor {
 public:
  MemoEditor(const FieldContext& context, std::string* buffer, int column, int row, int width,
             int lines, int capacity, screen::Window* window, screen::Window* indicator)
      : context_(context),
        buffer_(*buffer),
        column_(column),
        row_(row),
        width_(std::max(width, 1)),
        window_(window),
        indicator_(indicator),
        cursor_(context, window) {
    line_count_ = std::max(capacity, 0) / width_;
    capacity_ = line_count_ * width_;
    visible_ = std::clamp(lines, 1, std::max(line_count_, 1));
    if (static_cast<int>(buffer_.size()) < capacity_) {
      buffer_.resize(static_cast<size_t>(capacity_), ' ');
    }
    if (window_ != nullptr) {
      screen_column_ = window_->column + column - 1;
      screen_row_ = window_->row + row - 1;
    } else {
      screen_column_ = column;
      screen_row_ = row;
    }
  }

  uint8_t Run() {
    if (line_count_ == 0) return key::kEsc;
    LeavingKeysScope scope(context_.editor());
    position_ = 1;
    top_ = 1;
    RedrawAll();
    for (;;) {
      PlaceCursor();
      const EditKey k = ReadEditKey(context_, cursor_, window_);
      if (k.extended && k.code == key::kAltF1) {
        uint8_t picked = 0;
        if (PickCharacter(context_, 0, 0, &picked)) {
          TypeCharacter(picked);
          KeepVisible();
        }
        continue;
      }
      if ((!k.extended && k.code == key::kEsc) ||
          (k.extended && (k.code == key::kCtrlPgUp || k.code == key::kCtrlPgDn ||
                          context_.editor().leaving_keys.test(k.code)))) {
        return k.code;
      }
      if (!k.extended && k.code >= 32) {
        TypeCharacter(k.code);
      } else {
        EditingKey(k);
      }
      KeepVisible();
    }
  }

 private:
  int Line() const { return (position_ - 1) / width_ + 1; }
  int Column() const { return (position_ - 1) % width_ + 1; }
  int LineStart(int line) const { return (line - 1) * width_ + 1; }
  uint8_t At(int p) const { return static_cast<uint8_t>(buffer_[static_cast<size_t>(p - 1)]); }
  void Set(int p, uint8_t c) { buffer_[static_cast<size_t>(p - 1)] = static_cast<char>(c); }
  std::string LineText(int line) const {
    return buffer_.substr(static_cast<size_t>(LineStart(line) - 1), static_cast<size_t>(width_));
  }
  void SetLine(int line, std::string_view text) {
    std::string padded = screen::StrPad(text.substr(0, static_cast<size_t>(width_)), width_, true);
    buffer_.replace(static_cast<size_t>(LineStart(line) - 1), static_cast<size_t>(width_), padded);
  }
  bool LineBlank(int line) const { return screen::StrIsBlank(LineText(line)); }
  // The length of a line's text (without its trailing blanks).
  int TextLength(int line) const {
    return static_cast<int>(screen::StrTrimRight(LineText(line)).size());
  }

  void PlaceCursor() {
    cursor_.Place(screen_column_ + Column() - 1, screen_row_ + Line() - top_);
  }

  void DrawLine(int line) {
    if (line < top_ || line > top_ + visible_ - 1) return;
    context_.screen.WinWrite(LiteralText(LineText(line)), context_.fields.attributes.ev, column_,
                             row_ + line - top_, window_);
  }
  void RedrawAll() {
    for (int line = top_; line < top_ + visible_; ++line) DrawLine(line);
    DrawIndicator();
  }

  // The scroll indicator: the block's row says where the visible lines are.
  void DrawIndicator() {
    if (indicator_ == nullptr) return;
    const int lines = visible_;
    // Row 1 only at the top, row L only with the last line in view.
    int block = std::clamp((lines * (lines + top_)) / line_count_, 1, lines);
    if (top_ > 1) block = std::max(block, std::min(2, lines));
    if (top_ + lines - 1 < line_count_) block = std::min(block, std::max(lines - 1, 1));
    for (int r = 1; r <= lines; ++r) {
      if (r == block) {
        context_.screen.WinWrite("\xDB", 0x0F, 1, r, indicator_);
      } else {
        context_.screen.WinWrite("\xB0", context_.fields.attributes.iv, 1, r, indicator_);
      }
    }
  }

  // The top line follows the cursor, one line at a time.
  void KeepVisible() {
    const int line = Line();
    const int before = top_;
    if (line < top_) top_ = line;
    if (line > top_ + visible_ - 1) top_ = line - visible_ + 1;
    top_ = std::clamp(top_, 1, std::max(1, line_count_ - visible_ + 1));
    if (top_ != before) RedrawAll();
  }

  // Opens a blank line below line: the lines after it move down one and
  // the buffer's last line goes. Refused (false) when that line is not
  // blank, so nothing typed is ever lost.
  bool OpenLineBelow(int line) {
    if (line >= line_count_ || !LineBlank(line_count_)) return false;
    for (int l = line_count_; l > line + 1; --l) SetLine(l, LineText(l - 1));
    SetLine(line + 1, "");
    return true;
  }

  // Removes a line: the lines after it move up one, a blank line comes in
  // at the buffer's end.
  void RemoveLine(int line) {
    for (int l = line; l < line_count_; ++l) SetLine(l, LineText(l + 1));
    SetLine(line_count_, "");
  }

  void EditingKey(const EditKey& k) {
    const int line = Line();
    const int column = Column();
    if (!k.extended) {
      switch (k.code) {
        case key::kEnter:
          Enter();
          break;
        case key::kBackspace:
          Backspace();
          break;
        case key::kTab:
          position_ = std::min(position_ + context_.editor().tab_step, capacity_);
          break;
        default:
          break;
      }
      return;
    }
    const int page = std::max(visible_ - 1, 1);
    switch (k.code) {
      case key::kLeft:
        if (position_ > 1) --position_;
        break;
      case key::kRight:
        if (position_ < capacity_) ++position_;
        break;
      case key::kUp:
        if (line > 1) position_ -= width_;
        break;
      case key::kDown:
        if (line < line_count_) position_ += width_;
        break;
      case key::kPgUp: {
        const int by = std::min(page, line - 1);
        position_ -= by * width_;
        SetTop(top_ - by);
        break;
      }
      case key::kPgDn: {
        const int by = std::min(page, line_count_ - line);
        position_ += by * width_;
        SetTop(top_ + by);
        break;
      }
      case key::kHome:
        position_ = LineStart(line);
        break;
      case key::kEnd: {
        const int after = std::min(TextLength(line) + 1, width_);
        position_ = LineStart(line) + (column == after ? width_ : after) - 1;
        break;
      }
      case key::kCtrlHome:
        position_ = 1;
        SetTop(1);
        break;
      case key::kCtrlEnd:
        position_ = LineStart(line_count_);
        SetTop(line_count_ - visible_ + 1);
        break;
      case key::kShiftTab:
        position_ = std::max(position_ - context_.editor().tab_step, 1);
        break;
      case key::kF5:
        for (int p = position_; p < LineStart(line) + width_; ++p) Set(p, ' ');
        DrawLine(line);
        break;
      case key::kDel:
        Delete();
        break;
      case key::kCtrlLeft:
        WordLeft();
        break;
      case key::kCtrlRight:
        WordRight();
        break;
      case key::kIns:
        cursor_.ToggleInsert();
        break;
      default:
        break;
    }
  }

  void SetTop(int top) {
    const int clamped = std::clamp(top, 1, std::max(1, line_count_ - visible_ + 1));
    if (clamped == top_) return;
    top_ = clamped;
    RedrawAll();
  }

  void Enter() {
    const int line = Line();
    if (line >= line_count_) return;
    if (context_.insert()) {
      if (!OpenLineBelow(line)) {
        Refuse(context_);
        return;
      }
      const int column = Column();
      const std::string text = LineText(line);
      SetLine(line + 1, std::string_view(text).substr(static_cast<size_t>(column - 1)));
      SetLine(line, std::string_view(text).substr(0, static_cast<size_t>(column - 1)));
      RedrawAll();
    }
    position_ = LineStart(line + 1);
  }

  void Backspace() {
    if (position_ == 1) return;
    const int line = Line();
    const int column = Column();
    if (column > 1) {
      const int start = LineStart(line);
      for (int p = position_ - 1; p < start + width_ - 1; ++p) Set(p, At(p + 1));
      Set(start + width_ - 1, ' ');
      --position_;
      RedrawAll();
      return;
    }
    // At column 1: whole words of this line join the previous line.
    const int previous_length = TextLength(line - 1);
    const int room = width_ - previous_length;
    const std::string text = LineText(line);
    const int taken = WholeWords(text, room);
    if (taken == 0) {
      position_ = LineStart(line - 1) + width_ - 1;
      RedrawAll();
      return;
    }
    const std::string previous = LineText(line - 1);
    SetLine(line - 1, previous.substr(0, static_cast<size_t>(previous_length)) +
                          text.substr(0, static_cast<size_t>(taken)));
    SetLine(line, std::string_view(text).substr(static_cast<size_t>(taken)));
    if (LineBlank(line)) RemoveLine(line);
    position_ = LineStart(line - 1) + std::min(previous_length, width_ - 1);
    RedrawAll();
  }

  void Delete() {
    const int line = Line();
    const int start = LineStart(line);
    const int end = start + width_ - 1;
    for (int p = position_; p < end; ++p) Set(p, At(p + 1));
    Set(end, ' ');
    bool rest_blank = true;
    for (int p = position_; p <= end; ++p) rest_blank = rest_blank && At(p) == ' ';
    if (rest_blank && line < line_count_) {
      const std::string next = LineText(line + 1);
      const int taken = WholeWords(next, end - position_ + 1);
      if (taken > 0) {
        for (int i = 0; i < taken; ++i) Set(position_ + i, static_cast<uint8_t>(next[static_cast<size_t>(i)]));
        SetLine(line + 1, std::string_view(next).substr(static_cast<size_t>(taken)));
        if (LineBlank(line + 1)) RemoveLine(line + 1);
      }
    }
    RedrawAll();
  }

  void WordRight() {
    int p = position_;
    while (p <= capacity_ && IsWordCharacter(At(p))) ++p;
    while (p <= capacity_ && !IsWordCharacter(At(p))) ++p;
    if (p <= capacity_) position_ = p;
  }

  void WordLeft() {
    int p = position_ - 1;
    while (p >= 1 && !IsWordCharacter(At(p))) --p;
    if (p < 1) {
      position_ = 1;
      return;
    }
    while (p > 1 && IsWordCharacter(At(p - 1))) --p;
    position_ = p;
  }

  // Moves the characters from p to last right by one; the one at last goes
  // (callers make sure it is blank).
  void ShiftRight(int p, int last) {
    for (int q = last; q > p; --q) Set(q, At(q - 1));
  }

  void TypeCharacter(uint8_t c) {
    const int line = Line();
    const int column = Column();
    const bool insert = context_.insert();
    const bool at_buffer_end = position_ == capacity_;
    if (column < width_ || at_buffer_end || c == ' ') {
      const int line_end = LineStart(line) + width_ - 1;
      if (insert && At(line_end) != ' ' && line < line_count_) {
        // The line is full: its tail from the cursor goes to a new line.
        if (!OpenLineBelow(line)) {
          Refuse(context_);
          return;
        }
        const std::string text = LineText(line);
        SetLine(line + 1, std::string_view(text).substr(static_cast<size_t>(column - 1)));
        SetLine(line, std::string_view(text).substr(0, static_cast<size_t>(column - 1)));
        Set(position_, c);
        RedrawAll();
      } else if (insert) {
        if (At(line_end) != ' ' && line == line_count_) {
          // The buffer's last character would be pushed out.
          Refuse(context_);
          return;
        }
        for (int p = line_end; p > position_; --p) Set(p, At(p - 1));
        Set(position_, c);
        DrawLine(line);
      } else {
        Set(position_, c);
        DrawLine(line);
      }
      if (position_ < capacity_) ++position_;
      return;
    }
    // A non-space in the last column: the word wraps onto a new line.
    if (!OpenLineBelow(line)) {
      Refuse(context_);
      return;
    }
    const int start = LineStart(line);
    int separator = 0;
    for (int col = width_ - 1; col >= 1; --col) {
      const uint8_t s = At(start + col - 1);
      if (s == ' ' || s == '-') {
        separator = col;
        break;
      }
    }
    if (separator != 0) {
      // With insert on, the character under the cursor moves on behind the
      // new one instead of being replaced.
      const bool keep = insert && At(position_) != ' ';
      const std::string text = LineText(line);
      std::string moved = text.substr(static_cast<size_t>(separator),
                                      static_cast<size_t>(width_ - 1 - separator));
      moved.push_back(static_cast<char>(c));
      const int after = static_cast<int>(moved.size());
      if (keep) moved.push_back(text.back());
      SetLine(line + 1, moved);
      SetLine(line, text.substr(0, static_cast<size_t>(separator)));
      position_ = LineStart(line + 1) + after;
      RedrawAll();
      return;
    }
    if (insert) {
      // No separator: the character under the cursor moves on into the new
      // blank line, which takes up the push, so no other line moves.
      ShiftRight(position_, LineStart(line + 1) + width_ - 1);
    }
    Set(position_, c);
    RedrawAll();
    if (position_ < capacity_) ++position_;
  }

  const FieldContext& context_;
  std::string& buffer_;
  int column_;
  int row_;
  int width_;
  screen::Window* window_;
  screen::Window* indicator_;
  EditCursor cursor_;
  int line_count_ = 0;
  int capacity_ = 0;
  int visible_ = 1;
  int screen_column_ = 1;
  int screen_row_ = 1;
  int position_ = 1;
  int top_ = 1;
};

}  // namespace

void EditField(const FieldContext& context, int column, int row, std::string* value, char type,
               std::string_view picture, int visible_width, uint8_t colour,
               screen::Window* window) {
  FieldState& fields = context.fields;
  EditorState& editor = context.editor();
  const std::string before = *value;
  const std::string expanded = ExpandPicture(picture);
  const int width = static_cast<int>(expanded.size());
  const int visible = visible_width > 0 && visible_width < width ? visible_width : 0;
  ShowField(fields, context.screen, column, row, *value, type, picture, visible > 0 ? 1 : 0,
            visible, fields.attributes.ev, window);
  fields.blank_display = false;
  uint8_t last_key = 0;
  std::string text;
  int decimals = 0;
  {
    LineEditor line(context, column, row, *value, type, picture, visible_width, window);
    last_key = line.Run();
    text = line.text();
    decimals = line.decimals();
  }
  if (type == 'N') {
    if (last_key == key::kEsc) text = "0";
    const char decimal = fields.dates.decimal_separator();
    *value = screen::RealToStr(screen::StrToReal(text, decimal), width, decimals, decimal);
  } else {
    std::string stored;
    for (size_t i = 0; i < expanded.size() && i < text.size(); ++i) {
      if (IsTemplateCharacter(expanded[i])) stored.push_back(text[i]);
    }
    *value = stored;
  }
  fields.blank_display = true;
  ShowField(fields, context.screen, column, row, *value, type, picture, visible > 0 ? 1 : 0,
            visible, colour, window);
  editor.last_key = last_key;
  if (last_key == key::kEnter || last_key == key::kDown || last_key == 0) {
    ++editor.field_number;
  } else if (last_key == key::kUp && editor.field_number > 1) {
    --editor.field_number;
  }
  editor.going_back = last_key == key::kUp;
  editor.changed = *value != before;
}

void EditMemo(const FieldContext& context, std::string* buffer, int column, int row, int width,
              int lines, int capacity, screen::Window* window, screen::Window* indicator) {
  MemoEditor memo(context, buffer, column, row, width, lines, capacity, window, indicator);
  context.editor().last_key = memo.Run();
}

void ShowEditMenu(const FieldContext& context, screen::Window* help) {
  // The row of the field whose edit ended with F1, not the cursor the
  // editor put back when it ended.
  const int cursor_row = context.editor().cursor_row;
  const int rows = context.screen.rows();
  const int row = cursor_row > rows - 4 ? 2 : rows - 1;
  screen::Window* box = context.screen.WinCreate({.column = 2,
                                                  .row = row,
                                                  .width = 78,
                                                  .height = 1,
                                                  .fill_attribute = kEditMenuAttribute,
                                                  .border_attribute = kEditMenuAttribute,
                                                  .shadow_attribute = kBoxShadow,
                                                  .border = screen::kSingleFrame,
                                                  .title_position = 1,
                                                  .title = kEditMenuTitle});
  if (box != nullptr) {
    context.screen.WinWrite(screen::StrCentre(kEditMenuText, 78), kEditMenuAttribute, 1, 1, box);
    context.screen.WinSetOpen(box, true);
  }
  ContextHelp(context, help);
  context.screen.WinDispose(box);
}

}  // namespace zr::fields
