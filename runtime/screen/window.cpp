/*
 * Keeps a stack of windows, the last in windows_ being the top one, and shows it on the console.
 * Each window has its own cell buffer; the background image holds the background and the open
 * windows below the top, in unmapped attributes, while the top window is drawn straight onto the
 * screen. Closing or moving the top window can therefore copy what lay beneath it back from the
 * image. Changes go into the buffer or position first and are then shown, usually through WinShow.
 * Whatever changes which window is on top, or alters a lower one, has to bring the image up to
 * date before cells are restored from it.
 */
#include "runtime/screen/window.h"

#include <algorithm>

#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_file.h"

namespace zr::screen {

// The frame lies one cell outside the view on each side. A view at (5, 3) of 10 x 4 cells gives
// left 4, top 2, right 15, bottom 7 with a frame, and 5, 3, 14, 6 without.
Area FrameArea(const Window& w) {
  if (w.has_frame()) {
    return {w.view_column - 1, w.view_row - 1, w.view_column + w.view_width,
            w.view_row + w.view_height};
  }
  return {w.view_column, w.view_row, w.view_column + w.view_width - 1,
          w.view_row + w.view_height - 1};
}

// The shadow adds one column on the right and one row below, so overlap tests on this area also
// notice windows that touch just the shadow.
Area OuterArea(const Window& w) {
  Area a = FrameArea(w);
  if (w.has_shadow()) {
    ++a.right;
    ++a.bottom;
  }
  return a;
}

// The position divided by 3 gives the line (0 top, 1 bottom, 2 left, 3 right) and the remainder
// the alignment. line_length includes both corners, which the title must leave free, and start
// counts from 1. For a line of 12 and a title of 5 the starts are 2, (12 - 5 + 2) / 2 = 4 and 12 -
// 5 = 7, the last ending at cell 11. place is written only when the result is true.
bool PlaceTitle(int title_position, int line_length, int title_length,
                TitlePlace* place) {
  if (title_position < 0 || title_position > 11 || line_length <= 2 ||
      title_length <= 0) {
    return false;
  }
  const int t = std::min(title_length, line_length - 2);
  place->line = title_position / 3;
  place->length = t;
  switch (title_position % 3) {
    case 0:
      place->start = 2;
      break;
    case 1:
      place->start = (line_length - t + 2) / 2;
      break;
    default:
      place->start = line_length - t;
      break;
  }
  return true;
}

// Video keeps a reference to the console, so the console must outlive the Screen.
Screen::Screen(platform::Console& console, platform::Clock& clock,
               ScreenEnvironment environment)
    : console_(console),
      clock_(clock),
      environment_(std::move(environment)),
      video_(console),
      reader_(std::make_unique<Reader>()) {}

Screen::~Screen() = default;

void Screen::ScrInit(platform::ExitSteps* exit_steps) {
  reader_->SetBuffered(false);
  video_.Init(environment_.args);
  // Frees the windows of an earlier start. hint_ points into the stack and must be cleared with
  // it. next_serial_ is not reset, so references from before cannot match a new window.
  windows_.clear();
  hint_ = nullptr;
  if (exit_steps != nullptr) {
    // The step captures this, so the Screen must still exist when the step runs.
    exit_steps->Install("screen", [this] { ScrRestore(); });
  }
}

void Screen::ScrRestore() { video_.Restore(); }

void Screen::ScrToggleLines() {
  int column = 1;
  int row = 1;
  // Saved because ScrRedraw ends by setting the cursor from the top window. The row is cut to the
  // new line count: row 40 of 50 becomes row 25 of 25.
  console_.GetCursor(&column, &row);
  const platform::CursorShape shape = console_.GetCursorShape();
  const bool snow = video_.state().snow;
  video_.ToggleRows();
  video_.state().snow = snow;
  ScrRedraw();
  console_.SetCursorShape(shape);
  console_.SetCursor(column, std::min(row, rows()));
}

// Rebuilds the image from the bottom window up, so higher windows cover lower ones. The top window
// is left out even when it is closed. The test i + 1 < size() also holds for an empty stack, where
// size() - 1 would wrap around.
void Screen::ComposeBackground() {
  video_.FillBackground(state().background_character,
                        state().background_attribute);
  for (size_t i = 0; i + 1 < windows_.size(); ++i) {
    if (windows_[i]->open) Draw(*windows_[i], false);
  }
}

void Screen::ScrRedraw() {
  ComposeBackground();
  // Rows of the image are kColumns wide whatever the screen shows, so the skip passes over the
  // cells beyond columns().
  ScrCopyRect(1, 1, columns(), rows(), kColumns - columns(), video_.screen(),
              video_.background_cells(), video_.map());
  if (Window* top = top_window()) WinShow(top);
}

// Changes just the image: the screen stays as it is, and the next ComposeBackground fills the
// image from the state's character and attribute again.
void Screen::ScrClearBackground() { video_.FillBackground(' ', 0x0F); }

// Compares pointers without following them, so it can be asked about a window that has been freed.
// Gives -1 for one that is not in the stack.
int Screen::IndexOf(const Window* window) const {
  for (size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].get() == window) return static_cast<int>(i);
  }
  return -1;
}

