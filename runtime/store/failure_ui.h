// What the record store shows when a failure ends the program, and how it
// asks about a locked index.
//
// The store stays independent of the screen layer: the screen layer gives
// the store its own FailureUi that writes on the program's screen. Until a
// program does so, ConsoleFailureUi writes plain lines on the standard error
// and reads keys from the standard input.
#pragma once

#include <string_view>

namespace zr::platform {
class ExitSteps;
}

namespace zr::store {

class FailureUi {
 public:
  virtual ~FailureUi() = default;
  // Clears row (1 = top) to the end of the line and writes text at its start.
  virtual void ShowRow(int row, std::string_view text) = 0;
  // Clears row to the end of the line.
  virtual void ClearRow(int row) = 0;
  // Waits for one key and returns its character code (0 for an extended
  // key, -1 when no key can come any more).
  virtual int ReadKey() = 0;
  // Runs the program's exit steps and ends it with exit_code. A test's
  // version may record the call and return; the store then stops the
  // operation that failed.
  virtual void EndProgram(int exit_code) = 0;
  // False for a program without a screen: the failure is then shown as one
  // line and no key is waited for.
  virtual bool asks_for_key() const { return true; }
};

// Plain console output: each row is one line on the standard error, keys are
// bytes of the standard input (the end of the input counts as a key).
class ConsoleFailureUi final : public FailureUi {
 public:
  // exit_steps (may be null) are run before the program ends.
  explicit ConsoleFailureUi(platform::ExitSteps* exit_steps) : exit_steps_(exit_steps) {}
  void ShowRow(int row, std::string_view text) override;
  void ClearRow(int row) override;
  int ReadKey() override;
  void EndProgram(int exit_code) override;

 private:
  platform::ExitSteps* exit_steps_;
};

}  // namespace zr::store
