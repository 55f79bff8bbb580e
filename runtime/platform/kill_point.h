// Kill points: the moments at which the kill tests end a program as kill -9
// would, chosen without any waiting.
//
// In a test build (ZR_KILL_POINTS defined) every call of KillPoint counts.
// When the environment variable ZR_KILL_AT_STEP holds a number n > 0, the
// n-th call ends the process at once by SIGKILL: nothing is closed, flushed
// or removed. When ZR_STEP_LOG names a file, each call appends one line with
// its number and name (how a test learns how many moments there are). When
// that file is a named pipe, each step is a meeting with the test, as the
// key script's <sync PIPE> is: the line is written into the pipe (the open
// waits until the test reads), then the pipe is read to its end (the open
// waits until the test writes), so the test holds the program at that
// moment for as long as it needs, and nothing sleeps. In other builds
// KillPoint does nothing.
//
// The count is the one piece of process-wide state here: like the signal
// state, it belongs to the process, not to any layer.
#pragma once

namespace zr::platform {

void KillPoint(const char* name);

}  // namespace zr::platform