bool Screen::IsTop(const Window* window) const {
  // Without the null test, a null window would count as the top one of an empty stack.
  return window != nullptr && window == top_window();
}

void Screen::Draw(Window& w, bool onto_screen) {
  const Surface surface = onto_screen ? video_.screen() : video_.background();
  // The image keeps unmapped attributes because the map is applied when its cells are copied to
  // the screen. Mapping at both places would change colours: 11h would become 08h and then 0Fh.
  const AttributeMap& map = onto_screen ? video_.map() : IdentityMap();
  const int c0 = std::max(w.view_column, 1);
  const int c1 = std::min(w.view_column + w.view_width - 1, columns());
  const int r0 = std::max(w.view_row, 1);
  const int r1 = std::min(w.view_row + w.view_height - 1, rows());
  if (c0 <= c1 && r0 <= r1) {
    // first is the buffer index of the first visible cell; it relies on the view lying inside the
    // window. For a window 10 wide at column -2, c0 is 1, so 3 cells are passed over. The 7 cells
    // in columns 1 to 7 are shown, and the skip of 10 - 7 = 3 leads to the same column of the next
    // buffer row.
    const size_t first =
        static_cast<size_t>(r0 - w.row) * w.width + (c0 - w.column);
    const int shown = c1 - c0 + 1;
    ScrCopyRect(c0, r0, shown, r1 - r0 + 1, w.width - shown, surface,
                std::span<const uint16_t>(w.buffer).subspan(first), map);
  }
  if (w.has_frame()) DrawFrame(w, surface, map);
  if (w.has_shadow()) PaintShadow(w, surface, map);
  if (onto_screen) SetCursorFrom(w);
}

void Screen::DrawFrame(const Window& w, Surface surface,
                       const AttributeMap& map) {
  // The border characters run clockwise from the top edge: 0 top, 1 top right, 2 right, 3 bottom
  // right, 4 bottom, 5 bottom left, 6 left, 7 top left. Each corner appears in two of the lines,
  // with the same character.
  const auto& b = w.border;
  const int width = w.view_width + 2;
  const int height = w.view_height + 2;
  std::string lines[4];
  lines[0] = std::string(1, b[7]) + std::string(width - 2, b[0]) +
             std::string(1, b[1]);
  lines[1] = std::string(1, b[5]) + std::string(width - 2, b[4]) +
             std::string(1, b[3]);
  lines[2] = std::string(1, b[7]) + std::string(height - 2, b[6]) +
             std::string(1, b[5]);
  lines[3] = std::string(1, b[1]) + std::string(height - 2, b[2]) +
             std::string(1, b[3]);
  TitlePlace place;
  if (!w.title.empty()) {
    // Positions 0 to 5 are on the top and bottom lines and the others on the sides, where the
    // title runs downwards.
    const int line_length = w.title_position < 6 ? width : height;
    if (PlaceTitle(w.title_position, line_length,
                   static_cast<int>(w.title.size()), &place)) {
      lines[place.line].replace(place.start - 1, place.length, w.title, 0,
                                place.length);
    }
  }
  const Area f = FrameArea(w);
  const uint8_t attribute = map[w.border_attribute];
  // Clips cell by cell, since a frame may hang over any edge of the screen. Without the column
  // test a cell past column 80 would land on the next row.
  const auto put = [&](int column, int row, char ch) {
    if (column < 1 || column > columns() || row < 1 || row > rows()) return;
    StoreCell(&surface.cells[(row - 1) * surface.row_width + (column - 1)],
          static_cast<uint8_t>(ch), attribute);
  };
  for (int i = 0; i < width; ++i) {
    put(f.left + i, f.top, lines[0][i]);
    put(f.left + i, f.bottom, lines[1][i]);
  }
  for (int i = 0; i < height; ++i) {
    put(f.left, f.top + i, lines[2][i]);
    put(f.right, f.top + i, lines[3][i]);
  }
}

