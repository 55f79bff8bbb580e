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

std::optional<std::string> LoopBatchText(const LoopBatchSpec& spec, std::string* error) {
  const std::optional<std::string> dir = QuoteWord(spec.current_directory);
  const std::optional<std::string> launcher =
      QuoteWord(spec.launcher.empty() ? std::string(kDefaultLauncher) : spec.launcher);
  const std::optional<std::string> restart =
      RestartArguments(spec.menu_file, spec.menu_number, spec.title);
  if (!dir || !launcher || !restart) {
    if (error != nullptr) *error = "A path or the item title holds a line end";
    return std::nullopt;
  }
  std::string text = "set +x\n";
  for (const std::string& command : spec.commands) text += command + "\n";
  text += "cd " + *dir + "\n";
  text += "exec " + *launcher + " " + *restart + (spec.lcd ? " -LCD" : "") + "\n";
  text += "clear\n";
  return text;
}

}  // namespace zr::qx
