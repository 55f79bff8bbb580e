// qx-launch: the menu launcher's access to the shared block, for the
// launcher script startqx.
//
//   qx-launch new               makes the block (mode 0600, system name
//                               KEEPSAKE, nobody logged on) and prints its
//                               "ZRGV" argument
//   qx-launch request ZRGV...   prints the launch program and the words of
//                               the launch parameters, each ended by a zero
//                               byte, and empties the request
//   qx-launch restart ZRGV...   prints the words of the restart arguments,
//                               each ended by a zero byte
//   qx-launch free ZRGV...      removes the block
//
// Exit codes: 0 done, 1 the block cannot be had, 2 bad use or a request
// whose words cannot be read (an unclosed quote).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zr::qx {

inline constexpr std::string_view kLauncherSystemName = "KEEPSAKE";

int RunLaunchCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zr::qx
