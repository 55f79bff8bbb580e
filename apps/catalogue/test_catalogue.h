// Test support: a fresh record store over a scratch directory, with a
// failure UI that records the end of the program instead of ending it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/suite_test_support.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace zr::catalogue::testing {

// EndProgram returns here, so the code that reported the failure runs on after it; tests look at
// exit_codes to learn that the program would have ended. ReadKey answers at once, so no failure
// can leave a test waiting for a key.
class RecordingFailureUi final : public store::FailureUi {
 public:
  void ShowRow(int, std::string_view text) override { rows.emplace_back(text); }
  void ClearRow(int) override {}
  int ReadKey() override { return 13; }
  void EndProgram(int exit_code) override { exit_codes.push_back(exit_code); }

  std::vector<std::string> rows;
  std::vector<int> exit_codes;
};

// A file that is missing or cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest() : clock_(platform::LocalTime{2024, 3, 5, 9, 0, 0, 0, 2}), store_(clock_, ui_) {
    dir_ = platform::testing::MakeTestDirectory("zr_keepsake_");
    store_.set_report_path(Path("ZRIOERR.OR"));
  }
  // The error code keeps a failed removal from throwing out of the destructor.
  ~CatalogueTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Dir() const { return dir_.string(); }
  // True once EndProgram was called, whatever the exit code, 0 included.
  bool Failed() const { return !ui_.exit_codes.empty(); }

  // clock_ and ui_ must stay declared before store_, which is constructed from both.
  platform::VirtualClock clock_;
  RecordingFailureUi ui_;
  store::Store store_;
  std::filesystem::path dir_;
};

}  // namespace zr::catalogue::testing