// Stores character 0, so the text beneath stays readable and just its attribute changes. For a
// frame of 4, 2, 15, 7 this covers column 16 in rows 3 to 8 and row 8 in columns 5 to 15; the
// first loop takes the shared corner.
void Screen::PaintShadow(const Window& w, Surface surface,
                         const AttributeMap& map) {
  const Area f = FrameArea(w);
  const uint8_t attribute = map[w.shadow_attribute];
  const auto paint = [&](int column, int row) {
    if (column < 1 || column > columns() || row < 1 || row > rows()) return;
    StoreCell(&surface.cells[(row - 1) * surface.row_width + (column - 1)], 0,
          attribute);
  };
  for (int r = f.top + 1; r <= f.bottom + 1; ++r) paint(f.right + 1, r);
  for (int c = f.left + 1; c <= f.right; ++c) paint(c, f.bottom + 1);
}

// Works from the window's current position and must run before that changes. The two restored
// strips share the corner cell, and copying it twice does no harm.
void Screen::RemoveShadow(const Window& w) {
  const Area f = FrameArea(w);
  if (restore_on_close_) {
    RestoreCells({f.right + 1, f.top + 1, f.right + 1, f.bottom + 1});
    RestoreCells({f.left + 1, f.bottom + 1, f.right + 1, f.bottom + 1});
    return;
  }
  // Without restoring, the shadow's cells keep their characters and get
  // attribute 15.
  const Surface screen = video_.screen();
  const uint8_t attribute = video_.map()[0x0F];
  const auto unpaint = [&](int column, int row) {
    if (column < 1 || column > columns() || row < 1 || row > rows()) return;
    StoreCell(&screen.cells[(row - 1) * kColumns + (column - 1)], 0, attribute);
  };
  for (int r = f.top + 1; r <= f.bottom + 1; ++r) unpaint(f.right + 1, r);
  for (int c = f.left + 1; c <= f.right; ++c) unpaint(c, f.bottom + 1);
}

// Puts back what the image holds, or blanks when restore_on_close_ is off. The image must be up to
// date for the area before this is called.
void Screen::RestoreCells(const Area& area) {
  const int c0 = std::max(area.left, 1);
  const int c1 = std::min(area.right, columns());
  const int r0 = std::max(area.top, 1);
  const int r1 = std::min(area.bottom, rows());
  if (c0 > c1 || r0 > r1) return;
  const Surface screen = video_.screen();
  for (int r = r0; r <= r1; ++r) {
    if (restore_on_close_) {
      ScrCopyRun(c0, r, c1 - c0 + 1, Direction::kAcross, screen,
                 video_.background_cells(), video_.map());
    } else {
      for (int c = c0; c <= c1; ++c) {
        StoreCell(&screen.cells[(r - 1) * kColumns + (c - 1)], ' ',
              video_.map()[0x0F]);
      }
    }
  }
}

void Screen::RestoreArea(const Window& w) {
  if (w.has_shadow()) RemoveShadow(w);
  RestoreCells(FrameArea(w));
}

// The image does not contain the top window, so restoring cells from it can wipe part of that
// window off the screen. This draws it again when the two areas meet, shadows included.
void Screen::DrawTopIfOverlapping(const Window& w) {
  Window* top = top_window();
  if (top != nullptr && top != &w && top->open &&
      OuterArea(*top).Intersects(OuterArea(w))) {
    Draw(*top, true);
  }
}

