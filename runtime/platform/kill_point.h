// Kill points: the moments at which the kill tests end a program as kill -9
// would, chosen without any waiting.
//
// In a test build (ZR_KILL_POINTS defined) every call of KillPoint counts.
// When the environment variable ZR_KILL_AT_STEP holds a number n > 0, the
// n-th call ends the process at once by SIGKILL: nothing is closed, flushed
// or removed. When ZR_STEP_LOG names a file, each call appends one line with
// its number and name (how a test learns how many moments there are). In
// other builds KillPoint does nothing.
//
// The count is the one piece of process-wide state here: like the signal
// state, it belongs to the process, not to any layer.
#pragma once

namespace zr::platform {

void KillPoint(const char* name);

}  // namespace zr::platform
