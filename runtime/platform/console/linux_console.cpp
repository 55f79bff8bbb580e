/*
 * Asks the Linux console driver for shift state and keyboard lights through ioctl calls and
 * translates the answers into the Console's own bits.
 */
#include "runtime/platform/console/linux_console.h"

#include <linux/kd.h>
#include <linux/keyboard.h>
#include <sys/ioctl.h>

#include "runtime/platform/console.h"
#include "runtime/platform/console/key_decoder.h"

namespace zr::platform {

// Lets the kernel's shift byte be tested directly with the kConsole bits, without a translation
// table.
static_assert(kConsoleShiftBit == 1 << KG_SHIFT && kConsoleCtrlBit == 1 << KG_CTRL &&
              kConsoleAltBit == 1 << KG_ALT);

bool IsLinuxConsole(int fd) {
  uint8_t state = 0;
  return ReadConsoleShiftState(fd, &state);
}

bool ReadConsoleShiftState(int fd, uint8_t* state) {
  // The byte works both ways: it carries the subcode in, and the kernel overwrites it with the
  // state.
  char arg = 6;
  if (ioctl(fd, TIOCLINUX, &arg) != 0) return false;
  *state = static_cast<uint8_t>(arg);
  return true;
}

uint8_t ConsoleShiftAndLocks(int fd) {
  uint8_t state = 0;
  uint8_t shift = 0;
  if (ReadConsoleShiftState(fd, &shift)) {
    if (shift & kConsoleCtrlBit) state |= kShiftCtrl;
    if (shift & kConsoleAltBit) state |= kShiftAlt;
  }
  // Queried separately, so either half can fail and merely leave its own bits clear.
  char leds = 0;
  if (ioctl(fd, KDGKBLED, &leds) == 0) {
    if (leds & K_SCROLLLOCK) state |= kLockScroll;
    if (leds & K_NUMLOCK) state |= kLockNum;
    if (leds & K_CAPSLOCK) state |= kLockCaps;
  }
  return state;
}

}  // namespace zr::platform