void Screen::SetCursorFrom(const Window& w) {
  console_.SetCursorShape(w.cursor.shape);
  // A window may be partly off the screen and its cursor with it. The inner max keeps the upper
  // bound from falling below 1, which std::clamp does not allow.
  console_.SetCursor(std::clamp(w.cursor.column, 1, columns()),
                     std::clamp(w.cursor.row, 1, std::max(rows(), 1)));
}

// Takes the fields over unchanged; sizes and positions are checked in WinCreate.
WindowLayout LayoutOf(const format::WindowRecord& record) {
  return {.column = record.column,
          .row = record.row,
          .width = record.width,
          .height = record.height,
          .fill_attribute = record.fill_attribute,
          .border_attribute = record.border_attribute,
          .shadow_attribute = record.shadow_attribute,
          .border = record.border,
          .title_position = record.title_position,
          .title = record.title,
          .id = record.id};
}

Window* Screen::WinCreate(const WindowLayout& layout) {
  const auto [column, row, width, height, fill_attribute, border_attribute, shadow_attribute,
              border, title_position, title, id] = layout;
  // A size that does not fit the screen gives a null result, before anything has been changed.
  if (width < 1 || width > columns() || height < 1 || height > rows()) {
    return nullptr;
  }
  // The current top is about to become a lower window, so it has to be in the image before the new
  // one is pushed. A closed one is not shown and is left out.
  if (Window* top = top_window(); top != nullptr && top->open) {
    Draw(*top, false);
  }
  auto w = std::make_unique<Window>();
  w->serial = next_serial_++;
  w->id = id;
  // A position with no cell on the screen is replaced by 1. Width 4 at column -5 ends at -2 and
  // moves to column 1; width 10 at column -2 ends at 7 and stays.
  w->column = (column + width - 1 >= 1 && column <= columns()) ? column : 1;
  w->row = (row + height - 1 >= 1 && row <= rows()) ? row : 1;
  w->width = width;
  w->height = height;
  w->fill_attribute = fill_attribute;
  w->border_attribute = border_attribute;
  w->shadow_attribute = shadow_attribute;
  w->border = border;
  w->title_position = title_position;
  w->title = std::string(title.substr(0, kTitleLimit));
  w->view_column = w->column;
  w->view_row = w->row;
  w->view_width = width;
  w->view_height = height;
  w->buffer.assign(static_cast<size_t>(width) * height,
                   MakeCell(' ', fill_attribute));
  w->cursor = {platform::CursorShape::kHidden, w->view_column, w->view_row};
  // The new window is on top of the stack but not shown until WinSetOpen, so it can be filled
  // first. The stack owns it through a unique_ptr, so the returned pointer stays valid when the
  // stack grows or is reordered.
  w->open = false;
  windows_.push_back(std::move(w));
  return windows_.back().get();
}

WindowHandle Screen::WinMake(const WindowLayout& layout) {
  return WindowHandle(*this, WinCreate(layout));
}

bool Screen::Holds(const Window* window, uint64_t serial) const {
  // The order matters: the serial is read only once the pointer has been found in the stack. It
  // tells the window apart from a later one created at the same address.
  return window != nullptr && IndexOf(window) >= 0 && window->serial == serial;
}

WindowRef::WindowRef(Screen& screen, Window* window)
    : screen_(window != nullptr ? &screen : nullptr),
      window_(window),
      serial_(window != nullptr ? window->serial : 0) {}

Window* WindowRef::get() const {
  return screen_ != nullptr && screen_->Holds(window_, serial_) ? window_ : nullptr;
}

// The source gives up its window, so just one handle disposes of it.
WindowHandle::WindowHandle(WindowHandle&& other) noexcept : window_(other.window_) {
  other.window_.reset();
}

WindowHandle& WindowHandle::operator=(WindowHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would dispose of its own window.
  if (this != &other) {
    reset();
    window_ = other.window_;
    other.window_.reset();
  }
  return *this;
}

void WindowHandle::reset() {
  // get() asks the Screen, so a non-empty handle must not outlive it. If the window has already
  // been disposed of in another way, get() gives null and nothing more happens.
  Window* window = window_.get();
  Screen* screen = window_.screen_;
  window_.reset();
  if (window != nullptr) screen->WinDispose(window);
}

