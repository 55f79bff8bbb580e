// A framed window drawn through the console, for the terminal tests: a
// double frame in bright white on blue with a title, its shadow, and a line
// of every colour. Ends on 'q' (exit code 0) or an ending signal.
#include <cstdio>
#include <memory>
#include <string>

#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/signals.h"

namespace {

using zr::platform::Console;
using zr::platform::kScreenColumns;

void Put(Console* console, int column, int row, uint8_t ch, uint8_t attr) {
  console->Cells()[(row - 1) * kScreenColumns + column - 1] =
      static_cast<uint16_t>(ch | attr << 8);
}

void Draw(Console* console) {
  for (int row = 1; row <= console->Rows(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) Put(console, column, row, 0xB0, 0x07);
  }
  const int left = 10, top = 5, right = 40, bottom = 12;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      uint8_t ch = ' ';
      if (row == top || row == bottom) ch = 0xCD;
      if (column == left || column == right) ch = 0xBA;
      if (row == top && column == left) ch = 0xC9;
      if (row == top && column == right) ch = 0xBB;
      if (row == bottom && column == left) ch = 0xC8;
      if (row == bottom && column == right) ch = 0xBC;
      Put(console, column, row, ch, 0x1F);
    }
  }
  const std::string title = " Frame ";
  for (size_t i = 0; i < title.size(); ++i) {
    Put(console, left + 12 + static_cast<int>(i), top, static_cast<uint8_t>(title[i]), 0x1E);
  }
  // The shadow: attributes only, one column right and one row down.
  for (int row = top + 1; row <= bottom + 1; ++row) {
    uint16_t& cell = console->Cells()[(row - 1) * kScreenColumns + right];
    cell = static_cast<uint16_t>((cell & 0xFF) | 0x08 << 8);
  }
  for (int column = left + 1; column <= right + 1; ++column) {
    uint16_t& cell = console->Cells()[bottom * kScreenColumns + column - 1];
    cell = static_cast<uint16_t>((cell & 0xFF) | 0x08 << 8);
  }
  // Every foreground on black, then every background.
  for (int c = 0; c < 16; ++c) Put(console, 2 + c, 20, 'A' + c, static_cast<uint8_t>(c));
  for (int c = 0; c < 8; ++c) Put(console, 2 + c, 21, '0' + c, static_cast<uint8_t>(c << 4 | 0x0F));
  // The bottom-right cell must not scroll the screen.
  Put(console, kScreenColumns, console->Rows(), 'Z', 0x4F);
  console->SetCursor(12, 7);
}

}  // namespace

int main() {
  zr::platform::SignalWatch signals;
  std::unique_ptr<zr::platform::Clock> clock = zr::platform::MakeClockFromEnvironment();
  std::string error;
  std::unique_ptr<Console> console = zr::platform::MakeConsole(clock.get(), &error);
  if (!console) {
    std::fprintf(stderr, "console_frame: %s\n", error.c_str());
    return 2;
  }
  Draw(console.get());
  for (;;) {
    if (console->KeyWaiting(1000)) {
      const zr::platform::Key key = console->ReadKey();
      if (key.code == 'q' && !key.extended) break;
      if (key.code == 't' && !key.extended) {
        console->SetRows(console->Rows() == 25 ? 50 : 25);
        Draw(console.get());
      }
    }
    if (zr::platform::SignalPending() != 0) {
      const int signal_number = zr::platform::SignalPending();
      zr::platform::BeginSignalEnd();
      console->Restore();
      return 128 + signal_number;
    }
  }
  console->Restore();
  return 0;
}
