// The out-of-memory box: what happens when an allocation fails.
//
// While an OutOfMemoryBox is installed it is the allocator's failure hook
// (std::set_new_handler). On a failed allocation it gives back a reserve of
// memory kept for this moment, then, when a console is attached, clears the
// screen and draws with attribute 0x70, starting at column (80 - 43) / 2:
//
//   row 10  "┌─" + 43 x "─" + "─┐"
//   row 11  "│ NOT ENOUGH MEMORY Press Any Key to Continue │"
//   row 12  "└─" + 43 x "─" + "─┘"
//
// shows it, waits for one key and clears the screen; without a console it
// writes the message to the standard error stream. Then the program's exit
// steps run and the program ends with exit code 0.
//
// The allocator's hook is a plain function, so the box installed last is
// known to that function through one process-wide pointer; installing a
// second box while one is installed does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "runtime/platform/console.h"
#include "runtime/platform/exit_steps.h"

namespace zr::foundation {

inline constexpr std::string_view kOutOfMemoryMessage = "NOT ENOUGH MEMORY Press Any Key to Continue";
inline constexpr uint8_t kOutOfMemoryAttribute = 0x70;
inline constexpr uint8_t kPlainAttribute = 0x07;

// Fills the whole screen memory with blanks of attribute 0x07.
void ClearScreenCells(uint16_t* cells);
// Draws the three lines of the box (the screen is not cleared first).
void DrawOutOfMemoryBox(uint16_t* cells);

class OutOfMemoryBox {
 public:
  // ender ends the program with the exit code (after the exit steps ran);
  // it does not return in a real program.
  OutOfMemoryBox(platform::ExitSteps& steps, std::function<void(int)> ender);
  OutOfMemoryBox(const OutOfMemoryBox&) = delete;
  OutOfMemoryBox& operator=(const OutOfMemoryBox&) = delete;
  // Takes the hook away again.
  ~OutOfMemoryBox();

  bool installed() const { return installed_; }
  // Takes the hook away (the exit step); the box stays usable for Show().
  void Uninstall();
  void set_console(platform::Console* console) { console_ = console; }

  // Shows the box and ends the program, as a failed allocation does.
  void Show();

 private:
  static void OnAllocationFailure();

  platform::ExitSteps& steps_;
  std::function<void(int)> ender_;
  platform::Console* console_ = nullptr;
  std::unique_ptr<char[]> reserve_;
  bool installed_ = false;
  bool showing_ = false;
};

}  // namespace zr::foundation
