// The work files the menu program and its launcher hand each other, all in
// the one work directory of runtime/platform/settings_dir.h ($ESPATH, else
// $XDG_RUNTIME_DIR/keepsake/, else ~/.local/state/keepsake/), named with the
// station code (the first three characters of $QXSTN):
//
//   SAVCHAIN.<station>     the chain file (chain_file.h)
//   _<station>LOOP.BAT     the loop batch (loop_batch.h)
//   QXDIR.<station>        the launch request's directory: where the
//                          launched program runs and the menu program starts
//                          again (the menu program's current directory at
//                          the hand-over), the path's bytes as they are
//
// Each is written with mode 0600 through a fresh name (never following a
// planted symlink), read only when it is a private regular file of this
// user, and removed once read. The launcher removes all three when a new
// working period begins, so that nothing of an earlier one is trusted.
#pragma once

#include <string>
#include <string_view>

#include "runtime/platform/env.h"

namespace zr::qx {

inline constexpr std::string_view kLaunchDirectoryPrefix = "QXDIR.";

struct WorkFiles {
  std::string directory;  // ends in "/"
  std::string station;
  std::string chain;
  std::string loop_batch;
  std::string launch_directory;

  static WorkFiles For(const platform::Environment& environment);
  // Makes the directory (mode 0700) when it is missing; false when it
  // cannot be made.
  bool Prepare() const;
  // Removes all three files (a new working period begins).
  void RemoveAll() const;
};

}  // namespace zr::qx
