// Helpers shared by the store's tests: a scratch directory, a FailureUi that
// records what it is asked to show, and a store set up with both.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/suite_test_support.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace zr::store::testing {

// Records rows, hands out scripted keys, and records the end of the program
// instead of ending it.
class RecordingUi final : public FailureUi {
 public:
  void ShowRow(int row, std::string_view text) override {
    rows[row] = std::string(text);
    shown.push_back(std::string(text));
  }
  void ClearRow(int row) override { rows[row].clear(); }
  int ReadKey() override {
    ++keys_read;
    if (keys.empty()) return 'x';
    const int k = keys.front();
    keys.pop_front();
    return k;
  }
  void EndProgram(int exit_code) override { exit_codes.push_back(exit_code); }

  std::map<int, std::string> rows;
  std::vector<std::string> shown;
  std::deque<int> keys;
  int keys_read = 0;
  std::vector<int> exit_codes;
};

// Joins texts and numbers into one string (written out rather than with
// operator+, which GCC 12 warns about wrongly when optimising).
inline void AppendTo(std::string&) {}
template <typename First, typename... Rest>
void AppendTo(std::string& out, const First& first, const Rest&... rest) {
  if constexpr (std::is_arithmetic_v<First>) {
    out.append(std::to_string(first));
  } else {
    out.append(first);
  }
  AppendTo(out, rest...);
}
template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  AppendTo(out, parts...);
  return out;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A fresh store over a scratch directory; the report file goes there too.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest()
      : clock_(platform::LocalTime{2024, 3, 5, 9, 7, 3, 0, 2}), store_(clock_, ui_) {
    dir_ = platform::testing::MakeTestDirectory("zr_store_");
    store_.set_report_path(Path("ZRIOERR.OR"));
  }
  ~StoreTest() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  bool Failed() const { return !ui_.exit_codes.empty(); }

  platform::VirtualClock clock_;
  RecordingUi ui_;
  Store store_;
  std::filesystem::path dir_;
};

}  // namespace zr::store::testing
