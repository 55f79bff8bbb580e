/*
 * Writes each failure row as one flushed line on the standard error, so row numbers are ignored
 * and clearing a row does nothing.
 */
#include "runtime/store/failure_ui.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/platform/exit_steps.h"

namespace zr::store {

void ConsoleFailureUi::ShowRow(int /*row*/, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void ConsoleFailureUi::ClearRow(int /*row*/) {}

int ConsoleFailureUi::ReadKey() {
  const int c = std::getchar();
  return c == EOF ? -1 : c;
}

void ConsoleFailureUi::EndProgram(int exit_code) {
  // Comes first because std::exit does not return.
  if (exit_steps_ != nullptr) exit_steps_->RunAll();
  std::exit(exit_code);
}

}  // namespace zr::store
