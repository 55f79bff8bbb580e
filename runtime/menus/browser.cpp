/*
 * Shows the records of one index as a scrolling, searchable list in a window and returns the
 * number of the record chosen. ListRecords corrects the caller's layout, then hands the call to a
 * BrowseSession, whose Run loop alternates drawing with reading a key. Search places the index on
 * a record and Fill builds the rows around it; MoveDown and MoveUp then replace one ring entry per
 * step instead of rebuilding the list. All of this depends on knowing which shown record the index
 * stands on, which direction_ tracks together with above_ and below_. Start must run first, and
 * the read and line hooks must be set after it.
 */
#include "runtime/menus/browser.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "runtime/fields/picture.h"
#include "runtime/screen/strings.h"

namespace zr::menus {

namespace key = screen::key;

namespace {

// Longer text comes back uncut, so callers that need an exact width must shorten it first.
std::string PadRight(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace

// Gives the largest number of list rows, without the header and status rows: a 25-row screen
// allows 21.
int ListLimit(int rows) { return rows >= 50 ? kRingEntries : rows - 4; }

// Forces a layout into a shape the session can work with. The order matters: size is settled
// first, because the last position checks use the corrected width and height. On an 80 by 25
// screen, height 24 becomes 23 and then 21; with row 10 the sum 31 passes 25, so the row falls
// back to 2. minimum_width must not exceed columns - 2, or std::clamp has no valid range.
void CorrectBrowseLayout(BrowseLayout* layout, int columns, int rows, int minimum_width) {
  int column = layout->column;
  int row = layout->row;
  int width = layout->width;
  int height = layout->height;
  // An odd height gives the list a true middle row, with equally many rows above and below it.
  if (height % 2 == 0) --height;
  height = std::max(height, 5);
  if (height > rows - 4) height = 21;
  width = std::clamp(width, minimum_width, columns - 2);
  column = std::clamp(column, 2, columns - 4);
  row = std::clamp(row, 2, rows - 4);
  if (column + width > columns) column = 2;
  if (row + height > rows) row = 2;
  layout->column = static_cast<uint8_t>(column);
  layout->row = static_cast<uint8_t>(row);
  layout->width = static_cast<uint8_t>(width);
  layout->height = static_cast<uint8_t>(height);
}

// Keeps the header's column separators and blanks the rest, so that rows without a record still
// continue the column rules.
std::string BlankLine(std::string_view header) {
  std::string blank(header);
  for (char& c : blank) {
    if (static_cast<uint8_t>(c) != kColumnSeparator) c = ' ';
  }
  return blank;
}

// Joins the visible fields into one list line. Fields of type 'M' and those above the operator's
// level are left out together with their separator, so later columns move left.
std::string FieldsLine(const fields::FieldState& fields, std::span<const LineField> layout,
                       uint8_t operator_level) {
  std::string line;
  for (const LineField& field : layout) {
    if (line.size() >= static_cast<size_t>(kLineLimit)) break;
    if (field.type == 'M' || field.security_level > operator_level) continue;
    line += " \xB3 ";
    line += fields::FormatValue(fields, field.value, field.type, 1, 0, field.picture);
  }
  // The check in the loop runs before a field is added, so the last field can still push the line
  // past the limit.
  if (line.size() > static_cast<size_t>(kLineLimit)) line.resize(kLineLimit);
  return line;
}

// The state of one ListRecords call: the window, its place and size, the
// ring's top, the counts around the middle row, the index position relative
// to the list, the horizontal scroll and the typed text.
class BrowseSession {
 public:
  BrowseSession(RecordBrowser& unit, int file, int key_number, store::IndexFile& index,
                BrowseLayout* layout, std::string search_text)
      : unit_(unit),
        screen_(unit.screen_),
        file_(file),
        key_number_(key_number),
        index_(index),
        layout_(layout),
        search_text_(std::move(search_text)) {}

  int32_t Run();

 private:
  // Tells where the index stands relative to the rows: kAfter on the last record shown, kBefore on
  // the first, kNone when there is no current record or Search has just placed the index for Fill.
  enum class Direction { kAfter, kBefore, kNone };
  using RingEntry = RecordBrowser::RingEntry;

  // Ring entry (from 1) shown on list row `row` (from 1).
  int EntryOnRow(int row) const { return (top_ - 1 + row - 1) % height_ + 1; }
  RingEntry& Entry(int i) { return unit_.ring_[static_cast<size_t>(i - 1)]; }
  // The sign is dropped because PutCurrent stores a negative number when the read hook returns
  // true. A blank middle row gives 0.
  int32_t MiddleRecord() { return std::abs(Entry(EntryOnRow(middle_)).record); }

  // One step of the index; the current record follows on success.
  bool Next();
  bool Previous();
  // The line of the current record into ring entry i.
  void PutCurrent(int i);
  void PutBlank(int i);

  void Fill(int32_t target);
  void Search(bool keep_search_text);
  void MoveDown();
  void MoveUp();
  // Horizontal scroll; false when refused.
  bool ScrollLeft(int by);
  bool ScrollRight(bool by_ten);
  void Zoom();
  void Resize();
  void Move();
  // Moves the window and cuts its view to the list size.
  void ApplyGeometry();
  void WriteLayout() const;

  void Draw();
  void DrawRows(int ring_height);
  void DrawStatusRow();
  void DrawSearchStatus();
  std::string Slice(std::string_view line) const;
  screen::WindowHandle MakeStepWindow(std::string_view title);

  void Refuse() { unit_.keyboard_.Beep(kBrowseRefusalBeep); }

  RecordBrowser& unit_;
  screen::Screen& screen_;
  const int file_;
  const int key_number_;
  store::IndexFile& index_;
  // Owned by the caller. It keeps the size and place from before a zoom, which is how Zoom finds
  // its way back.
  BrowseLayout* layout_;
  std::string search_text_;

  screen::WindowHandle window_;  // the list, open while Run runs
  int column_ = 2;
  int row_ = 2;
  int width_ = kDefaultMinimumWidth;
  int height_ = 5;
  int limit_ = 21;
  // Always height_ / 2 + 1 once a fill starts; the highlighted record sits on this row and the
  // list moves past it.
  int middle_ = 3;
  // Records shown above and below the middle row, blanks not counted. Their sum is the number of
  // index steps between the first and the last record shown.
  int above_ = 0;
  int below_ = 0;
  // Ring entry that holds list row 1. Scrolling moves this number instead of copying lines.
  int top_ = 1;
  int first_column_ = 1;
  std::string typed_;
  Direction direction_ = Direction::kNone;
  // Steps still to be made for the last arrow or page key; a refused step sets it to 0 and so ends
  // the page early.
  int pending_ = 0;
  bool pending_down_ = true;
  std::string header_;
  std::string blank_;
  // Rows show the index key instead of the line hook's text, and horizontal scrolling is refused.
  bool brief_ = false;
  bool redraw_ = true;

  // The index position: on the record cur_record_ with key cur_key_ when
  // have_current_.
  bool have_current_ = false;
  int32_t cur_record_ = 0;
  store::Key cur_key_;
};

bool BrowseSession::Next() {
  int32_t number = 0;
  store::Key k;
  unit_.store_.NextKey(index_, &number, &k);
  if (!unit_.store_.success()) return false;
  cur_record_ = number;
  cur_key_ = k;
  have_current_ = true;
  return true;
}

bool BrowseSession::Previous() {
  int32_t number = 0;
  store::Key k;
  unit_.store_.PreviousKey(index_, &number, &k);
  if (!unit_.store_.success()) return false;
  cur_record_ = number;
  cur_key_ = k;
  have_current_ = true;
  return true;
}

void BrowseSession::PutCurrent(int i) {
  RingEntry& entry = Entry(i);
  entry.record = cur_record_;
  if (!brief_) {
    // The read comes first because the line hook is given no record number and has to work from
    // the record just read. A true result is kept as a negative number, which DrawRows shows as
    // blinking.
    if (unit_.read_hook_(file_, cur_record_)) entry.record = -cur_record_;
    entry.line = unit_.line_hook_('D', file_, key_number_);
    if (!entry.line.empty()) {
      if (entry.line.size() > static_cast<size_t>(kLineLimit)) entry.line.resize(kLineLimit);
      return;
    }
    // A record without a line: the keys serve for the rest of the call.
    brief_ = true;
  }
  entry.line = PadRight(cur_key_.view(), kBriefLineWidth);
}

void BrowseSession::PutBlank(int i) {
  RingEntry& entry = Entry(i);
  entry.record = 0;
  entry.line = blank_;
}

// Rebuilds the whole ring around one record. A nonzero target is the record to highlight, and the
// index is first walked back to it; with 0 the index must already stand on the record wanted.
void BrowseSession::Fill(int32_t target) {
  // Bring the index position back onto the highlighted record.
  if (target != 0 && have_current_ && direction_ != Direction::kNone) {
    // From the last record shown the target lies backwards, from the first it lies forwards.
    const bool back = direction_ == Direction::kAfter;
    while (cur_record_ != target) {
      if (!(back ? Previous() : Next())) {
        // The record is no longer in the index: start from the first.
        unit_.store_.ResetKeyPosition(index_);
        have_current_ = Next();
        break;
      }
    }
  }

  header_ = unit_.line_hook_('H', file_, key_number_);
  if (header_.size() > static_cast<size_t>(kLineLimit)) header_.resize(kLineLimit);
  blank_ = BlankLine(header_);
  // The rows are written in order from entry 1, so entry number and row number agree until the
  // next scroll.
  top_ = 1;
  redraw_ = true;

  if (!have_current_) {
    for (int r = 1; r <= height_; ++r) PutBlank(r);
    above_ = 0;
    below_ = 0;
    direction_ = Direction::kNone;
  } else {
    // Walks up from the middle to find the row of the first record. With height 5 and a single
    // record before the target, r stops at 2: row 1 stays blank and above_ becomes 3 - 2 = 1.
    int r = middle_;
    while (r > 1) {
      if (!Previous()) {
        Next();  // back onto the first record
        break;
      }
      --r;
    }
    for (int i = 1; i < r; ++i) PutBlank(i);
    above_ = middle_ - r;
    PutCurrent(r);
    while (r < height_) {
      if (!Next()) {
        Previous();  // back onto the last record shown
        break;
      }
      ++r;
      PutCurrent(r);
    }
    for (int i = r + 1; i <= height_; ++i) PutBlank(i);
    below_ = r - middle_;
    // The downward walk ended on the last record shown, so a following MoveDown can read on
    // directly.
    direction_ = Direction::kAfter;
  }

  // Tested only here because PutCurrent may have switched to keys during this very fill. The
  // header row and the list rows are cleared.
  if (brief_) {
    const std::string blank = fields::LiteralText(Slice(blank_));
    for (int r = 1; r <= height_ + 1; ++r) {
      screen_.WinWrite(blank, unit_.attributes_.av, 1, r, window_.get());
    }
  }
  DrawStatusRow();
}

// Looks up the typed text, or search_text_ when nothing is typed, and fills the list around the
// hit. If the lookup and the step back both fail, have_current_ is false and Fill shows blank
// rows.
void BrowseSession::Search(bool keep_search_text) {
  std::string text = typed_.empty() ? search_text_ : typed_;
  if (unit_.key_hook_) text = unit_.key_hook_(file_, key_number_, text);
  store::Key k(text);
  int32_t number = 0;
  unit_.store_.SearchKey(index_, &number, k);
  if (!unit_.store_.success()) {
    // Nothing at or after the key: the last key instead.
    unit_.store_.PreviousKey(index_, &number, &k);
  }
  have_current_ = unit_.store_.success();
  if (have_current_) {
    cur_record_ = number;
    cur_key_ = k;
    if (!keep_search_text) {
      // Remembers the part of the found key that matches the typed length: typing two letters and
      // landing on SMITH leaves SM. Run's first search passes true, since typed_ is then empty and
      // the start key would be cut to nothing.
      search_text_ = std::string(k.view().substr(0, std::min(typed_.size(), k.length())));
    }
  }
  // The index stands on the hit itself, so Fill must not walk it anywhere.
  direction_ = Direction::kNone;
  Fill(0);
}

// Moves the list one record forward under the fixed middle row. The entry of the top row is reused
// for the new bottom row, then top_ advances, which turns that entry into the last one.
void BrowseSession::MoveDown() {
  if (below_ == 0) {
    Refuse();
    pending_ = 0;
    return;
  }
  if (direction_ != Direction::kAfter) {
    // The index is on the first record shown; above_ + below_ steps bring it to the last. With 2
    // above and 2 below that is 4 steps.
    for (int i = 0; i < above_ + below_; ++i) Next();
    direction_ = Direction::kAfter;
  }
  const int i = top_;
  if (Next()) {
    PutCurrent(i);
  } else {
    // The index has run out, so a blank row enters at the bottom and one record fewer remains
    // below the middle. Stepping back keeps the index on the last record shown, as kAfter
    // promises.
    --below_;
    PutBlank(i);
    Previous();
  }
  top_ = top_ % height_ + 1;
  if (above_ < middle_ - 1) ++above_;
  redraw_ = true;
}

// Mirror of MoveDown: top_ steps back first, so the entry of the old bottom row becomes the new
// top row. With height_ 5 and top_ 1, (1 + 5 - 2) % 5 + 1 = 5.
void BrowseSession::MoveUp() {
  if (above_ == 0) {
    Refuse();
    pending_ = 0;
    return;
  }
  if (direction_ != Direction::kBefore) {
    for (int i = 0; i < above_ + below_; ++i) Previous();
    direction_ = Direction::kBefore;
  }
  top_ = (top_ + height_ - 2) % height_ + 1;
  const int i = top_;
  if (Previous()) {
    PutCurrent(i);
  } else {
    --above_;
    PutBlank(i);
    Next();
  }
  if (below_ < middle_ - 1) ++below_;
  redraw_ = true;
}

bool BrowseSession::ScrollLeft(int by) {
  if (brief_ || first_column_ == 1) return false;
  first_column_ = std::max(1, first_column_ - by);
  redraw_ = true;
  return true;
}

// Stops once column 254 of the line is at the right edge. With width 76, a jump of ten from column
// 170 would overshoot, since 246 is above 244, so it lands on 255 - 76 = 179; the next request is
// refused.
bool BrowseSession::ScrollRight(bool by_ten) {
  if (brief_ || first_column_ + width_ > 254) return false;
  if (!by_ten) {
    ++first_column_;
  } else if (first_column_ + width_ > 244) {
    first_column_ = 255 - width_;
  } else {
    first_column_ += 10;
  }
  redraw_ = true;
  return true;
}

void BrowseSession::ApplyGeometry() {
  screen_.WinMoveTo(column_, row_, window_.get());
  screen_.WinResizeView(0, 0, width_ - window_->view_width, height_ + 2 - window_->view_height,
                        window_.get());
}

void BrowseSession::WriteLayout() const {
  layout_->column = static_cast<uint8_t>(column_);
  layout_->row = static_cast<uint8_t>(row_);
  layout_->width = static_cast<uint8_t>(width_);
  layout_->height = static_cast<uint8_t>(height_);
}

// Switches between full size and the layout's size. WriteLayout is not called here, so the layout
// still holds the smaller shape. The window is closed meanwhile, and the target is taken before
// height_ changes the ring arithmetic.
void BrowseSession::Zoom() {
  screen_.WinSetOpen(window_.get(), false);
  const int32_t target = MiddleRecord();
  if (width_ == kWindowWidth && height_ == limit_) {
    column_ = layout_->column;
    row_ = layout_->row;
    width_ = layout_->width;
    height_ = layout_->height;
  } else {
    column_ = 2;
    row_ = 2;
    width_ = kWindowWidth;
    height_ = limit_;
  }
  ApplyGeometry();
  middle_ = height_ / 2 + 1;
  Fill(target);
  screen_.WinSetOpen(window_.get(), true);
}

screen::WindowHandle BrowseSession::MakeStepWindow(std::string_view title) {
  screen::WindowHandle small = screen_.WinMake({.column = column_ + 1,
                                                .row = row_ + 1,
                                                .width = 19,
                                                .height = 2,
                                                .fill_attribute = kStepWindowColour,
                                                .border_attribute = kStepWindowColour,
                                                .shadow_attribute = kBrowseShadow,
                                                .border = screen::kSingleFrame,
                                                .title_position = 1,
                                                .title = title});
  if (!small) return small;
  screen_.WinWrite(screen::StrCentre(kStepHelpFirst, 19), kStepWindowColour, 1, 1, small.get());
  screen_.WinWrite(screen::StrCentre(kStepHelpSecond, 19), kStepWindowColour, 1, 2, small.get());
  screen_.WinSetOpen(small.get(), true);
  return small;
}

// Lets the arrow keys change the size until a plain key or another extended key arrives. The ring
// is not refilled during the loop, so DrawRows gets the height it was filled for; Fill rebuilds it
// once at the end.
void BrowseSession::Resize() {
  screen::WindowHandle small = MakeStepWindow(kResizeTitle);
  if (!small) {
    Refuse();
    return;
  }
  const int32_t target = MiddleRecord();
  const int ring_height = height_;
  for (;;) {
    const uint8_t k = unit_.keyboard_.KbdRead();
    if (unit_.keyboard_.extended() == 0) break;
    if (k == key::kRight) {
      if (column_ + width_ < 79) ++width_;
    } else if (k == key::kLeft) {
      if (width_ > unit_.minimum_width_) --width_;
    } else if (k == key::kDown) {
      if (row_ + height_ < limit_) height_ += 2;
    } else if (k == key::kUp) {
      // Steps of two keep the height odd; the last allowed step goes from 7 to 5.
      if (height_ > 6) height_ -= 2;
    } else {
      break;
    }
    ApplyGeometry();
    DrawRows(ring_height);
    DrawStatusRow();
  }
  small.reset();
  if (height_ != ring_height) middle_ = height_ / 2 + 1;
  Fill(target);
  WriteLayout();
}

void BrowseSession::Move() {
  screen::WindowHandle small = MakeStepWindow(kMoveTitle);
  if (!small) {
    Refuse();
    return;
  }
  for (;;) {
    const uint8_t k = unit_.keyboard_.KbdRead();
    if (unit_.keyboard_.extended() == 0) break;
    screen::StepDirection step;
    if (k == key::kRight) {
      // At an edge the key is ignored and the loop reads on; leaving the switch of cases would
      // step the windows without a change of position.
      if (column_ + width_ >= 80) continue;
      ++column_;
      step = screen::StepDirection::kRight;
    } else if (k == key::kLeft) {
      if (column_ <= 2) continue;
      --column_;
      step = screen::StepDirection::kLeft;
    } else if (k == key::kDown) {
      if (row_ + height_ >= limit_ + 2) continue;
      ++row_;
      step = screen::StepDirection::kDown;
    } else if (k == key::kUp) {
      if (row_ <= 2) continue;
      --row_;
      step = screen::StepDirection::kUp;
    } else {
      break;
    }
    // Both windows step together, so the help stays at its place inside the list. The contents do
    // not change and need no redraw.
    screen_.WinStep(step, window_.get());
    screen_.WinStep(step, small.get());
  }
  small.reset();
  WriteLayout();
}

// Cuts out the visible columns. A line that ends before first_column_ gives blanks, since substr
// would throw for a start past the end. The padding overwrites what the row showed before.
std::string BrowseSession::Slice(std::string_view line) const {
  const size_t from = static_cast<size_t>(first_column_ - 1);
  const std::string_view part =
      from < line.size() ? line.substr(from, static_cast<size_t>(width_)) : std::string_view();
  return PadRight(part, static_cast<size_t>(width_));
}

// ring_height is the height the ring was filled for, which differs from height_ only while Resize
// is running. Wrapping and highlight follow ring_height, so the same record stays marked; rows
// beyond it are drawn blank.
void BrowseSession::DrawRows(int ring_height) {
  const screen::DisplayAttributes& a = unit_.attributes_;
  screen_.WinWrite(fields::LiteralText(Slice(header_)), a.iv, 1, 1, window_.get());
  const int ring_middle = ring_height / 2 + 1;
  for (int r = 1; r <= height_; ++r) {
    if (r > ring_height) {
      screen_.WinWrite(fields::LiteralText(Slice(blank_)), a.av, 1, r + 1, window_.get());
      continue;
    }
    const RingEntry& entry = Entry((top_ - 1 + r - 1) % ring_height + 1);
    uint8_t attribute = r == ring_middle ? a.ev : a.av;
    if (entry.record < 0) attribute |= kBlinkBit;
    screen_.WinWrite(fields::LiteralText(Slice(entry.line)), attribute, 1, r + 1, window_.get());
  }
}

void BrowseSession::DrawStatusRow() {
  const std::string text(kBrowseStatusText.substr(0, static_cast<size_t>(width_)));
  screen_.WinWrite(fields::LiteralText(screen::StrCentre(text, width_)), unit_.attributes_.ev, 1,
                   height_ + 2, window_.get());
}

// Puts the typed text on the row just below the view, followed by a frame character with the count
// n, so that shortened text leaves no old letters. In a view 40 wide with 5 letters typed, n is
// 33.
void BrowseSession::DrawSearchStatus() {
  const int n = window_->view_width - static_cast<int>(typed_.size()) - 2;
  std::string text = fields::LiteralText(typed_);
  if (n > 0) {
    text += '\xFF';
    text += '\x01';
    text += static_cast<char>(n);
    text += static_cast<char>(window_->border[4]);
  }
  screen_.WinWrite(text, 0, window_->view_column + 1, window_->view_row + window_->view_height,
                   nullptr);
}

void BrowseSession::Draw() {
  if (redraw_) {
    DrawRows(height_);
    DrawStatusRow();
    redraw_ = false;
  }
  DrawSearchStatus();
}

// Returns the chosen record number, 0 for Esc or for a choice on a blank middle row, and -1 when
// the window cannot be made.
int32_t BrowseSession::Run() {
  const int rows = screen_.rows();
  limit_ = ListLimit(rows);
  column_ = layout_->column;
  row_ = layout_->row;
  width_ = layout_->width;
  height_ = layout_->height;
  middle_ = height_ / 2 + 1;

  // Made at the full size and then cut to the layout by WinResizeView, which leaves room for Zoom
  // and Resize to enlarge the view later.
  window_ = screen_.WinMake({.column = column_,
                             .row = row_,
                             .width = kWindowWidth,
                             .height = limit_ + 2,
                             .fill_attribute = kBrowseFill,
                             .border_attribute = kBrowseBorder,
                             .shadow_attribute = kBrowseShadow,
                             .border = screen::kSingleFrame,
                             .title_position = 1,
                             .title = kBrowseTitle});
  if (!window_) return -1;
  screen_.WinResizeView(0, 0, width_ - kWindowWidth, height_ - limit_, window_.get());
  screen_.WinSetOpen(window_.get(), true);

  Search(true);
  screen_.clock().SleepMs(100);
  // Drops keys pressed before the list was up, so they neither search nor choose a record.
  unit_.keyboard_.KbdFlush();

  int32_t result = -1;
  for (;;) {
    Draw();
    // One step per pass, with a Draw in between, makes a page of ten visibly scroll. No key is
    // read until the steps are done or refused.
    if (pending_ > 0) {
      --pending_;
      if (pending_down_) {
        MoveDown();
      } else {
        MoveUp();
      }
      continue;
    }
    const uint8_t k = unit_.keyboard_.KbdRead();
    const bool extended = unit_.keyboard_.extended() != 0;
    // Moving or choosing ends the typed search; the next letter starts a new one.
    if (extended || k == key::kEnter) typed_.clear();

    if (extended) {
      switch (k) {
        case key::kF10:
          result = MiddleRecord();
          break;
        case key::kUp:
        case key::kDown:
          pending_ = 1;
          pending_down_ = k == key::kDown;
          break;
        case key::kPgUp:
        case key::kPgDn:
          pending_ = 10;
          pending_down_ = k == key::kPgDn;
          break;
        case key::kLeft:
          if (!ScrollLeft(1)) Refuse();
          break;
        case key::kRight:
          if (!ScrollRight(false)) Refuse();
          break;
        case key::kCtrlRight:
          if (!ScrollRight(true)) Refuse();
          break;
        case key::kShiftTab:
        case key::kCtrlLeft:
          if (!ScrollLeft(10)) Refuse();
          break;
        case key::kAltB:
          brief_ = !brief_;
          first_column_ = 1;
          // The argument is read from the old ring before Fill overwrites it. If the line hook has
          // no text, PutCurrent turns brief_ on again.
          Fill(MiddleRecord());
          break;
        case key::kAltZ:
          Zoom();
          break;
        case key::kAltR:
          Resize();
          break;
        case key::kAltM:
          Move();
          break;
        default:
          break;
      }
    } else if (k == key::kEnter) {
      result = MiddleRecord();
    } else if (k == key::kEsc) {
      result = 0;
    } else if (k == key::kTab) {
      if (!ScrollRight(true)) Refuse();
    } else if (k == key::kBackspace) {
      if (!typed_.empty()) typed_.pop_back();
      Search(false);
    } else {
      if (typed_.size() < static_cast<size_t>(kTypedLimit)) typed_ += static_cast<char>(k);
      Search(false);
    }
    if (result >= 0) break;
  }
  window_.reset();
  return result;
}

RecordBrowser::RecordBrowser(screen::Screen& screen, screen::Keyboard& keyboard,
                             store::Store& store, const screen::DisplayAttributes& attributes)
    : screen_(screen), keyboard_(keyboard), store_(store), attributes_(attributes) {}

// Clears the hooks, so they have to be set after this call; ListRecords returns -1 as long as the
// read or line hook is missing. The key hook is optional.
void RecordBrowser::Start() {
  ring_.assign(kRingEntries, RingEntry{});
  for (RingEntry& entry : ring_) entry.line.reserve(kLineLimit);
  key_hook_ = nullptr;
  read_hook_ = nullptr;
  line_hook_ = nullptr;
  minimum_width_ = kDefaultMinimumWidth;
}

int32_t RecordBrowser::ListRecords(int file, int key_number, std::string_view start_key,
                                   store::IndexFile& index, BrowseLayout* layout) {
  const std::string search_text =
      screen::StrTrimRight(start_key.substr(0, std::min<size_t>(start_key.size(), kTypedLimit)));
  // The layout is corrected in the caller's memory, even when the check below then returns -1.
  CorrectBrowseLayout(layout, screen_.columns(), screen_.rows(), minimum_width_);
  if (!read_hook_ || !line_hook_ || ring_.size() != static_cast<size_t>(kRingEntries)) return -1;
  BrowseSession session(*this, file, key_number, index, layout, search_text);
  return session.Run();
}

}  // namespace zr::menus
