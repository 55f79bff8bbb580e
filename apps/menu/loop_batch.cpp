/*
 * Makes the name and text of a loop batch: LoopBatchCommands cuts a menu argument into commands,
 * and LoopBatchText puts a plan's commands below a cd line that ends the shell when the directory
 * cannot be entered.
 */
#include "apps/menu/loop_batch.h"

#include "apps/menu/macros.h"

namespace zr::qx {

std::string LoopBatchName(std::string_view station) {
  return "_" + std::string(station) + std::string(kLoopBatchSuffix);
}

std::vector<std::string> LoopBatchCommands(std::string_view argument) {
  std::vector<std::string> commands;
  size_t start = 0;
  while (start <= argument.size()) {
    size_t end = argument.find(';', start);
    if (end == std::string_view::npos) end = argument.size();
    std::string_view command = argument.substr(start, end - start);
    const size_t first = command.find_first_not_of(' ');
    if (first != std::string_view::npos) commands.emplace_back(command.substr(first));
    // For "a;" the next pass has start 2, equal to the size, and finds an empty piece, which is
    // dropped; start 3 then ends the loop.
    start = end + 1;
  }
  return commands;
}

std::string LoopBatchText(const LoopBatchPlan& plan) {
  std::string text = "cd " + ShellWord(plan.current_directory) + " || exit\n";
  for (const std::string& command : plan.commands) text += command + "\n";
  return text;
}

}  // namespace zr::qx
