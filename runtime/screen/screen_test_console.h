// The headless console with its own virtual clock, as the screen layer's
// tests use it, and ways to read the screen back as code page 437 bytes and
// as whole-screen cell arrays.
#pragma once

#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::screen::testing {

class TestConsole {
 public:
  explicit TestConsole(int terminal_rows = 50, bool monochrome = false)
      : clock_(platform::LocalTime{}),
        console_(&clock_, "",
                 platform::HeadlessOptions{terminal_rows, monochrome, ""}) {}
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  operator platform::Console&() { return console_; }
  platform::HeadlessConsole& headless() { return console_; }

  int Rows() const { return console_.Rows(); }
  uint16_t* Cells() { return console_.Cells(); }
  void SetCursor(int column, int row) { console_.SetCursor(column, row); }
  void GetCursor(int* column, int* row) const { console_.GetCursor(column, row); }
  uint8_t CharAt(int column, int row) const { return console_.CharAt(column, row); }
  uint8_t AttributeAt(int column, int row) const {
    return console_.AttributeAt(column, row);
  }
  // length character bytes from (column, row) on.
  std::string TextAt(int column, int row, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>(console_.CharAt(column + i, row));
    }
    return text;
  }
  // The cells of the shown rows.
  std::vector<uint16_t> Shown() const {
    const uint16_t* cells = static_cast<const platform::Console&>(console_).Cells();
    return std::vector<uint16_t>(cells,
                                 cells + console_.Rows() * platform::kScreenColumns);
  }
  // The screen as the snapshot file would show it.
  std::string Snapshot() const {
    return platform::FormatSnapshot(console_.TakeSnapshot());
  }

 private:
  platform::VirtualClock clock_;
  platform::HeadlessConsole console_;
};

}  // namespace zr::screen::testing
