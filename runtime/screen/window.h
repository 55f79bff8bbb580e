// Windows: framed rectangles of cells with their own buffers, in one list
// from the bottom window to the top window, and the layer object that holds
// the screen's program-wide state.
//
// Only the top window is drawn straight onto the screen. Every other open
// window is composed, from the bottom up, into the background image (filled
// first with the background character and attribute), so that closing,
// moving or changing a window restores exactly what lay under it. The screen
// shows the background image with the top window (when open) over it.
//
// A window's buffer holds only its inside; the frame is drawn around the view
// (the shown part of the buffer) from the eight border characters, and the
// shadow lies one column right of and one row below the frame (or the view,
// when there is no frame). The outer area is the frame (or view) plus the
// shadow's column and row.
//
// Windows belong to the layer. A window is made from a WindowLayout; the
// program holds it through a WindowHandle, which disposes the window when the
// handle goes and knows when WinDisposeAll has taken the window already.
// Whoever keeps a window it does not own (a screen file's or a menu's window)
// keeps a WindowRef, which never disposes it and reads as empty once the
// window was disposed. The plain pointer of WinCreate stays valid until
// WinDispose (which empties the caller's pointer) or WinDisposeAll, so it is
// only used within one call, never kept across calls.
// Every operation on a null window does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/screen/screen_file_format.h"
#include "runtime/screen/video.h"

namespace zr::screen {

class Reader;
class Screen;
struct Window;

// Refers to a window of the screen layer without owning it: copying or
// dropping the reference leaves the window as it is. Every use checks that
// the window is still in the layer's list (by its serial, so a new window
// made at the same address is not taken for it): once it was disposed, by
// WinDispose, WinDisposeAll or its owner, the reference reads as empty and
// the window is never touched through it. The screen must outlive every
// use of the reference.
class WindowRef {
 public:
  WindowRef() = default;
  // Empty when window is null.
  WindowRef(Screen& screen, Window* window);

  // The window, or null when there is none (any more).
  Window* get() const;
  Window* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Forgets the window, which stays as it is.
  void reset() { *this = WindowRef(); }

 private:
  friend class WindowHandle;  // disposes through the reference's screen

  Screen* screen_ = nullptr;
  Window* window_ = nullptr;
  uint64_t serial_ = 0;
};

// Owns one window of the screen layer and disposes it when the handle goes
// or is reset; empty when the window could not be made. A window that
// WinDisposeAll took already is seen as gone, never touched again.
class WindowHandle {
 public:
  WindowHandle() = default;
  WindowHandle(Screen& screen, Window* window) : window_(screen, window) {}
  ~WindowHandle() { reset(); }
  WindowHandle(WindowHandle&& other) noexcept;
  WindowHandle& operator=(WindowHandle&& other) noexcept;
  WindowHandle(const WindowHandle&) = delete;
  WindowHandle& operator=(const WindowHandle&) = delete;

  // The window, or null when there is none (any more).
  Window* get() const { return window_.get(); }
  Window* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  // A reference for those who use the window without owning it; it reads
  // as empty once the handle disposed the window.
  const WindowRef& ref() const { return window_; }
  // Disposes the window now.
  void reset();

 private:
  WindowRef window_;
};

// The two standard frames, in border-character order (top, top-right, right,
// bottom-right, bottom, bottom-left, left, top-left), in code page 437.
using BorderCharacters = std::array<uint8_t, 8>;
inline constexpr BorderCharacters kSingleFrame = {196, 191, 179, 217,
                                                  196, 192, 179, 218};
inline constexpr BorderCharacters kDoubleHorizontalFrame = {205, 184, 179, 190,
                                                            205, 212, 179, 213};
inline constexpr BorderCharacters kNoFrame = {0, ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' '};

inline constexpr int kTitleLimit = 40;
inline constexpr int kHintTextLimit = 76;
inline constexpr uint8_t kHintAttribute = 0x4F;
inline constexpr uint8_t kHintArrowAttribute = 0xCF;

// A window's cursor: its shape and screen position, set again every time
// the window is drawn onto the screen; it moves with the window.
struct WindowCursor {
  platform::CursorShape shape = platform::CursorShape::kHidden;
  int column = 1;
  int row = 1;
};

// What a new window looks like: its buffer's screen position and size, its
// colours, frame, title and the title's place (0..11), its shadow colour
// (0: none) and its number (1..255 from screen files, 0 for program windows).
struct WindowLayout {
  int column = 1;
  int row = 1;
  int width = 1;
  int height = 1;
  uint8_t fill_attribute = 0x07;
  uint8_t border_attribute = 0x07;
  uint8_t shadow_attribute = 0;
  BorderCharacters border = kNoFrame;
  uint8_t title_position = 0;
  std::string_view title = {};
  uint8_t id = 0;
};

// The layout of a window record read from a screen or menu file (the title
// is viewed, not copied: the record must outlive the call).
WindowLayout LayoutOf(const format::WindowRecord& record);

struct Window {
  uint64_t serial = 0;  // unique for the life of the screen layer
  uint8_t id = 0;  // 1..255 from screen files, 0 for program windows
  int column = 1;  // screen position of the buffer's top-left cell
  int row = 1;
  int width = 1;  // buffer size in cells
  int height = 1;
  uint8_t fill_attribute = 0x07;
  uint8_t border_attribute = 0x07;
  uint8_t shadow_attribute = 0;  // 0: no shadow
  BorderCharacters border = kNoFrame;  // border[0] == 0: no frame
  uint8_t title_position = 0;          // 0..11
  std::string title;                   // at most 40 characters
  int view_column = 1;  // screen position of the first shown cell
  int view_row = 1;
  int view_width = 1;
  int view_height = 1;
  std::vector<uint16_t> buffer;  // width x height cells, row-major
  WindowCursor cursor;
  bool open = false;