void Screen::WinDispose(WindowRef& window) {
  Window* held = window.get();
  window.reset();
  WinDispose(held);
}

void Screen::WinDispose(Window*& window) {
  if (window == nullptr) return;
  const int index = IndexOf(window);
  // A pointer that is no longer in the stack is just set to null, so disposing of a window twice
  // through separate pointers is harmless.
  if (index < 0) {
    window = nullptr;
    return;
  }
  // Closed while still in the stack, because closing has to know whether it is the top window.
  if (window->open) WinSetOpen(window, false);
  const bool was_top = index == static_cast<int>(windows_.size()) - 1;
  // HintShow passes hint_ itself, and then window is a reference to it and becomes null here. The
  // erase below goes by index for that reason.
  if (hint_ == window) hint_ = nullptr;
  windows_.erase(windows_.begin() + index);
  // The next window down is now the top one and must come out of the image.
  if (was_top && !windows_.empty()) ComposeBackground();
  window = nullptr;
  if (const Window* top = top_window()) {
    console_.SetCursor(std::clamp(top->cursor.column, 1, columns()),
                       std::clamp(top->cursor.row, 1, std::max(rows(), 1)));
  }
}

void Screen::WinDisposeAll() {
  int column = 1;
  int row = 1;
  console_.GetCursor(&column, &row);
  // Goes from the bottom up, so the top window stays until last. Each round moves the cursor,
  // hence the position saved before and set again afterwards.
  while (!windows_.empty()) {
    Window* bottom = windows_.front().get();
    WinDispose(bottom);
  }
  hint_ = nullptr;
  console_.SetCursor(column, row);
}

void Screen::WinSetOpen(Window* w, bool open) {
  if (w == nullptr || w->open == open) return;
  // Set before anything is drawn, since ComposeBackground and WinShow go by this flag. A closing
  // lower window would otherwise be drawn into the image again.
  w->open = open;
  if (open) {
    WinShow(w);
  } else if (IsTop(w)) {
    // The image already holds what lies under the top window, so no rebuilding is needed.
    RestoreArea(*w);
    console_.SetCursorShape(platform::CursorShape::kHidden);
  } else {
    ComposeBackground();
    RestoreArea(*w);
    DrawTopIfOverlapping(*w);
  }
}

void Screen::WinShow(Window* w) {
  if (w == nullptr || !w->open) return;
  if (IsTop(w)) {
    Draw(*w, true);
    return;
  }
  // Rebuilding the image puts this window into it, beneath those above it. With restore_on_close_
  // on, restoring its area then brings it onto the screen, and the top window, which the image
  // lacks, is drawn over it.
  ComposeBackground();
  RestoreArea(*w);
  DrawTopIfOverlapping(*w);
}

void Screen::WinToFront(Window* w) {
  const int index = IndexOf(w);
  if (index < 0 || IsTop(w)) return;
  // The old top becomes a lower window and has to enter the image. ScrRedraw does this when the
  // moved window is open; otherwise WinShow on the old top does, as it is no longer the top one.
  Window* old_top = top_window();
  std::unique_ptr<Window> moved = std::move(windows_[index]);
  windows_.erase(windows_.begin() + index);
  windows_.push_back(std::move(moved));
  if (w->open) {
    ScrRedraw();
  } else {
    WinShow(old_top);
  }
}

