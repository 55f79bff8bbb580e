// The key-script language of the headless console (see docs/KEYSCRIPT.md).
//
// A script is a text of plain characters, each typed as itself (UTF-8 is
// turned into code page 437), and of bracketed items:
//   <Enter> <Esc> <F10> <Alt-X> <Ctrl-Left> <Shift-Tab> ...  a named key
//   <Down*5>                     the key five times
//   <#65> <#x187>                a character code / an extended key code
//   <lt> <gt>                    the characters < and >
//   <snapshot> <snapshot label>  a snapshot of the screen
//   <wait 500> <wait 2s>         the user does nothing for that long
//   <shift 0x60>                 the shift and lock state from here on
//   <sync PATH>                  a meeting with the test through the named
//                                pipe PATH (see docs/KEYSCRIPT.md)
//   <MouseLeft> <MouseRight> <MouseMiddle> <WheelUp> <WheelDown>
// Line breaks are not keys. A line whose first character is '#' is a
// comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/console.h"

namespace zr::platform {

struct ScriptItem {
  enum class Kind { kKey, kSnapshot, kWait, kShift, kSync };
  Kind kind = Kind::kKey;
  Key key;            // kKey
  int64_t ms = 0;     // kWait
  std::string label;  // kSnapshot; kSync: the pipe's path
  uint8_t shift = 0;  // kShift
};

// Parses a whole script into items; false with a message naming the line
// and the item in *error when it is malformed.
bool ParseKeyScript(std::string_view script, std::vector<ScriptItem>* items,
                    std::string* error);

}  // namespace zr::platform
