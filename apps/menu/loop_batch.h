// The loop batch: the commands of a batch item, written for the menu
// launcher to run after the menu program ended with exit code 0, followed by
// the lines that start the menu program again at the same menu and item.
//
// Name: "_" + station code + "LOOP.BAT", in the current directory.
//
// The launcher runs it with /bin/sh, so the lines are shell lines ended by
// a line feed. Only the commands come from the menu file's item (they run
// as the item says, like every command of a batch item); every other text
// in it (directory, launcher, menu file, title) is quoted as one word:
//
//   set +x                              (the commands are not echoed)
//   <each command of the item>
//   cd <current directory>
//   exec <launcher> <menu file> -AE<menu number> <title, 168 for blanks> [-LCD]
//   clear
//
// "clear" is never reached after a successful exec; it clears the screen
// when the launcher cannot be started.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::qx {

inline constexpr std::string_view kLoopBatchSuffix = "LOOP.BAT";
inline constexpr std::string_view kDefaultLauncher = "startqx";

// "_" + station + "LOOP.BAT".
std::string LoopBatchName(std::string_view station);

// The item's argument split at ";" with leading blanks removed from each
// command; empty commands are dropped.
std::vector<std::string> LoopBatchCommands(std::string_view argument);

struct LoopBatchPlan {
  std::vector<std::string> commands;  // already expanded
  std::string current_directory;
  std::string launcher;  // the launcher's path ("startqx" when unknown)
  std::string menu_file;
  int menu_number = 0;
  std::string title;
  bool lcd = false;
};

// The whole text; nullopt with *error when a path or the title cannot be
// quoted (line ends).
std::optional<std::string> LoopBatchText(const LoopBatchPlan& plan, std::string* error);

}  // namespace zr::qx
