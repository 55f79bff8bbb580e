// The text console: a screen of 80-column character cells and a keyboard.
//
// The console owns the screen memory: a row-major array of 80 x 50 cells,
// each a character byte (code page 437) in the low byte and an attribute byte
// in the high byte. The screen layer stores cells straight into it; the first
// Rows() rows are what the user sees. Present() makes the terminal show the
// screen memory, sending only what changed since the last Present().
//
// Keys arrive as the system's one-byte key codes with the extended flag
// (function, cursor and Alt keys are 128 + scan code with extended = true;
// characters, including code page 437 characters 128..255, come with
// extended = false). A mouse, where the terminal reports one, arrives as keys
// too (left button Enter, right Esc, middle F1, wheel Up and Down).
//
// A picture (a photo) can be shown over an area of cells: ShowImage. The
// terminal draws it with the best means it has (sixel or the kitty graphics
// protocol where it supports them, else Unicode block symbols in colour);
// the cells below keep what the program wrote and come back with
// ClearImage. Only the console talks to the terminal, so the picture's
// escape sequences never pass through the screen memory.
//
// Two implementations: the terminal (default when a terminal is attached) and
// the headless console for tests and scripted runs. MakeConsole chooses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/platform/image/pixels.h"

namespace zr::platform {

class Clock;

inline constexpr int kScreenColumns = 80;
inline constexpr int kMaxScreenRows = 50;
inline constexpr int kScreenCells = kScreenColumns * kMaxScreenRows;

struct Key {
  uint8_t code = 0;
  bool extended = false;  // a function, cursor or Alt key
  bool mouse = false;     // made by the mouse
  bool ctrl = false;      // Ctrl was held (where the terminal tells)
  bool alt = false;       // Alt was held
};

enum class CursorShape { kHidden, kNormal, kInsert };

// Cells covered by a picture: (column, row) from 1, width x height cells.
struct ImageArea {
  int column = 1;
  int row = 1;
  int width = 0;
  int height = 0;
};

// Shift-state bits as the keyboard reports them.
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;
inline constexpr uint8_t kLockScroll = 0x10;
inline constexpr uint8_t kLockNum = 0x20;
inline constexpr uint8_t kLockCaps = 0x40;

class Console {
 public:
  virtual ~Console() = default;

  // The screen memory: kScreenCells cells, row-major with 80 cells a row.
  virtual uint16_t* Cells() = 0;
  const uint16_t* Cells() const { return const_cast<Console*>(this)->Cells(); }

  // Rows shown now (25, 43 or 50; starts at 25).
  virtual int Rows() const = 0;
  // The rows of the 8x8-font mode: 50 when the terminal has at least 50 rows,
  // else 43 when it has at least 43, else 25 (no more lines can be shown).
  virtual int TallRows() const = 0;
  // Switches between 25 and TallRows(); returns the rows now shown.
  virtual int SetRows(int rows) = 0;

  // True when the monochrome attribute map must be used (no colours, or
  // NO_COLOR set); the start video mode then counts as 7, else 3.
  virtual bool Monochrome() const = 0;

  // Sends the changed cells of the first Rows() rows and the cursor to the
  // terminal. Cheap when nothing changed.
  virtual void Present() = 0;
  // Marks the whole screen changed, so the next Present() redraws it all.
  virtual void Invalidate() = 0;

  // Cursor position (column, row from 1) and shape.
  virtual void SetCursor(int column, int row) = 0;
  virtual void GetCursor(int* column, int* row) const = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  virtual CursorShape GetCursorShape() const = 0;

  // Waits up to wait_ms for a key (0: only looks); true when one is waiting.
  // Presents the screen before it waits.
  virtual bool KeyWaiting(int wait_ms) = 0;
  // The next key; waits for it.
  virtual Key ReadKey() = 0;
  // Throws away every key typed ahead.
  virtual void FlushKeys() = 0;
  // Shift and lock state (the kShift* and kLock* bits) where known, else 0.
  virtual uint8_t ShiftState() = 0;

  // A tone of the given frequency and duration (the terminal rings its bell
  // for tones of 200 ms or longer; see the sound settings).
  virtual void Tone(int frequency_hz, int duration_ms) = 0;

  // Shows pixels over area (replacing a picture shown before) from the next
  // Present() on, scaled to fit and centred, keeping its proportions. label
  // names the picture (the headless console records it). The cells of the
  // area should be blank in a dark attribute, since a terminal that cannot
  // draw pictures shows them instead.
  virtual void ShowImage(const ImagePixels& pixels, const ImageArea& area,
                         std::string_view label) {
    (void)pixels, (void)area, (void)label;
  }
  // Removes the picture; the cells below show again.
  virtual void ClearImage() {}

  // Gives the terminal back as it was found; safe to call more than once and
  // from the exit steps. The console is unusable afterwards.
  virtual void Restore() = 0;

  // Makes waits give up early when check() is true (a signal arrived, see
  // the signal handling of the platform layer): KeyWaiting then gives false
  // and ReadKey a key of code 0, so the caller can end the program. The
  // check is asked after every interrupted or sliced wait.
  virtual void SetInterruptCheck(std::function<bool()> check) { (void)check; }
};

// Keeps the cursor where it is: what a status or idle write does to the
// cursor's position and shape (a window drawn sets the cursor of that
// window) is undone when the keeper goes out of scope, so the cursor stays
// where the editor or dialog put it.
class CursorKeeper {
 public:
  explicit CursorKeeper(Console& console) : console_(console), shape_(console.GetCursorShape()) {
    console.GetCursor(&column_, &row_);
  }
  ~CursorKeeper() {
    console_.SetCursorShape(shape_);
    console_.SetCursor(column_, row_);
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;
  // The row the cursor stood on when the keeper was made.
  int row() const { return row_; }

 private:
  Console& console_;
  CursorShape shape_;
  int column_ = 1;
  int row_ = 1;
};

// Chooses the console from the environment: ZR_CONSOLE=headless gives the
// headless console (keys from the script file ZR_KEYS, snapshots to
// ZR_SNAPSHOT); otherwise the terminal on /dev/tty. The clock is the one the
// program uses (the headless key script can advance a virtual clock).
// Returns null with a message in *error when no console can be had.
std::unique_ptr<Console> MakeConsole(Clock* clock, std::string* error);

}  // namespace zr::platform
