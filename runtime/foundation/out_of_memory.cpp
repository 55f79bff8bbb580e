/*
 * Ends the program with a visible message when an allocation fails. The constructor sets aside a
 * reserve and registers a static hook; the hook finds the box through g_installed_box and calls
 * Show, which frees the reserve, reports, runs the exit steps and calls the ender. The hook and
 * the pointer are process-wide, so just one box at a time can hold them.
 */
#include "runtime/foundation/out_of_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace zr::foundation {
namespace {

constexpr size_t kReserveBytes = 64 * 1024;
constexpr uint8_t kCornerTopLeft = 218;
constexpr uint8_t kHorizontal = 196;
constexpr uint8_t kCornerTopRight = 191;
constexpr uint8_t kVertical = 179;
constexpr uint8_t kCornerBottomLeft = 192;
constexpr uint8_t kCornerBottomRight = 217;

// The box that the allocator's failure hook reaches (see the header).
OutOfMemoryBox* g_installed_box = nullptr;

// The low byte is the character, the high byte the attribute: 'N' (0x4E) with 0x70 gives 0x704E.
uint16_t Cell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
}

}  // namespace

void ClearScreenCells(uint16_t* cells) {
  for (int i = 0; i < platform::kScreenCells; ++i) cells[i] = Cell(' ', kPlainAttribute);
}

void DrawOutOfMemoryBox(uint16_t* cells) {
  const int n = static_cast<int>(kOutOfMemoryMessage.size());
  // With 43 characters the box starts at column 18 and, being 47 wide, ends at 64.
  const int first_column = (80 - n) / 2;  // from 1
  const int width = n + 4;
  auto put = [&](int row, int column, uint8_t character) {
    cells[(row - 1) * platform::kScreenColumns + (column - 1)] = Cell(character, kOutOfMemoryAttribute);
  };
  for (int i = 0; i < width; ++i) {
    const int column = first_column + i;
    const bool left = i == 0;
    const bool right = i == width - 1;
    put(10, column, left ? kCornerTopLeft : right ? kCornerTopRight : kHorizontal);
    put(12, column, left ? kCornerBottomLeft : right ? kCornerBottomRight : kHorizontal);
    uint8_t middle = ' ';
    if (left || right) {
      middle = kVertical;
    } else if (i >= 2 && i < 2 + n) {
      middle = static_cast<uint8_t>(kOutOfMemoryMessage[static_cast<size_t>(i - 2)]);
    }
    put(11, column, middle);
  }
}

OutOfMemoryBox::OutOfMemoryBox(platform::ExitSteps& steps, std::function<void(int)> ender)
    : steps_(steps), ender_(std::move(ender)) {
  if (g_installed_box != nullptr) return;
  // Taken before the hook is set, so a failure here does not lead into a half-built box.
  reserve_.reset(new char[kReserveBytes]);
  g_installed_box = this;
  std::set_new_handler(&OutOfMemoryBox::OnAllocationFailure);
  installed_ = true;
}

OutOfMemoryBox::~OutOfMemoryBox() { Uninstall(); }

void OutOfMemoryBox::Uninstall() {
  // A box that was refused at construction must not take the hook from the one that holds it.
  if (!installed_) return;
  std::set_new_handler(nullptr);
  g_installed_box = nullptr;
  installed_ = false;
}

void OutOfMemoryBox::OnAllocationFailure() {
  OutOfMemoryBox* box = g_installed_box;
  if (box == nullptr || box->showing_) {
    // Out of memory again while the box itself runs: end at once.
    std::fputs("NOT ENOUGH MEMORY\n", stderr);
    std::_Exit(0);
  }
  box->Show();
  // A real ender never returns; should it, do not let the allocation retry.
  std::_Exit(0);
}

void OutOfMemoryBox::Show() {
  showing_ = true;
  // Comes before the rest so that drawing, the exit steps and the ender have memory to allocate
  // from.
  reserve_.reset();
  if (console_ != nullptr) {
    uint16_t* cells = console_->Cells();
    ClearScreenCells(cells);
    DrawOutOfMemoryBox(cells);
    console_->Present();
    console_->ReadKey();
    ClearScreenCells(cells);
    console_->Present();
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kOutOfMemoryMessage.size()), kOutOfMemoryMessage.data());
  }
  steps_.RunAll();
  ender_(0);
  // Reached only when the ender returns; a later failure can then show the box again.
  showing_ = false;
}

}  // namespace zr::foundation
