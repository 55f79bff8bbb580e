// The headless console: screen memory, keys and tones without a terminal.
//
// Used by unit tests of every layer and, through MakeConsole with
// ZR_CONSOLE=headless, to drive whole programs from a key script
// (key_script.h, docs/KEYSCRIPT.md). Nothing is drawn; the tests read the
// cells back as UTF-8 text rows and as a grid of attributes.
//
// Waiting: KeyWaiting(ms) is true at once when the next script item is a
// key. When the next item is a wait, the clock is advanced (through
// Clock::SleepMs, so a virtual clock moves at once) by at most ms, towards
// the end of the wait, and KeyWaiting gives false; the wait ends when the
// clock reaches it (time the program spends sleeping on the clock counts
// too). Snapshot and shift items are carried out when the program next
// looks for a key (KeyWaiting or ReadKey), so a snapshot written after a
// key shows what the program made of that key. When
// the script is used up, ReadKey and every KeyWaiting with ms > 0 end the
// run: a message on stderr and exit code kScriptUsedUpExit (or the handler
// set with OnScriptUsedUp). KeyWaiting(0) then only gives false, so a
// program checking for type-ahead between pieces of work runs on.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/console/key_script.h"

namespace zr::platform {

class Clock;

inline constexpr int kScriptUsedUpExit = 3;

struct ToneRecord {
  int frequency_hz = 0;
  int duration_ms = 0;
  int64_t at_ms = 0;  // the clock's MonotonicMs() when it sounded
};

// What the screen showed at one moment.
struct Snapshot {
  std::string label;
  int rows = 25;
  std::vector<std::string> text;        // rows of 80 characters in UTF-8
  std::vector<std::string> attributes;  // rows of 80 attributes, 2 hex digits each
  int cursor_column = 1;
  int cursor_row = 1;
  CursorShape cursor_shape = CursorShape::kNormal;
  std::string image;  // the picture shown over the cells ("" none): ImageText
};

// A picture as the headless console records it.
struct ImageRecord {
  std::string label;
  ImageArea area;
  int pixel_width = 0;
  int pixel_height = 0;
  uint32_t checksum = 0;  // FNV-1a of the RGBA bytes
};
// "LABEL at COL,ROW size WxH cells pixels WxH checksum HEX".
std::string ImageText(const ImageRecord& image);

// The snapshot as it is written to the snapshot file: a header line
// "--- snapshot <label> rows=<n> cursor=<col>,<row> <shape>", the text rows,
// a line "--- attributes", the attribute rows, and while a picture is shown
// a line "--- image " and its ImageText.
std::string FormatSnapshot(const Snapshot& snapshot);

struct HeadlessOptions {
  int terminal_rows = 50;     // rows of the pretend terminal (TallRows follows)
  bool monochrome = false;    // what Monochrome() reports
  std::string snapshot_path;  // script snapshots are appended here ("": kept only)
};

class HeadlessConsole final : public Console {
 public:
  // A malformed key_script ends the run with a message (exit code 2).
  HeadlessConsole(Clock* clock, std::string_view key_script,
                  HeadlessOptions options = {});
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  // Console.
  uint16_t* Cells() override { return cells_.data(); }
  int Rows() const override { return rows_; }
  int TallRows() const override;
  int SetRows(int rows) override;
  bool Monochrome() const override { return options_.monochrome; }
  void Present() override;
  void Invalidate() override {}
  void SetCursor(int column, int row) override;
  void GetCursor(int* column, int* row) const override;
  void SetCursorShape(CursorShape shape) override { cursor_shape_ = shape; }
  CursorShape GetCursorShape() const override { return cursor_shape_; }
  bool KeyWaiting(int wait_ms) override;
  Key ReadKey() override;
  void FlushKeys() override;
  uint8_t ShiftState() override { return shift_; }
  void Tone(int frequency_hz, int duration_ms) override;
  void Restore() override { restored_ = true; }
  void ShowImage(const ImagePixels& pixels, const ImageArea& area,
                 std::string_view label) override;
  void ClearImage() override { image_shown_ = false; }

  // The picture shown now (null when none) and every picture shown so far.
  const ImageRecord* image() const { return image_shown_ ? &images_.back() : nullptr; }
  const std::vector<ImageRecord>& images() const { return images_; }

  // Reading the screen back (columns and rows from 1; the first Rows() rows).
  std::vector<std::string> TextRows() const;
  std::string Text() const;  // TextRows() each ended by '\n'
  std::string TextAt(int column, int row, int length) const;
  std::vector<std::string> AttributeRows() const;
  uint8_t CharAt(int column, int row) const;
  uint8_t AttributeAt(int column, int row) const;
  Snapshot TakeSnapshot(std::string label = "") const;
  // The snapshots the script asked for, in order.
  const std::vector<Snapshot>& Snapshots() const { return snapshots_; }

  // Tones sounded so far.
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }

  // More input: a script text (malformed ends the run as above) or one key.
  void AddKeys(std::string_view key_script);
  void AddKey(Key key);
  // FlushKeys in headless mode drops nothing (the script is what the user
  // types after the flush); true when the script has no items left.
  bool ScriptUsedUp() const { return script_.empty(); }
  void SetShiftState(uint8_t state) { shift_ = state; }
  // Called instead of ending the run when the script is used up; it must not
  // return (throw, or end the program); if it does, the run ends as usual.
  void OnScriptUsedUp(std::function<void()> handler) {
    used_up_ = std::move(handler);
  }

  int present_count() const { return present_count_; }
  bool restored() const { return restored_; }
  int keys_read() const { return keys_read_; }

 private:
  // Carries out snapshot and shift items at the head of the script.
  void RunCommands();
  [[noreturn]] void EndRun(const char* what);

  Clock* clock_;
  HeadlessOptions options_;
  std::array<uint16_t, kScreenCells> cells_{};
  int rows_ = 25;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  CursorShape cursor_shape_ = CursorShape::kNormal;
  uint8_t shift_ = 0;
  std::deque<ScriptItem> script_;
  int64_t wait_end_ms_ = -1;  // end of the wait at the head, once reached
  std::vector<ToneRecord> tones_;
  std::vector<Snapshot> snapshots_;
  std::function<void()> used_up_;
  int present_count_ = 0;
  int keys_read_ = 0;
  bool restored_ = false;
  std::vector<ImageRecord> images_;
  bool image_shown_ = false;
};

}  // namespace zr::platform
