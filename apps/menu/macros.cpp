#include "apps/menu/macros.h"

#include <vector>

#include "apps/menu/launch_request.h"

namespace zr::qx {
namespace {

// Reads the argument that begins with "(" at *at; moves *at past it.
std::string TakeArgument(const std::string& line, size_t* at) {
  size_t depth = 0;
  const size_t start = *at + 1;
  size_t i = start;
  for (; i < line.size(); ++i) {
    if (line[i] == '(') {
      ++depth;
    } else if (line[i] == ')') {
      if (depth == 0) break;
      --depth;
    }
  }
  std::string argument = line.substr(start, i - start);
  *at = i < line.size() ? i + 1 : line.size();
  return argument;
}

// Arguments are texts for the operator (questions, titles, masks): macros
// in them are expanded with their values as they are.
bool ExpandInside(std::string* line, MacroHost& host, bool quote);

std::optional<std::string> Quoted(const std::optional<std::string>& value, bool quote) {
  if (!value) return std::nullopt;
  if (!quote || value->empty()) return value;
  std::optional<std::string> word = QuoteWord(*value);
  return word ? word : std::optional<std::string>(std::string("''"));
}

bool ExpandInside(std::string* line, MacroHost& host, bool quote) {
  size_t from = 0;
  while (true) {
    const size_t marker = line->find(kMacroMarker, from);
    if (marker == std::string::npos) return true;
    if (marker + 1 >= line->size()) {
      line->erase(marker);
      return true;
    }
    char letter = (*line)[marker + 1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    size_t end = marker + 2;
    std::vector<std::string> arguments;
    const bool takes_arguments = letter == '@' || letter == 'C' || letter == 'D' || letter == 'E';
    while (takes_arguments && end < line->size() && (*line)[end] == '(' && arguments.size() < 2) {
      arguments.push_back(TakeArgument(*line, &end));
      if (!ExpandInside(&arguments.back(), host, false)) return false;
    }
    std::optional<std::string> value = std::string();
    const std::string first = arguments.empty() ? std::string() : arguments[0];
    switch (letter) {
      case 'L':
        value = host.lcd() ? "-LCD" : "";
        break;
      case 'K':
        value = host.enhanced_keyboard() ? "" : "-K";
        break;
      case '@': {
        std::optional<std::string> answer = host.Ask(first);
        if (answer) {
          while (!answer->empty() && answer->back() == ' ') answer->pop_back();
        }
        value = Quoted(answer, quote);
        break;
      }
      case 'C':
        value = Quoted(host.Choose(first, arguments.size() > 1 ? arguments[1] : first), quote);
        break;
      case 'D': {
        std::optional<std::string> file =
            arguments.size() > 1 ? host.AskFile(first, arguments[1]) : host.PickFile(first);
        if (file && file->find_first_not_of(' ') == std::string::npos) file.reset();
        value = Quoted(file, quote);
        break;
      }
      case 'E':
        value = Quoted(host.Environment(first), quote);
        break;
      default:
        break;
    }
    if (!value) return false;
    line->replace(marker, end - marker, *value);
    from = marker + value->size();
  }
}

}  // namespace

bool ExpandMacros(std::string* line, MacroHost& host) { return ExpandInside(line, host, true); }

}  // namespace zr::qx
