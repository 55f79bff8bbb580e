// Measures the terminal console: the bytes sent when one character is typed
// into a field of the top window (through the screen writer, and through
// the terminal when one is attached), and the processor time used while
// waiting 5 seconds for a key that does not come.
//
//   zr_console_bench          prints the figures
#include <sys/resource.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "runtime/platform/console/screen_writer.h"
#include "runtime/platform/console/terminal_console.h"

namespace zr::platform {
namespace {

constexpr int kFieldColumn = 20;
constexpr int kFieldRow = 10;
constexpr int kFieldWidth = 30;

void Set(uint16_t* cells, int column, int row, uint8_t ch, uint8_t attr) {
  cells[(row - 1) * kScreenColumns + column - 1] = static_cast<uint16_t>(ch | attr << 8);
}

// A background, a framed window in white on blue with a title, an empty
// field in black on grey and a status line.
void DrawForm(uint16_t* cells) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) Set(cells, c, r, 0xB1, 0x17);
  }
  for (int r = 5; r <= 15; ++r) {
    for (int c = 10; c <= 60; ++c) {
      const bool edge_row = r == 5 || r == 15;
      const bool edge_column = c == 10 || c == 60;
      Set(cells, c, r, edge_row ? 0xCD : edge_column ? 0xBA : ' ', 0x1F);
    }
  }
  for (int c = 0; c < kFieldWidth; ++c) Set(cells, kFieldColumn + c, kFieldRow, ' ', 0x70);
  for (int c = 1; c <= kScreenColumns; ++c) Set(cells, c, 25, ' ', 0x30);
}

double CpuSeconds() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Bytes for each character typed into the field, through the writer alone.
void WriterFigures() {
  std::array<uint16_t, kScreenCells> cells{};
  DrawForm(cells.data());
  ScreenWriter writer{WriterOptions()};
  CursorState cursor{kFieldColumn, kFieldRow, CursorShape::kNormal};
  std::string out;
  writer.Render(cells.data(), 25, cursor, &out);
  std::printf("full screen: %zu bytes\n", out.size());
  size_t most = 0;
  size_t total = 0;
  const std::string typed = "Pocket watch, silver, 1890";
  for (size_t i = 0; i < typed.size(); ++i) {
    Set(cells.data(), kFieldColumn + static_cast<int>(i), kFieldRow,
        static_cast<uint8_t>(typed[i]), 0x70);
    cursor.column = kFieldColumn + static_cast<int>(i) + 1;
    out.clear();
    writer.Render(cells.data(), 25, cursor, &out);
    most = std::max(most, out.size());
    total += out.size();
  }
  std::printf("typing %zu characters into a field: at most %zu bytes for one, %zu in all\n",
              typed.size(), most, total);
  // The worst case: the terminal's cursor was elsewhere (a clock on the
  // status line was just updated) and the colour differs.
  Set(cells.data(), 70, 25, '9', 0x30);
  out.clear();
  writer.Render(cells.data(), 25, cursor, &out);
  Set(cells.data(), kFieldColumn + static_cast<int>(typed.size()), kFieldRow, 'x', 0x70);
  cursor.column += 1;
  out.clear();
  writer.Render(cells.data(), 25, cursor, &out);
  std::printf("one character after a status-line update: %zu bytes\n", out.size());
}

void TerminalFigures() {
  std::string error;
  std::unique_ptr<TerminalConsole> console =
      TerminalConsole::Open(TerminalSettingsFromEnvironment(), &error);
  if (!console) {
    std::printf("no terminal (%s): terminal figures skipped\n", error.c_str());
    return;
  }
  DrawForm(console->Cells());
  console->SetCursor(kFieldColumn, kFieldRow);
  console->Present();
  const uint64_t before = console->bytes_written();
  Set(console->Cells(), kFieldColumn, kFieldRow, 'P', 0x70);
  console->SetCursor(kFieldColumn + 1, kFieldRow);
  console->Present();
  const uint64_t typed_bytes = console->bytes_written() - before;

  double cpu0 = CpuSeconds();
  double wall0 = WallSeconds();
  console->KeyWaiting(5000);
  const double one_wait_cpu = CpuSeconds() - cpu0;
  const double one_wait_wall = WallSeconds() - wall0;

  cpu0 = CpuSeconds();
  wall0 = WallSeconds();
  for (int i = 0; i < 250; ++i) console->KeyWaiting(20);
  const double sliced_cpu = CpuSeconds() - cpu0;
  const double sliced_wall = WallSeconds() - wall0;
  console->Restore();
  std::printf("TERM=%s: one character typed sent %llu bytes to the terminal\n",
              console->description().name.c_str(),
              static_cast<unsigned long long>(typed_bytes));
  std::printf("waiting %.2f s for a key in one wait: %.4f s of processor time (%.3f%%)\n",
              one_wait_wall, one_wait_cpu, 100.0 * one_wait_cpu / one_wait_wall);
  std::printf("waiting %.2f s in 20 ms slices: %.4f s of processor time (%.3f%%)\n",
              sliced_wall, sliced_cpu, 100.0 * sliced_cpu / sliced_wall);
}

}  // namespace
}  // namespace zr::platform

int main() {
  zr::platform::WriterFigures();
  zr::platform::TerminalFigures();
  return 0;
}
