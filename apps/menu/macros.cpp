#include "apps/menu/macros.h"

namespace zr::qx {
namespace {

// One macro of a line: its letter, its arguments (as written) and where it
// ends.
struct MacroSpan {
  char letter = 0;
  std::vector<std::string> arguments;
  size_t end = 0;
};

bool TakesArguments(char letter) {
  return letter == '@' || letter == 'C' || letter == 'D' || letter == 'E';
}

// Reads the argument that begins with "(" at *at; moves *at past it.
std::string TakeArgument(std::string_view line, size_t* at) {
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
  std::string argument(line.substr(start, i - start));
  *at = i < line.size() ? i + 1 : line.size();
  return argument;
}

// The macro whose marker is at line[at].
MacroSpan ParseMacro(std::string_view line, size_t at) {
  MacroSpan span;
  if (at + 1 >= line.size()) {
    span.end = line.size();
    return span;
  }
  char letter = line[at + 1];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  span.letter = letter;
  span.end = at + 2;
  while (TakesArguments(letter) && span.end < line.size() && line[span.end] == '(' &&
         span.arguments.size() < 2) {
    span.arguments.push_back(TakeArgument(line, &span.end));
  }
  return span;
}

// The value of a macro; nullopt when abandoned.
std::optional<std::string> Evaluate(MacroSpan span, MacroHost& host) {
  for (std::string& argument : span.arguments) {
    if (!ExpandText(&argument, host)) return std::nullopt;
  }
  const std::string first = span.arguments.empty() ? std::string() : span.arguments[0];
  switch (span.letter) {
    case 'L':
      return std::string(host.lcd() ? "-LCD" : "");
    case 'K':
      return std::string(host.enhanced_keyboard() ? "" : "-K");
    case '@': {
      std::optional<std::string> answer = host.Ask(first);
      if (answer) {
        while (!answer->empty() && answer->back() == ' ') answer->pop_back();
      }
      return answer;
    }
    case 'C':
      return host.Choose(first, span.arguments.size() > 1 ? span.arguments[1] : first);
    case 'D': {
      std::optional<std::string> file = span.arguments.size() > 1
                                            ? host.AskFile(first, span.arguments[1])
                                            : host.PickFile(first);
      if (file && file->find_first_not_of(' ') == std::string::npos) return std::nullopt;
      return file;
    }
    case 'E':
      return host.Environment(first);
    default:
      return std::string();
  }
}

bool IsSwitchMacro(char letter) { return letter == 'L' || letter == 'K'; }

std::string EscapeSingle(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out;
}

// Where the shell reads a character: the quoting in force within one level
// of command substitution.
struct ShellFrame {
  bool backquote = false;  // a `...` level (else the line itself or a $(...))
  char quote = 0;          // 0, '\'' or '"'
  int parens = 0;          // open "(" inside a $(...) level
};

// The value as the shell must read it at the innermost frame of stack.
std::string QuoteForShell(std::string_view value, const std::vector<ShellFrame>& stack) {
  std::string text;
  const ShellFrame& here = stack.back();
  if (here.quote == '\'') {
    text = EscapeSingle(value);
  } else if (here.quote == '"') {
    for (char c : value) {
      if (c == '$' || c == '`' || c == '"' || c == '\\') text += '\\';
      text += c;
    }
  } else {
    text = ShellWord(value);
  }
  // Each `...` level around it takes one level of backslashes away first.
  for (size_t k = stack.size(); k-- > 1;) {
    if (!stack[k].backquote) continue;
    const bool in_double = stack[k - 1].quote == '"';
    std::string escaped;
    for (char c : text) {
      if (c == '\\' || c == '`' || c == '$' || (in_double && c == '"')) escaped += '\\';
      escaped += c;
    }
    text = std::move(escaped);
  }
  return text;
}

}  // namespace

std::string ShellWord(std::string_view text) { return "'" + EscapeSingle(text) + "'"; }

bool ExpandText(std::string* text, MacroHost& host) {
  std::string out;
  size_t i = 0;
  while (i < text->size()) {
    const char c = (*text)[i];
    if (c != kMacroMarker) {
      out += c;
      ++i;
      continue;
    }
    const MacroSpan span = ParseMacro(*text, i);
    const std::optional<std::string> value = Evaluate(span, host);
    if (!value) return false;
    out += *value;
    i = span.end;
  }
  *text = std::move(out);
  return true;
}

std::optional<std::vector<std::string>> ExpandWords(std::string_view line, MacroHost& host) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool solid = false;  // holds quotes or plain characters, not only macros
  const auto end_word = [&] {
    if (in_word && (solid || !word.empty())) words.push_back(word);
    word.clear();
    in_word = solid = false;
  };
  // Appends the macro at line[at] to the word; false when abandoned.
  const auto macro = [&](size_t at, size_t* next) {
    const MacroSpan span = ParseMacro(line, at);
    const std::optional<std::string> value = Evaluate(span, host);
    if (!value) return false;
    word += *value;
    in_word = true;
    *next = span.end;
    return true;
  };
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == kMacroMarker) {
      if (!macro(i, &i)) return std::nullopt;
    } else if (c == ' ' || c == '\t') {
      end_word();
      ++i;
    } else if (c == '\'' || c == '"') {
      // The closing quote, looked for past the macros inside (their
      // arguments may hold quotes); without one the quote is a character.
      size_t close = i + 1;
      while (close < line.size() && line[close] != c) {
        close = line[close] == kMacroMarker ? ParseMacro(line, close).end : close + 1;
      }
      in_word = solid = true;
      if (close >= line.size()) {
        word += c;
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < close) {
        if (line[j] == kMacroMarker) {
          if (!macro(j, &j)) return std::nullopt;
        } else {
          word += line[j++];
        }
      }
      i = close + 1;
    } else {
      word += c;
      in_word = solid = true;
      ++i;
    }
  }
  end_word();
  return words;
}

std::optional<std::string> ExpandShellLine(std::string_view line, MacroHost& host) {
  std::string out;
  std::vector<ShellFrame> stack(1);
  bool escaped = false;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    ShellFrame& here = stack.back();
    if (c == kMacroMarker) {
      const MacroSpan span = ParseMacro(line, i);
      const std::optional<std::string> value = Evaluate(span, host);
      if (!value) return std::nullopt;
      // A backslash just before the macro would bite into the quoting of
      // the value; it stood for the value's first character only.
      if (escaped) out.pop_back();
      escaped = false;
      out += IsSwitchMacro(span.letter) ? *value : QuoteForShell(*value, stack);
      i = span.end;
      continue;
    }
    out += c;
    ++i;
    if (escaped) {
      escaped = false;
      continue;
    }
    if (c == '`' && here.backquote) {
      stack.pop_back();
      continue;
    }
    if (here.quote == '\'') {
      if (c == '\'') here.quote = 0;
      continue;
    }
    if (c == '\\') {
      escaped = true;
      continue;
    }
    if (c == '`') {
      stack.push_back(ShellFrame{true, 0, 0});
      continue;
    }
    if (c == '$' && i < line.size() && line[i] == '(') {
      out += '(';
      ++i;
      stack.push_back(ShellFrame{false, 0, 0});
      continue;
    }
    if (here.quote == '"') {
      if (c == '"') here.quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      here.quote = c;
    } else if (c == '(' && stack.size() > 1 && !here.backquote) {
      ++here.parens;
    } else if (c == ')' && stack.size() > 1 && !here.backquote) {
      if (here.parens > 0) {
        --here.parens;
      } else {
        stack.pop_back();
      }
    }
  }
  return out;
}

}  // namespace zr::qx
