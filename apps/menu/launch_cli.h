// qx-launch: the menu launcher's access to the shared block, for the
// launcher script startqx.
//
//   qx-launch new               begins a working period: removes the work
//                               files an earlier one left (work_files.h),
//                               makes the block (mode 0600, system name
//                               KEEPSAKE, nobody logged on) and prints its
//                               "ZRGV" argument
//   qx-launch request ZRGV...   prints the directory to run in (empty when
//                               the menu program left none), the launch
//                               program and the words of the launch
//                               parameters, each ended by a zero byte, and
//                               empties the request
//   qx-launch restart ZRGV...   prints the words of the restart arguments,
//                               each ended by a zero byte
//   qx-launch batch             prints the loop batch and removes it; exit
//                               code 1 when there is none (or one that is
//                               not a private file of this user: removed)
//   qx-launch free ZRGV...      removes the block
//
// Exit codes: 0 done, 1 the block (or the loop batch) cannot be had, 2 bad
// use.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/env.h"

namespace zr::qx {

inline constexpr std::string_view kLauncherSystemName = "KEEPSAKE";

int RunLaunchCli(const std::vector<std::string>& args, const platform::Environment& environment,
                 std::ostream& out, std::ostream& err);

}  // namespace zr::qx
