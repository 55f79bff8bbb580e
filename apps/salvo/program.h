// The recovery program: the start-up of the run-time layers through the
// program frame (no upper layers; the record store with record-size
// tolerance on), the data path test, then the recovery run (recovery.h).
// Ends with exit code 0, or 1 after any failure (kFailedExitCode), the reason
// on the standard error.
#pragma once

namespace zr::salvo {

// The whole program over the process's command line and environment.
int RunSalvo(int argc, char** argv);

}  // namespace zr::salvo
