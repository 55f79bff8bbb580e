// The record store's fatal screen on the program's own screen: each row is
// cleared across the whole screen and written from column 1 (cut at the
// screen's width, every character shown as itself), rows outside the screen
// are left alone, the key is read through the keyboard layer (an extended
// key reads as 0), and the end runs the program's exit steps.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"
#include "runtime/store/failure_ui.h"

namespace zr::program {

class ScreenFailureUi final : public store::FailureUi {
 public:
  // The screen and keyboard must outlive this. end runs the exit steps and
  // ends the program with the code.
  ScreenFailureUi(screen::Screen& screen, screen::Keyboard& keyboard,
                  std::function<void(int exit_code)> end)
      : screen_(screen), keyboard_(keyboard), end_(std::move(end)) {}

  void ShowRow(int row, std::string_view text) override;
  void ClearRow(int row) override;
  int ReadKey() override;
  void EndProgram(int exit_code) override { end_(exit_code); }

 private:
  screen::Screen& screen_;
  screen::Keyboard& keyboard_;
  std::function<void(int)> end_;
};

}  // namespace zr::program