void Screen::WinStep(StepDirection direction, Window* w) {
  if (w == nullptr || !w->open) return;
  int dc = 0;
  int dr = 0;
  switch (direction) {
    case StepDirection::kUp:
      // The limits keep at least one row or column of the view on the screen: a step up is refused
      // once the last view row is row 1.
      if (w->view_row + w->view_height - 1 <= 1) return;
      dr = -1;
      break;
    case StepDirection::kDown:
      if (w->view_row >= rows()) return;
      dr = 1;
      break;
    case StepDirection::kLeft:
      if (w->view_column + w->view_width - 1 <= 1) return;
      dc = -1;
      break;
    case StepDirection::kRight:
      if (w->view_column >= columns()) return;
      dc = 1;
      break;
  }
  const bool top = IsTop(w);
  if (top) {
    // Just the shadow and the edge the window leaves behind are put back; the rest is overwritten
    // when it is drawn one step on. A frame in rows 2 to 7 moving up uncovers row 7. This must
    // happen before the position changes.
    if (w->has_shadow()) RemoveShadow(*w);
    const Area f = FrameArea(*w);
    switch (direction) {
      case StepDirection::kUp:
        RestoreCells({f.left, f.bottom, f.right, f.bottom});
        break;
      case StepDirection::kDown:
        RestoreCells({f.left, f.top, f.right, f.top});
        break;
      case StepDirection::kLeft:
        RestoreCells({f.right, f.top, f.right, f.bottom});
        break;
      case StepDirection::kRight:
        RestoreCells({f.left, f.top, f.left, f.bottom});
        break;
    }
  } else {
    WinSetOpen(w, false);
  }
  // Window, view and cursor move together, so the view keeps its place within the buffer.
  w->column += dc;
  w->row += dr;
  w->view_column += dc;
  w->view_row += dr;
  w->cursor.column += dc;
  w->cursor.row += dr;
  if (top) {
    WinShow(w);
  } else {
    WinSetOpen(w, true);
  }
}

void Screen::WinMoveTo(int column, int row, Window* w) {
  if (w == nullptr) return;
  const bool was_open = w->open;
  if (was_open) {
    if (IsTop(w)) {
      // Erases the window but leaves its open flag set; a lower window is closed instead, which
      // also takes it out of the image. The flag is set back below, and WinShow then covers both
      // cases.
      RestoreArea(*w);
    } else {
      WinSetOpen(w, false);
    }
  }
  // column and row are for the view's corner, not the window's. A target that would leave no view
  // cell on the screen is ignored, and the window is shown again where it was.
  if (column <= columns() && column + w->view_width - 1 >= 1 &&
      row <= rows() && row + w->view_height - 1 >= 1) {
    const int dc = column - w->view_column;
    const int dr = row - w->view_row;
    w->column += dc;
    w->row += dr;
    w->view_column += dc;
    w->view_row += dr;
    w->cursor.column += dc;
    w->cursor.row += dr;
  }
  w->open = was_open;
  WinShow(w);
}

void Screen::WinResizeView(int left, int top, int right, int bottom,
                           Window* w) {
  if (w == nullptr) return;
  const bool was_open = w->open;
  // Closed first, so that the old frame and shadow are erased by the old size.
  WinSetOpen(w, false);
  const int column = w->view_column - left;
  const int row = w->view_row - top;
  const int width = w->view_width + left + right;
  const int height = w->view_height + top + bottom;
  // Positive amounts grow the view, but it must stay inside the window. With a window in columns 1
  // to 20 and a view in 5 to 14, left 2 and right 3 give columns 3 to 17. A size that does not fit
  // changes nothing.
  if (width >= 1 && height >= 1 && column >= w->column &&
      column + width <= w->column + w->width && row >= w->row &&
      row + height <= w->row + w->height) {
    w->view_column = column;
    w->view_row = row;
    w->view_width = width;
    w->view_height = height;
    w->cursor.column = column;
    w->cursor.row = row;
  }
  if (was_open) WinSetOpen(w, true);
}

void Screen::WinScroll(bool up, Window* w) {
  if (w == nullptr) return;
  auto& cells = w->buffer;
  const size_t width = w->width;
  if (up) {
    // The ranges overlap, so the direction of the copy matters: moving rows down has to start from
    // the end, or cells would be overwritten before they are copied.
    std::copy(cells.begin() + width, cells.end(), cells.begin());
  } else {
    std::copy_backward(cells.begin(), cells.end() - width, cells.end());
  }
  const int blank_row = up ? w->height : 1;
  for (size_t c = 0; c < width; ++c) {
    // Attribute 0 keeps the colours the row had before, so just the characters are blanked.
    StoreCell(&cells[(blank_row - 1) * width + c], ' ', 0);
  }
  if (w->open) WinShow(w);
}