  bool has_frame() const { return border[0] != 0; }
  bool has_shadow() const { return shadow_attribute != 0; }
  int buffer_size() const { return width * height * 2; }  // in bytes
  Surface surface() { return {std::span<uint16_t>(buffer), width}; }
};

// A rectangle of screen cells, inclusive bounds.
struct Area {
  int left = 1;
  int top = 1;
  int right = 0;
  int bottom = 0;
  bool Intersects(const Area& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom &&
           other.top <= bottom;
  }
};

// The frame (or the view, without a frame) of a window.
Area FrameArea(const Window& window);
// The frame (or view) extended by the shadow's column and row.
Area OuterArea(const Window& window);

// Where a title starts in a frame line of length line_length (positions from
// 1, the corner being 1), and which line it lies on: 0 top, 1 bottom, 2 left,
// 3 right. title_length is cut to line_length - 2 first; no title (false)
// when the line is 2 or shorter or the position is above 11.
struct TitlePlace {
  int line = 0;
  int start = 1;
  int length = 0;
};
bool PlaceTitle(int title_position, int line_length, int title_length,
                TitlePlace* place);

enum class StepDirection { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

// What the layer needs from the program around it.
struct ScreenEnvironment {
  std::vector<std::string> args;  // command-line arguments (switches LCD, CS)
  // Looks a support file up along the search path; "" when not found.
  std::function<std::string(std::string_view name)> find_support_file;
  // True when a key is waiting (the keyboard layer's KbdPoll). Unset: the
  // console is asked, waiting a short slice.
  std::function<bool()> key_poll;
};

// The screen layer's program-wide state: screen state and background image,
// the window list, the hint window, the layer settings, the status positions
// and the screen-file reader.
class Screen {
 public:
  // console and clock must outlive the screen.
  Screen(platform::Console& console, platform::Clock& clock,
         ScreenEnvironment environment);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Start-up of the layer: reader unbuffered, mode saved, attribute map
  // chosen (switches LCD and CS), window list emptied, background image
  // filled, columns and rows read; ScrRestore installed as an exit step when
  // exit_steps is given.
  void ScrInit(platform::ExitSteps* exit_steps);
  // Puts the line count found at start-up back.
  void ScrRestore();
  // Switches between 25 lines and the tall line count, then redraws.
  void ScrToggleLines();
  // Recomposes the background image and redraws the whole screen.
  void ScrRedraw();
  // Fills the background image with spaces in attribute 15.
  void ScrClearBackground();

