// What only the Linux virtual console tells: the shift state at a key
// (TIOCLINUX subcode 6), which tells Ctrl-Left from Left there, and the
// lock keys' lights (KDGKBLED). Other terminals report neither.
#pragma once

#include <cstdint>

namespace zr::platform {

// True when fd is a Linux virtual console (its shift state can be read).
bool IsLinuxConsole(int fd);

// The console's shift state (kConsole*Bit of key_decoder.h); false when it
// cannot be read.
bool ReadConsoleShiftState(int fd, uint8_t* state);

// The Ctrl and Alt keys held and the locks lit, as the Console's
// ShiftState() gives them (kShift*, kLock*).
uint8_t ConsoleShiftAndLocks(int fd);

}  // namespace zr::platform
