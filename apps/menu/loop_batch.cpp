#include "apps/menu/loop_batch.h"

#include "apps/menu/launch_request.h"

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
    start = end + 1;
  }
  return commands;
}

std::optional<std::string> LoopBatchText(const LoopBatchPlan& plan, std::string* error) {
  const std::optional<std::string> dir = QuoteWord(plan.current_directory);
  const std::optional<std::string> launcher =
      QuoteWord(plan.launcher.empty() ? std::string(kDefaultLauncher) : plan.launcher);
  const std::optional<std::string> restart =
      RestartArguments(plan.menu_file, plan.menu_number, plan.title);
  if (!dir || !launcher || !restart) {
    if (error != nullptr) *error = "A path or the item title holds a line end";
    return std::nullopt;
  }
  std::string text = "set +x\n";
  for (const std::string& command : plan.commands) text += command + "\n";
  text += "cd " + *dir + "\n";
  text += "exec " + *launcher + " " + *restart + (plan.lcd ? " -LCD" : "") + "\n";
  text += "clear\n";
  return text;
}

}  // namespace zr::qx
