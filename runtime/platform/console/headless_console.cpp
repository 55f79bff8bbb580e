/*
 * Plays a parsed key script against a screen held in memory. KeyWaiting and ReadKey work on one
 * queue of script items: commands at its head are carried out first, a wait then moves the clock,
 * and a key is handed to the program. Both share the end time of a wait in progress, so one can
 * finish a wait the other began. Tones and pictures are only recorded, and the read-back methods
 * turn the cells into text and attribute rows for callers and snapshots.
 */
#include "runtime/platform/console/headless_console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "runtime/platform/clock.h"
#include "runtime/platform/cp437.h"

namespace zr::platform {
namespace {

// Character 0x20 (a space) in the low byte, attribute 0x07 in the high byte, so a fresh row reads
// back as spaces and "07" pairs.
constexpr uint16_t kBlankCell = 0x0720;

const char* ShapeName(CursorShape shape) {
  switch (shape) {
    case CursorShape::kHidden: return "hidden";
    case CursorShape::kInsert: return "insert";
    case CursorShape::kNormal: break;
  }
  return "normal";
}

// std::exit does not unwind the stack, so a console that is a local variable is not destroyed on
// this path.
[[noreturn]] void EndWithMessage(const std::string& message, int code) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace

std::string FormatSnapshot(const Snapshot& snapshot) {
  std::string out = "--- snapshot";
  // An empty label leaves out its space too, so the header reads "--- snapshot rows=25".
  if (!snapshot.label.empty()) out += " " + snapshot.label;
  out += " rows=" + std::to_string(snapshot.rows) + " cursor=" +
         std::to_string(snapshot.cursor_column) + "," +
         std::to_string(snapshot.cursor_row) + " " + ShapeName(snapshot.cursor_shape) +
         "\n";
  for (const std::string& row : snapshot.text) out += row + "\n";
  out += "--- attributes\n";
  for (const std::string& row : snapshot.attributes) out += row + "\n";
  if (!snapshot.image.empty()) out += "--- image " + snapshot.image + "\n";
  return out;
}

std::string ImageText(const ImageRecord& image) {
  char checksum[16];
  // Eight hex digits and the closing zero take 9 of the 16 bytes; the zero padding keeps the width
  // the same for small checksums.
  std::snprintf(checksum, sizeof checksum, "%08x", image.checksum);
  return image.label + " at " + std::to_string(image.area.column) + "," +
         std::to_string(image.area.row) + " size " + std::to_string(image.area.width) + "x" +
         std::to_string(image.area.height) + " cells pixels " +
         std::to_string(image.pixel_width) + "x" + std::to_string(image.pixel_height) +
         " checksum " + checksum;
}

void HeadlessConsole::ShowImage(const ImagePixels& pixels, const ImageArea& area,
                                std::string_view label) {
  ImageRecord record;
  record.label = std::string(label);
  record.area = area;
  record.pixel_width = pixels.width;
  record.pixel_height = pixels.height;
  // The XOR comes before the multiplication, as FNV-1a requires, and the product is meant to wrap
  // at 32 bits. With no pixel bytes the checksum stays at this starting value.
  uint32_t hash = 2166136261u;
  for (uint8_t b : pixels.rgba) hash = (hash ^ b) * 16777619u;
  record.checksum = hash;
  // The record goes in before the flag is set: wherever image_shown_ is true, images_.back() is
  // read without a check for an empty list. ClearImage drops only the flag, so the history stays.
  images_.push_back(std::move(record));
  image_shown_ = true;
}

HeadlessConsole::HeadlessConsole(Clock* clock, std::string_view key_script,
                                 HeadlessOptions options)
    : clock_(clock), options_(std::move(options)) {
  // With at least 25 rows here, a setting such as 10 behaves like a 25-row terminal.
  options_.terminal_rows = std::clamp(options_.terminal_rows, 25, 200);
  cells_.fill(kBlankCell);
  AddKeys(key_script);
}

int HeadlessConsole::TallRows() const {
  if (options_.terminal_rows >= 50) return 50;
  if (options_.terminal_rows >= 43) return 43;
  return 25;
}

int HeadlessConsole::SetRows(int rows) {
  // Any count other than 25 asks for the tall mode, not for that exact count: SetRows(30) on a
  // 50-row terminal gives 50. The cells are left as they are.
  rows_ = rows == 25 ? 25 : TallRows();
  cursor_row_ = std::min(cursor_row_, rows_);
  return rows_;
}

void HeadlessConsole::Present() { ++present_count_; }

void HeadlessConsole::SetCursor(int column, int row) {
  cursor_column_ = std::clamp(column, 1, kScreenColumns);
  cursor_row_ = std::clamp(row, 1, kMaxScreenRows);
}

void HeadlessConsole::GetCursor(int* column, int* row) const {
  *column = cursor_column_;
  *row = cursor_row_;
}

// Stops at the first key or wait, so afterwards the head of the script is one of those or the
// script is empty. Both callers rely on this, since they take a head that is not a key to be a
// wait.
void HeadlessConsole::RunCommands() {
  while (!script_.empty()) {
    ScriptItem& item = script_.front();
    if (item.kind == ScriptItem::Kind::kSnapshot) {
      Snapshot snap = TakeSnapshot(item.label);
      if (!options_.snapshot_path.empty()) {
        // Opened anew for each snapshot in append mode, so earlier ones are kept and a reader
        // finds this one complete once the stream closes. A failed open also shows in the check
        // below.
        std::ofstream file(options_.snapshot_path, std::ios::app | std::ios::binary);
        file << FormatSnapshot(snap);
        if (!file) {
          EndWithMessage("headless console: cannot write the snapshot file " +
                             options_.snapshot_path,
                         2);
        }
      }
      snapshots_.push_back(std::move(snap));
      script_.pop_front();
    } else if (item.kind == ScriptItem::Kind::kShift) {
      shift_ = item.shift;
      script_.pop_front();
    } else if (item.kind == ScriptItem::Kind::kSync) {
      // The meeting: "here" written into the pipe (the open waits for the
      // test to read), then whatever the test writes read to its end (the
      // open waits for the test to write). Both waits are in the kernel.
      const std::string path = item.label;
      // The item is gone after this, which is why the path was copied first.
      script_.pop_front();
      {
        // The inner block closes the stream, so the other side sees the end of "here" before this
        // side opens the path for reading.
        std::ofstream out(path, std::ios::binary);
        out << "here\n";
      }
      std::ifstream in(path, std::ios::binary);
      std::string ignored;
      while (std::getline(in, ignored)) {
      }
    } else {
      return;
    }
  }
}

// A handler that throws leaves from here, so the message and the exit are reached only without a
// handler or when it returns.
void HeadlessConsole::EndRun(const char* what) {
  if (used_up_) used_up_();
  EndWithMessage(std::string("headless console: the key script is used up (") +
                     what + " after " + std::to_string(keys_read_) +
                     " keys); ending the run",
                 kScriptUsedUpExit);
}

// Spends at most one slice of a wait per call. With "<wait 30>x" and slices of 20 from time 0, the
// first call moves the clock to 20, the second by the remaining 10 to 30, both giving false, and
// the third finds the key.
bool HeadlessConsole::KeyWaiting(int wait_ms) {
  Present();
  RunCommands();
  while (!script_.empty()) {
    ScriptItem& item = script_.front();
    if (item.kind == ScriptItem::Kind::kKey) return true;
    // A wait: the clock moves towards its end, by at most wait_ms.
    const int64_t now = clock_->MonotonicMs();
    // The end is fixed when the wait is first seen and kept over later calls; -1 means none is
    // fixed yet. That is how time slept elsewhere counts towards it.
    if (wait_end_ms_ < 0) wait_end_ms_ = now + item.ms;
    // The wait ran out before this call, so none of wait_ms is used and the next item is looked
    // at. A following wait starts from now: if a wait due at 10 is noticed at 25, a next one of 10
    // ends at 35.
    if (now >= wait_end_ms_) {
      wait_end_ms_ = -1;
      script_.pop_front();
      RunCommands();
      continue;
    }
    // A negative wait_ms counts as 0, which leaves the clock alone.
    const int64_t step = std::min<int64_t>(std::max(wait_ms, 0), wait_end_ms_ - now);
    if (step > 0) clock_->SleepMs(step);
    // Commands behind the finished wait run now, but the answer is still false: a key behind it is
    // reported by the next call.
    if (clock_->MonotonicMs() >= wait_end_ms_) {
      wait_end_ms_ = -1;
      script_.pop_front();
      RunCommands();
    }
    return false;
  }
  // Reached only with an empty script.
  if (wait_ms > 0) EndRun("waiting for a key");
  return false;
}

Key HeadlessConsole::ReadKey() {
  for (;;) {
    Present();
    RunCommands();
    // Checked after RunCommands, because trailing commands may have emptied the script.
    if (script_.empty()) EndRun("reading a key");
    ScriptItem& item = script_.front();
    if (item.kind == ScriptItem::Kind::kKey) {
      const Key key = item.key;
      script_.pop_front();
      ++keys_read_;
      // Commands after the key wait until the program has handled it: they
      // run when it next looks for a key.
      return key;
    }
    // A wait before the next key: let it pass.
    const int64_t now = clock_->MonotonicMs();
    // A wait partly spent in KeyWaiting keeps its end, so only the rest is slept: 30 ms of a 50 ms
    // wait after a slice of 20.
    if (wait_end_ms_ < 0) wait_end_ms_ = now + item.ms;
    if (now < wait_end_ms_) clock_->SleepMs(wait_end_ms_ - now);
    wait_end_ms_ = -1;
    script_.pop_front();
  }
}

void HeadlessConsole::FlushKeys() {}

void HeadlessConsole::Tone(int frequency_hz, int duration_ms) {
  tones_.push_back({frequency_hz, duration_ms, clock_->MonotonicMs()});
}

std::vector<std::string> HeadlessConsole::TextRows() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= rows_; ++r) rows.push_back(TextAt(1, r, kScreenColumns));
  return rows;
}

