// The console on a real terminal (/dev/tty).
//
// Opening it takes the terminal: raw mode and the modes of tty_modes.h
// (alternate screen, keypad, Alt as Esc prefix, mouse reports where wanted,
// bracketed paste, no automatic margins). Restore() undoes every one of
// these, drains unread input and puts back the terminal settings found; it
// runs at most once, also from the destructor.
//
// Waiting blocks in poll on the terminal, the ending-signal wake-up and the
// attention wake-up of signals.h (no spinning): a resize (SIGWINCH) is
// looked at and redrawn at once, and after a suspend (SIGTSTP gave the
// terminal back) and SIGCONT the console takes the terminal again and
// repaints the whole screen, at the next wait or Present. Without a signal
// watch the size is looked at every 100 ms instead. The size rules are in
// size_watch.h; the Linux console's shift and lock state in
// linux_console.h.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "runtime/platform/console.h"
#include "runtime/platform/console/image_output.h"
#include "runtime/platform/console/key_decoder.h"
#include "runtime/platform/console/screen_writer.h"
#include "runtime/platform/console/size_watch.h"
#include "runtime/platform/console/terminfo.h"
#include "runtime/platform/console/tone_policy.h"

namespace zr::platform {

class Clock;

// What the environment chooses for the terminal (read by MakeConsole).
struct TerminalSettings {
  std::string term;           // TERM
  bool no_color = false;      // NO_COLOR set and not empty
  bool blink_as_bright = false;  // ZRBLINK=bright
  SoundSetting sound = SoundSetting::kLongTones;  // ZRSOUND
  bool mouse = true;          // mouse reports (MouseReportsWanted: off in GNU screen)
  const char* images = nullptr;  // ZRIMAGES (image_output.h)
};

TerminalSettings TerminalSettingsFromEnvironment();

// The writer options for a terminal description and settings.
WriterOptions WriterOptionsFor(const TerminalDescription& description,
                               const TerminalSettings& settings);

class TerminalConsole final : public Console {
 public:
  // Opens /dev/tty; null with a message when there is no usable terminal.
  static std::unique_ptr<TerminalConsole> Open(const TerminalSettings& settings,
                                               std::string* error);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  uint16_t* Cells() override { return cells_.data(); }
  int Rows() const override { return rows_; }
  int TallRows() const override;
  int SetRows(int rows) override;
  bool Monochrome() const override { return monochrome_; }
  void Present() override;
  void Invalidate() override { writer_.Invalidate(); }
  void SetCursor(int column, int row) override;
  void GetCursor(int* column, int* row) const override;
  void SetCursorShape(CursorShape shape) override { cursor_.shape = shape; }
  CursorShape GetCursorShape() const override { return cursor_.shape; }
  bool KeyWaiting(int wait_ms) override;
  Key ReadKey() override;
  void FlushKeys() override;
  uint8_t ShiftState() override;
  void Tone(int frequency_hz, int duration_ms) override;
  void Restore() override;
  void ShowImage(const ImagePixels& pixels, const ImageArea& area,
                 std::string_view label) override;
  void ClearImage() override;
  void SetInterruptCheck(std::function<bool()> check) override {
    interrupted_ = std::move(check);
  }

  // For the key diagnostic: the next decoded item of any kind, with the
  // bytes it came from; waits up to wait_ms (-1: until one comes).
  bool NextDecoded(int wait_ms, DecodedKey* out);
  // Bytes sent to the terminal so far.
  uint64_t bytes_written() const { return bytes_written_; }
  const TerminalDescription& description() const { return description_; }
  bool on_linux_console() const { return linux_console_; }

 private:
  TerminalConsole(int fd, const struct termios& saved,
                  TerminalDescription description, const TerminalSettings& settings);
  void Enter();
  // Takes the terminal again after a suspend and repaints everything.
  void Resume();
  // Acts on what the signal watch noted: a resume, a resize.
  void TakeAttention();
  void Send(const std::string& bytes);
  // Reads what the terminal sent, waiting up to timeout_ms; false when the
  // wait was interrupted by a signal.
  bool ReadInput(int timeout_ms);
  // Moves decoded items on, applying the Linux console's shift state.
  void TakeDecoded();
  // Once the Esc delay has passed since the last input, decodes the held
  // bytes as they stand; true when it did.
  bool FlushAfterEscDelay(int64_t now_ms);
  // Waits up to wait_ms until pred() holds; false when it did not.
  bool WaitFor(int wait_ms, const std::function<bool()>& pred);
  // A signal is pending (SignalPending), or the check set by
  // SetInterruptCheck says so.
  bool Interrupted() const;
  // Looks at the terminal size; true when it is large enough.
  bool CheckSize();
  void ShowTooSmall();

  int fd_;
  struct termios saved_;
  TerminalDescription description_;
  TerminalSettings settings_;
  bool monochrome_;
  bool linux_console_ = false;
  bool restored_ = false;
  bool entered_ = false;
  struct termios raw_;
  std::string enter_;  // what switches the modes on
  std::string leave_;  // what gives the terminal its modes back

  std::array<uint16_t, kScreenCells> cells_{};
  int rows_ = 25;
  CursorState cursor_;
  ScreenWriter writer_;
  uint64_t bytes_written_ = 0;

  SizeWatch size_;
  int cell_width_px_ = 0;   // a cell's size in pixels, where the terminal tells
  int cell_height_px_ = 0;

  // The picture over the cells: sent after the cells whenever it is new or
  // the screen was redrawn.
  ImageMode image_mode_ = ImageMode::kSymbols;
  bool image_mode_known_ = false;
  ImagePixels image_;
  ImageArea image_area_;
  bool image_on_ = false;
  bool image_pending_ = false;

  KeyDecoder decoder_;
  int64_t last_input_ms_ = 0;
  std::deque<DecodedKey> decoded_;
  bool lost_ = false;
  std::function<bool()> interrupted_;
};

}  // namespace zr::platform