void Screen::WinWrite(std::string_view text, uint8_t attribute, int column,
                      int row, Window* w) {
  if (w == nullptr) {
    // Without a window the text goes straight to the screen, and the attribute passed in is mapped
    // here because ScrPutText stores it as given. Window buffers keep unmapped attributes.
    ScrPutText(column, row, video_.map()[attribute], Direction::kAcross,
               video_.screen(), text);
    return;
  }
  // Checks the column by itself, since one past the width would give an index on the next row.
  if (column < 1 || row < 1 || column > w->width || row > w->height) return;
  const Touched touched = ScrPutText(column, row, attribute,
                                     Direction::kAcross, w->surface(), text);
  if (!w->open) return;
  if (!write_through_ || !WriteThrough(*w, touched)) WinShow(w);
}

// Stores the touched cells without redrawing the window. Returns false, with nothing stored, when
// an open window above overlaps, because its cells would be overwritten; the caller then uses
// WinShow.
bool Screen::WriteThrough(Window& w, const Touched& touched) {
  const int index = IndexOf(&w);
  const bool top = index == static_cast<int>(windows_.size()) - 1;
  if (!top) {
    const Area mine = OuterArea(w);
    for (size_t i = index + 1; i < windows_.size(); ++i) {
      if (windows_[i]->open && OuterArea(*windows_[i]).Intersects(mine)) {
        return false;
      }
    }
  }
  const Surface screen = video_.screen();
  const Surface background = video_.background();
  const AttributeMap& map = video_.map();
  for (size_t k = 0; k < touched.count; ++k) {
    // Reads the touched cells as consecutive, which holds because WinWrite writes across. In a
    // window 10 wide, index 12 is the third column of the second row. Cells outside the view or
    // the screen stay in the buffer alone.
    const size_t i = touched.first + k;
    const int column = w.column + static_cast<int>(i % w.width);
    const int row = w.row + static_cast<int>(i / w.width);
    if (column < w.view_column || column >= w.view_column + w.view_width ||
        row < w.view_row || row >= w.view_row + w.view_height ||
        column < 1 || column > columns() || row < 1 || row > rows()) {
      continue;
    }
    const size_t at = static_cast<size_t>(row - 1) * kColumns + (column - 1);
    const uint16_t cell = w.buffer[i];
    screen.cells[at] = MakeCell(CellCharacter(cell), map[CellAttribute(cell)]);
    // The image must match a lower window, but must not contain the top one.
    if (!top) background.cells[at] = cell;
  }
  return true;
}

void Screen::WinReadCells(int column, int row, int count, const Window* w,
                          std::string* characters,
                          std::string* attributes) const {
  // Cleared first, so a refused request gives empty strings and not old contents.
  characters->clear();
  attributes->clear();
  if (w == nullptr || column < 1 || row < 1 || count <= 0) return;
  const size_t start = static_cast<size_t>(row - 1) * w->width + (column - 1);
  if (start >= w->buffer.size()) return;
  // Stops at the end of the row: from column 8 of 10 at most 3 cells are read.
  const size_t n = std::min<size_t>(count, w->width - start % w->width);
  for (size_t i = 0; i < n; ++i) {
    characters->push_back(static_cast<char>(CellCharacter(w->buffer[start + i])));
    attributes->push_back(static_cast<char>(CellAttribute(w->buffer[start + i])));
  }
}

void Screen::WinWriteCells(int column, int row, int count,
                           std::string_view characters,
                           std::string_view attributes, Window* w) {
  if (w == nullptr || column < 1 || row < 1 || count <= 0) return;
  const size_t start = static_cast<size_t>(row - 1) * w->width + (column - 1);
  if (start >= w->buffer.size()) return;
  // The shortest of the four limits wins, so neither string is read past its end.
  const size_t n = std::min({static_cast<size_t>(count),
                             w->width - start % w->width, characters.size(),
                             attributes.size()});
  for (size_t i = 0; i < n; ++i) {
    // Stores both bytes as they are, without the coded-text rules for 0, so cells taken with
    // WinReadCells come back exactly.
    w->buffer[start + i] = MakeCell(static_cast<uint8_t>(characters[i]),
                                    static_cast<uint8_t>(attributes[i]));
  }
  if (w->open) WinShow(w);
}

