// A console for the foundation's tests: screen memory, cursor and a queue
// of keys, nothing drawn.
#pragma once

#include <array>
#include <deque>

#include "runtime/platform/console.h"

namespace zr::foundation {

class FakeConsole final : public platform::Console {
 public:
  uint16_t* Cells() override { return cells_.data(); }
  int Rows() const override { return 25; }
  int TallRows() const override { return 50; }
  int SetRows(int rows) override { return rows; }
  bool Monochrome() const override { return false; }
  void Present() override { ++presents; }
  void Invalidate() override {}
  void SetCursor(int column, int row) override {
    cursor_column = column;
    cursor_row = row;
  }
  void GetCursor(int* column, int* row) const override {
    *column = cursor_column;
    *row = cursor_row;
  }
  void SetCursorShape(platform::CursorShape s) override { shape = s; }
  platform::CursorShape GetCursorShape() const override { return shape; }
  bool KeyWaiting(int) override { return !keys.empty(); }
  platform::Key ReadKey() override {
    ++keys_read;
    platform::Key k;
    if (!keys.empty()) {
      k = keys.front();
      keys.pop_front();
    }
    return k;
  }
  void FlushKeys() override { keys.clear(); }
  uint8_t ShiftState() override { return 0; }
  void Tone(int, int) override {}
  void Restore() override { ++restores; }

  std::array<uint16_t, platform::kScreenCells> cells_{};
  int cursor_column = 1;
  int cursor_row = 1;
  platform::CursorShape shape = platform::CursorShape::kNormal;
  std::deque<platform::Key> keys;
  int presents = 0;
  int keys_read = 0;
  int restores = 0;
};

}  // namespace zr::foundation
