// A console in memory for the screen layer's tests: the screen memory, a
// pretend terminal height, the cursor and a queue of keys. Nothing is drawn.
#pragma once

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "runtime/platform/console.h"

namespace zr::screen::testing {

class TestConsole final : public platform::Console {
 public:
  explicit TestConsole(int terminal_rows = 50, bool monochrome = false)
      : terminal_rows_(terminal_rows), monochrome_(monochrome) {
    cells_.fill(0x0720);
  }

  uint16_t* Cells() override { return cells_.data(); }
  int Rows() const override { return rows_; }
  int TallRows() const override {
    return terminal_rows_ >= 50 ? 50 : terminal_rows_ >= 43 ? 43 : 25;
  }
  int SetRows(int rows) override {
    rows_ = rows == 25 ? 25 : TallRows();
    return rows_;
  }
  bool Monochrome() const override { return monochrome_; }
  void Present() override { ++presents_; }
  void Invalidate() override {}
  void SetCursor(int column, int row) override {
    cursor_column_ = column;
    cursor_row_ = row;
  }
  void GetCursor(int* column, int* row) const override {
    *column = cursor_column_;
    *row = cursor_row_;
  }
  void SetCursorShape(platform::CursorShape shape) override { shape_ = shape; }
  platform::CursorShape GetCursorShape() const override { return shape_; }
  bool KeyWaiting(int /*wait_ms*/) override {
    ++polls_;
    if (polls_ >= key_after_polls_ && !keys_.empty()) return true;
    return false;
  }
  platform::Key ReadKey() override {
    platform::Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void FlushKeys() override { keys_.clear(); }
  uint8_t ShiftState() override { return 0; }
  void Tone(int, int) override {}
  void Restore() override {}

  // A key becomes waiting after that many polls.
  void AddKey(uint8_t code, int after_polls = 0) {
    keys_.push_back({code});
    key_after_polls_ = polls_ + after_polls;
  }
  int polls() const { return polls_; }
  int presents() const { return presents_; }

  // The shown rows as texts of 80 character bytes, and of 80 attributes.
  std::vector<std::string> TextRows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < rows_; ++r) {
      std::string row;
      for (int c = 0; c < platform::kScreenColumns; ++c) {
        row += static_cast<char>(cells_[r * platform::kScreenColumns + c] & 0xFF);
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::string TextAt(int column, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(CharAt(column + i, row));
    return text;
  }
  uint8_t CharAt(int column, int row) const {
    return cells_[(row - 1) * platform::kScreenColumns + column - 1] & 0xFF;
  }
  uint8_t AttributeAt(int column, int row) const {
    return cells_[(row - 1) * platform::kScreenColumns + column - 1] >> 8;
  }
  // The shown cells, for comparing whole screens.
  std::vector<uint16_t> Shown() const {
    return std::vector<uint16_t>(
        cells_.begin(), cells_.begin() + rows_ * platform::kScreenColumns);
  }

 private:
  std::array<uint16_t, platform::kScreenCells> cells_{};
  int terminal_rows_;
  bool monochrome_;
  int rows_ = 25;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  platform::CursorShape shape_ = platform::CursorShape::kNormal;
  std::deque<platform::Key> keys_;
  int key_after_polls_ = 0;
  int polls_ = 0;
  int presents_ = 0;
};

}  // namespace zr::screen::testing