void Screen::WinSetFill(uint8_t attribute, Window* w) {
  if (w == nullptr) return;
  for (uint16_t& cell : w->buffer) {
    // Changes the cells that still have the old fill attribute, text in that colour included. The
    // field is updated after the loop because the comparison needs the old value.
    if (CellAttribute(cell) == w->fill_attribute) {
      cell = MakeCell(CellCharacter(cell), attribute);
    }
  }
  w->fill_attribute = attribute;
  if (w->open) WinShow(w);
}

bool Screen::KeyWaiting() {
  if (environment_.key_poll) return environment_.key_poll();
  return console_.KeyWaiting(kPollSliceMs);
}

void Screen::WinFlashSpan(int column, int row, int count, uint8_t attribute,
                          uint8_t fill_character, Window* w) {
  if (w == nullptr) return;
  console_.SetCursor(std::clamp(column + w->view_column - 1, 1, columns()),
                     std::clamp(row + w->view_row - 1, 1, std::max(rows(), 1)));
  std::string characters;
  std::string attributes;
  WinReadCells(column, row, count, w, &characters, &attributes);
  const std::string shown =
      fill_character != 0
          ? std::string(characters.size(), static_cast<char>(fill_character))
          : characters;
  // The characters come from the buffer and may include 255 or 0, which would act as codes if
  // written directly.
  WinWrite(LiteralText(shown), attribute, column, row, w);
  while (!KeyWaiting()) {
  }
  // Goes back cell by cell, since the saved cells may have had different attributes.
  WinWriteCells(column, row, static_cast<int>(characters.size()), characters,
                attributes, w);
}

void Screen::WinClear(Window* w) {
  if (w == nullptr) return;
  std::fill(w->buffer.begin(), w->buffer.end(),
            MakeCell(' ', w->fill_attribute));
  if (w->open) WinShow(w);
}

void Screen::WinPaint(int count, uint8_t attribute, int column, int row,
                      Window* w) {
  std::string text;
  // The repeat count is one byte, so longer runs are split: 300 becomes 255 and 45. Character 0
  // keeps the text and changes its attribute. A count of 0 or less leaves the text empty.
  for (int left = count; left > 0; left -= 255) {
    text += '\xFF';
    text += '\x01';
    text += static_cast<char>(std::min(left, 255));
    text += '\0';
  }
  WinWrite(text, attribute, column, row, w);
}

void Screen::HintShow(const Window* avoid, std::string_view text) {
  // Also sets hint_ to null through the reference, so the early returns below leave no pointer to
  // a freed window.
  if (hint_ != nullptr) WinDispose(hint_);
  const Area area = avoid != nullptr ? OuterArea(*avoid) : Area{1, 25, 1, 25};
  const std::string_view t = text.substr(0, kHintTextLimit);
  if (t.empty()) return;
  const int n = static_cast<int>(t.size());
  // The hint is n + 4 wide and ends at the last column: with n = 10 on 80 columns it covers 67 to
  // 80. If the area to avoid is in the way there, the top left is tried, then the bottom left,
  // then the bottom right; if that is taken too, no hint appears.
  int column = columns() - n - 3;
  int row = 1;
  if (area.top == 1 && area.right >= column) {
    column = 1;
    if (area.left < n + 5) {
      row = rows();
      if (area.bottom >= rows()) {
        column = columns() - n - 3;
        if (area.right >= column) return;
      }
    }
  }
  Window* hint = WinCreate({.column = column,
                            .row = row,
                            .width = n + 4,
                            .height = 1,
                            .fill_attribute = kHintAttribute,
                            .border_attribute = kHintAttribute});
  if (hint == nullptr) return;
  // The arrows with their blanks take columns 1 and 2 and the last two, the text those between.
  // The window is still closed, so the three writes appear together when it opens.
  WinWrite("\x10\x20", kHintArrowAttribute, 1, 1, hint);
  WinWrite(t, kHintAttribute, 3, 1, hint);
  WinWrite("\x20\x11", kHintArrowAttribute, n + 3, 1, hint);
  WinSetOpen(hint, true);
  hint_ = hint;
}

}  // namespace zr::screen