std::string HeadlessConsole::Text() const {
  std::string out;
  for (const std::string& row : TextRows()) out += row + "\n";
  return out;
}

// Length counts cells, not bytes, as one character can take several bytes in UTF-8. Text is cut at
// the right edge and does not wrap; a start off the screen gives an empty string.
std::string HeadlessConsole::TextAt(int column, int row, int length) const {
  std::string out;
  if (row < 1 || row > kMaxScreenRows || column < 1) return out;
  for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
    AppendCp437AsUtf8(CharAt(c, row), &out);
  }
  return out;
}

std::vector<std::string> HeadlessConsole::AttributeRows() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> rows;
  for (int r = 1; r <= rows_; ++r) {
    std::string row;
    for (int c = 1; c <= kScreenColumns; ++c) {
      const uint8_t a = AttributeAt(c, r);
      // High half first, so 0x1F becomes "1F" and column c starts at offset 2 * (c - 1) of the
      // row.
      row += kHex[a >> 4];
      row += kHex[a & 15];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

uint8_t HeadlessConsole::CharAt(int column, int row) const {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kMaxScreenRows) {
    return 0;
  }
  // Columns and rows count from 1: column 79 of row 25 is cell 24 * 80 + 78 = 1998.
  return static_cast<uint8_t>(cells_[(row - 1) * kScreenColumns + column - 1] & 0xFF);
}

uint8_t HeadlessConsole::AttributeAt(int column, int row) const {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kMaxScreenRows) {
    return 0;
  }
  return static_cast<uint8_t>(cells_[(row - 1) * kScreenColumns + column - 1] >> 8);
}

Snapshot HeadlessConsole::TakeSnapshot(std::string label) const {
  Snapshot snap;
  snap.label = std::move(label);
  snap.rows = rows_;
  snap.text = TextRows();
  snap.attributes = AttributeRows();
  snap.cursor_column = cursor_column_;
  snap.cursor_row = cursor_row_;
  snap.cursor_shape = cursor_shape_;
  if (image_shown_) snap.image = ImageText(images_.back());
  return snap;
}

void HeadlessConsole::AddKeys(std::string_view key_script) {
  std::vector<ScriptItem> items;
  std::string error;
  // Parsed into a list of its own and then appended, so items still waiting in the script come
  // before the new ones.
  if (!ParseKeyScript(key_script, &items, &error)) {
    EndWithMessage("headless console: " + error, 2);
  }
  script_.insert(script_.end(), items.begin(), items.end());
}

void HeadlessConsole::AddKey(Key key) {
  ScriptItem item;
  item.kind = ScriptItem::Kind::kKey;
  item.key = key;
  script_.push_back(item);
}

}  // namespace zr::platform
