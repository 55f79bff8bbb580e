// The loop batch: the commands of a batch item, written for the menu
// launcher to run after the menu program ended with exit code 0. The
// launcher runs it with /bin/sh, removes it, and starts the menu program
// again at the same menu and item with the restart arguments the menu
// program left in the launch request (launch_request.h).
//
// Name: "_" + station code + "LOOP.BAT", in the work directory
// (runtime/platform/settings_dir.h), mode 0600.
//
// The lines are shell lines ended by a line feed. Only the commands come
// from the menu file's item (they run as the item says; values of macros in
// them are quoted, macros.h); the directory is quoted as one word:
//
//   cd <current directory> || exit      (the commands run where the menu was)
//   <each command of the item>
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::qx {

inline constexpr std::string_view kLoopBatchSuffix = "LOOP.BAT";

// "_" + station + "LOOP.BAT".
std::string LoopBatchName(std::string_view station);

// The item's argument split at ";" with leading blanks removed from each
// command; empty commands are dropped.
std::vector<std::string> LoopBatchCommands(std::string_view argument);

struct LoopBatchPlan {
  std::vector<std::string> commands;  // already expanded
  std::string current_directory;
};

// The whole text.
std::string LoopBatchText(const LoopBatchPlan& plan);

}  // namespace zr::qx
