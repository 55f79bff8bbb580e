// browser-bench: how long the List of Records takes on a large catalogue.
//
// Builds a data file of N item-like records (255 bytes, default 1,000,000)
// with an index of 40-character keys over them in a scratch directory, then
// runs the record browser on the headless console and times three things,
// each from the moment the browser has a key in hand to the moment it asks
// for the next one (the work the user waits for):
//   open    ListRecords called with a start key until it waits for a key;
//   PgDn    ten moves down, every line read and drawn;
//   search  one typed character: the index searched and the list filled.
// The deliberate 100 ms pause after opening runs on a virtual clock and is
// not counted. Each figure is measured over many start points spread over
// the index; the median and the worst are printed in milliseconds.
//
// Usage: browser-bench [records] [directory]
//   The directory (default: a fresh one under the system's temporary
//   directory) is removed at the end unless it was given.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/menus/browser.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/screen/attributes.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kRecordSize = 255;
constexpr int kKeyLength = 40;
constexpr int kDescriptionOffset = 4 + 41;
constexpr int kSourceOffset = 4 + 82;

// The headless console, with the moment of every key handed out noted, so
// that the time a key's work took is the gap to the next read.
class TimedConsole final : public zr::platform::Console {
 public:
  explicit TimedConsole(zr::platform::Clock* clock) : inner_(clock, "") {}

  uint16_t* Cells() override { return inner_.Cells(); }
  int Rows() const override { return inner_.Rows(); }
  int TallRows() const override { return inner_.TallRows(); }
  int SetRows(int rows) override { return inner_.SetRows(rows); }
  bool Monochrome() const override { return inner_.Monochrome(); }
  void Present() override { inner_.Present(); }
  void Invalidate() override { inner_.Invalidate(); }
  void SetCursor(int column, int row) override { inner_.SetCursor(column, row); }
  void GetCursor(int* column, int* row) const override { inner_.GetCursor(column, row); }
  void SetCursorShape(zr::platform::CursorShape shape) override { inner_.SetCursorShape(shape); }
  zr::platform::CursorShape GetCursorShape() const override { return inner_.GetCursorShape(); }
  bool KeyWaiting(int wait_ms) override {
    if (!asked_) {
      asked_ = true;
      asked_at_ = Steady::now();
    }
    return inner_.KeyWaiting(wait_ms);
  }
  zr::platform::Key ReadKey() override {
    const zr::platform::Key key = inner_.ReadKey();
    asked_ = false;
    reads_.push_back(asked_at_);
    return key;
  }
  void FlushKeys() override { inner_.FlushKeys(); }
  uint8_t ShiftState() override { return inner_.ShiftState(); }
  void Tone(int frequency_hz, int duration_ms) override { inner_.Tone(frequency_hz, duration_ms); }
  void Restore() override { inner_.Restore(); }

  zr::platform::HeadlessConsole& inner() { return inner_; }
  // When the program first looked for each key read so far.
  std::vector<Steady::time_point>& reads() { return reads_; }

 private:
  zr::platform::HeadlessConsole inner_;
  bool asked_ = false;
  Steady::time_point asked_at_;
  std::vector<Steady::time_point> reads_;
};