  // Gives the new window, closed and on top of the list, or null when the
  // size is out of range. A position that would put the buffer wholly off
  // the screen becomes 1. The title is cut to 40 characters.
  Window* WinCreate(const WindowLayout& layout);
  // The same window, held by a handle that disposes it.
  WindowHandle WinMake(const WindowLayout& layout);
  // True when window is in the list and is the one of that serial.
  bool Holds(const Window* window, uint64_t serial) const;
  // Closes, unlinks and frees the window and empties the reference.
  void WinDispose(Window*& window);
  // The same for a window referred to (nothing when it is gone already).
  void WinDispose(WindowRef& window);
  // Disposes every window of the list (plain pointers held elsewhere go
  // stale; handles and references read as empty).
  void WinDisposeAll();
  void WinSetOpen(Window* window, bool open);
  // Brings the screen up to date for an open window whose contents or
  // settings changed.
  void WinShow(Window* window);
  void WinToFront(Window* window);
  // Moves an open window one cell, keeping some of its view on the screen.
  void WinStep(StepDirection direction, Window* window);
  // Moves the window so that its view starts at (column, row); refused when
  // the view would lie wholly off the screen.
  void WinMoveTo(int column, int row, Window* window);
  // Grows the view by that many cells on each side (negative shrinks);
  // refused unless the new view lies inside the buffer.
  void WinResizeView(int left, int top, int right, int bottom, Window* window);
  // Scrolls the buffer one line up (true) or down; the new line is blanked
  // keeping its colours.
  void WinScroll(bool up, Window* window);
  // Writes a coded text into the buffer at (column, row), or straight onto
  // the screen when window is null. Into an open window with write-through
  // on, only the cells written reach the screen.
  void WinWrite(std::string_view text, uint8_t attribute, int column, int row,
                Window* window);
  // The characters and attributes of count cells from (column, row), cut at
  // the end of that row; both empty outside the buffer.
  void WinReadCells(int column, int row, int count, const Window* window,
                    std::string* characters, std::string* attributes) const;
  void WinWriteCells(int column, int row, int count,
                     std::string_view characters, std::string_view attributes,
                     Window* window);
  // Every cell in the old fill attribute gets the new one.
  void WinSetFill(uint8_t attribute, Window* window);
  // Shows a span in another attribute (and fill character, unless 0) until
  // a key is waiting (the key is not read), then puts it back.
  void WinFlashSpan(int column, int row, int count, uint8_t attribute,
                    uint8_t fill_character, Window* window);
  // Fills the buffer with spaces in the fill attribute.
  void WinClear(Window* window);
  // Gives count cells from (column, row) the attribute, keeping characters.
  void WinPaint(int count, uint8_t attribute, int column, int row,
                Window* window);

  // Shows a one-line hint at a screen corner away from the given window (or
  // from a 1 x 1 area at column 1, row 25 when null); an empty text only
  // removes the current hint.
  void HintShow(const Window* avoid, std::string_view text);
  Window* hint_window() const { return hint_; }

  // Layer settings.
  bool write_through() const { return write_through_; }
  void set_write_through(bool on) { write_through_ = on; }
  bool restore_on_close() const { return restore_on_close_; }
  void set_restore_on_close(bool on) { restore_on_close_ = on; }

  // Status positions (date, time, lock status, path): set by the screen or
  // menu file read last.
  format::StatusPositions& status_positions() { return status_positions_; }

  // The window list from bottom to top.
  const std::vector<std::unique_ptr<Window>>& windows() const {
    return windows_;
  }
  Window* top_window() const {
    return windows_.empty() ? nullptr : windows_.back().get();
  }

  Video& video() { return video_; }
  const ScreenState& state() const { return video_.state(); }
  int columns() const { return video_.columns(); }
  int rows() const { return video_.rows(); }
  platform::Console& console() { return console_; }
  platform::Clock& clock() { return clock_; }
  Reader& reader() { return *reader_; }
  const ScreenEnvironment& environment() const { return environment_; }

  // Recomposes the background image from the open windows below the top.
  void ComposeBackground();

 private:
  int IndexOf(const Window* window) const;
  bool IsTop(const Window* window) const;
  // Draws a window onto the screen (through the attribute map) or into the
  // background image (unchanged attributes).
  void Draw(Window& window, bool onto_screen);
  void DrawFrame(const Window& window, Surface surface, const AttributeMap& map);
  void PaintShadow(const Window& window, Surface surface,
                   const AttributeMap& map);
  void RemoveShadow(const Window& window);
  // Copies the screen cells of area rows [top, bottom] from the background
  // image (or blanks them with restore-on-close off).
  void RestoreCells(const Area& area);
  void RestoreArea(const Window& window);
  void DrawTopIfOverlapping(const Window& window);
  void SetCursorFrom(const Window& window);
  // Sends the buffer cells touched by a write to the screen (and background
  // image) where the window is the uppermost; false when another open window
  // above it covers its area, so it must be shown in full.
  bool WriteThrough(Window& window, const Touched& touched);
  bool KeyWaiting();

  platform::Console& console_;
  platform::Clock& clock_;
  ScreenEnvironment environment_;
  Video video_;
  std::vector<std::unique_ptr<Window>> windows_;  // bottom to top
  Window* hint_ = nullptr;
  uint64_t next_serial_ = 1;
  bool write_through_ = true;
  bool restore_on_close_ = true;
  format::StatusPositions status_positions_;
  std::unique_ptr<Reader> reader_;
};

}  // namespace zr::screen
