/*
 * Draws failure text straight onto the program's own screen, blanking a row before writing it so
 * that a shorter text leaves nothing of the old one.
 */
#include "runtime/program/fatal_screen.h"

#include <string>

#include "runtime/fields/picture.h"

namespace zr::program {

namespace {
constexpr uint8_t kFatalAttribute = 0x07;
}

void ScreenFailureUi::ClearRow(int row) {
  if (row < 1 || row > screen_.rows()) return;
  screen_.WinWrite(std::string(static_cast<size_t>(screen_.columns()), ' '), kFatalAttribute, 1,
                   row, nullptr);
}

void ScreenFailureUi::ShowRow(int row, std::string_view text) {
  ClearRow(row);
  // The check inside ClearRow only leaves ClearRow, so the write below needs its own.
  if (row < 1 || row > screen_.rows()) return;
  screen_.WinWrite(fields::LiteralText(text.substr(0, static_cast<size_t>(screen_.columns()))),
                   kFatalAttribute, 1, row, nullptr);
}

int ScreenFailureUi::ReadKey() {
  const uint8_t k = keyboard_.KbdRead();
  return keyboard_.extended() != 0 ? 0 : k;
}

}  // namespace zr::program