class QuietFailureUi final : public zr::store::FailureUi {
 public:
  void ShowRow(int, std::string_view text) override {
    std::fprintf(stderr, "store: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void ClearRow(int) override {}
  int ReadKey() override { return -1; }
  void EndProgram(int exit_code) override { std::exit(exit_code == 0 ? 1 : exit_code); }
};

// The key of entry i of n: a word made of three letters spread over the
// alphabet in key order, then the entry's number, so keys ascend with i.
std::string KeyOf(int64_t i, int64_t n) {
  const int64_t span = 26 * 26 * 26;
  const int64_t w = i * span / n;
  char text[48];
  std::snprintf(text, sizeof text, "%c%c%c ITEM %09lld", static_cast<char>('A' + w / 676),
                static_cast<char>('A' + (w / 26) % 26), static_cast<char>('A' + w % 26),
                static_cast<long long>(i));
  return text;
}

double Ms(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
  std::vector<double> ms;
  void Print(const char* what) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-8s median %7.3f ms   worst %7.3f ms   (%zu runs)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int64_t n = argc > 1 ? std::atoll(argv[1]) : 1000000;
  if (n < 100) {
    std::fprintf(stderr, "browser-bench: at least 100 records\n");
    return 2;
  }
  const bool keep = argc > 2;
  std::random_device random;
  const fs::path dir =
      keep ? fs::path(argv[2])
           : fs::temp_directory_path() / ("zr_browser_bench_" + std::to_string(random()));
  fs::create_directories(dir);

  zr::platform::VirtualClock clock(zr::platform::LocalTime{2024, 5, 1, 9, 0, 0, 0, 3});
  QuietFailureUi ui;
  zr::store::Store store(clock, ui);
  zr::store::DataFile data;
  zr::store::IndexFile index;

  // The files: record r holds entry perm[r - 1], so walking the index reads
  // records all over the data file.
  const Steady::time_point built_from = Steady::now();
  store.CreateDataFile(data, (dir / "BENCH.DAT").string(), kRecordSize);
  store.CreateIndex(index, (dir / "BENCH.K1").string(), kKeyLength, true);
  std::vector<int32_t> record_of(static_cast<size_t>(n));
  {
    std::vector<int64_t> perm(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) perm[static_cast<size_t>(i)] = i;
    std::mt19937_64 shuffle(42);
    std::shuffle(perm.begin(), perm.end(), shuffle);
    std::array<uint8_t, kRecordSize> record{};
    for (int64_t r = 0; r < n; ++r) {
      const int64_t entry = perm[static_cast<size_t>(r)];
      std::memset(record.data(), 0, record.size());
      std::memset(record.data() + 4, ' ', kRecordSize - 4);
      const std::string key = KeyOf(entry, n);
      std::memcpy(record.data() + 4, key.data(), key.size());
      std::memcpy(record.data() + kDescriptionOffset, "Pocket watch, silver case", 25);
      std::memcpy(record.data() + kSourceOffset, "WALTHAM", 7);
      int32_t number = 0;
      store.AddRecord(data, &number, record.data());
      record_of[static_cast<size_t>(entry)] = number;
    }
  }
  for (int64_t i = 0; i < n; ++i) {
    zr::store::Key key(KeyOf(i, n));
    store.AddKey(index, record_of[static_cast<size_t>(i)], key);
  }
  store.FlushIndex(index);
  store.FlushDataFile(data);
  std::printf("browser-bench: %lld records, files built in %.1f s\n", static_cast<long long>(n),
              Ms(Steady::now() - built_from) / 1000.0);

  TimedConsole console(&clock);
  zr::screen::Keyboard keyboard(console, clock);
  zr::screen::Screen screen(console, clock, zr::screen::ScreenEnvironment{});
  screen.ScrInit(nullptr);
  zr::screen::DisplayAttributes attributes;
  zr::menus::RecordBrowser browser(screen, keyboard, store, attributes);
  browser.Start();

  std::array<uint8_t, kRecordSize> buffer{};
  browser.SetReadHook([&](int, int32_t record) {
    store.GetRecord(data, record, buffer.data());
    return store.locked_record();
  });
  browser.SetLineHook([&](char mode, int, int) {
    std::string line;
    if (mode == 'H') {
      line = "Listed in \"Type of Item\" sequence";
    } else {
      const char* b = reinterpret_cast<const char*>(buffer.data());
      line.append(b + 4, 40).append("\xB3").append(b + kDescriptionOffset, 40);
      line.append("\xB3").append(b + kSourceOffset, 40);
    }
    line.resize(255, ' ');
    return line;
  });

  zr::menus::BrowseLayout layout{2, 2, 78, 21};  // the largest list of 25 rows
  Figures open, page, search;
  const int runs = 200;
  std::mt19937_64 starts(7);
  for (int run = 0; run < runs; ++run) {
    const int64_t at = static_cast<int64_t>(starts() % static_cast<uint64_t>(n));
    const std::string start = KeyOf(at, n).substr(0, 8);
    const char typed = static_cast<char>('A' + starts() % 26);
    console.reads().clear();
    console.inner().AddKeys(std::string("<PgDn>") + typed + "<Esc>");
    const Steady::time_point called = Steady::now();
    const int32_t result = browser.ListRecords(1, 1, start, index, &layout);
    if (result != 0 || console.reads().size() != 3) {
      std::fprintf(stderr, "browser-bench: unexpected end of the list (%d)\n", result);
      return 1;
    }
    const std::vector<Steady::time_point>& t = console.reads();
    open.ms.push_back(Ms(t[0] - called));
    page.ms.push_back(Ms(t[1] - t[0]));
    search.ms.push_back(Ms(t[2] - t[1]));
  }
  open.Print("open");
  page.Print("PgDn");
  search.Print("search");

  store.CloseIndex(index);
  store.CloseDataFile(data);
  if (!keep) {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  return 0;
}
