// The record store's fatal screen on the recovery program's own screen: the
// rows are written on the text screen, the key is read through the keyboard
// layer, and the end runs the program's exit steps.
#pragma once

#include <functional>

#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"
#include "runtime/store/failure_ui.h"

namespace zr::salvo {

class ScreenFailureUi final : public store::FailureUi {
 public:
  // end runs the exit steps and ends the program with the code.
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

}  // namespace zr::salvo
