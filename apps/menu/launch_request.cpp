/*
 * Turns texts into command line words and back, and moves a launch request into and out of the
 * shared block. QuoteWord and SplitWords are two halves of one syntax and must change together;
 * JoinWords and RestartArguments build their lines on QuoteWord and give up when it refuses a
 * text.
 */
#include "apps/menu/launch_request.h"

namespace zr::qx {
namespace {

bool PlainCharacter(unsigned char c) {
  // Bytes from 128 up pass bare, so a title whose blanks were encoded needs no quotes for them.
  if (c >= 128) return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("_-./:=@%+,").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> QuoteWord(std::string_view text) {
  // The length 3 is needed: without it the view would end at the zero byte and not search for it.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  // An empty text has to be quoted, as '' is what makes SplitWords see a word at all.
  bool plain = !text.empty();
  for (unsigned char c : text) plain = plain && PlainCharacter(c);
  if (plain) return std::string(text);
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\"'\"'";  // close, the quote inside double quotes, reopen
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    // Only a quote that has a partner later in the line opens a piece; for other characters and
    // for a lone quote close is npos and c is taken as it is. In a'b c'd the quotes at 1 and 5
    // enclose "b c", and d then goes on the same word.
    const size_t close =
        c == '\'' || c == '"' ? line.find(c, i + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      word += c;
      continue;
    }
    word.append(line.substr(i + 1, close - i - 1));
    i = close;
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

std::optional<std::string> JoinWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    const std::optional<std::string> quoted = QuoteWord(word);
    if (!quoted) return std::nullopt;
    // A quoted word is never empty, so line is empty only before the first word.
    if (!line.empty()) line += ' ';
    line += *quoted;
  }
  return line;
}

std::string EncodeTitle(std::string_view title) {
  std::string out(title);
  for (char& c : out) {
    if (c == ' ') c = kBlankStandIn;
  }
  return out;
}

std::string DecodeTitle(std::string_view argument) {
  std::string out(argument);
  for (char& c : out) {
    if (c == kBlankStandIn) c = ' ';
  }
  return out;
}

std::optional<std::string> RestartArguments(std::string_view menu_file, int menu_number,
                                            std::string_view title) {
  const std::optional<std::string> file = QuoteWord(menu_file);
  const std::optional<std::string> item = QuoteWord(EncodeTitle(title));
  if (!file || !item) return std::nullopt;
  return *file + " -AE" + std::to_string(menu_number) + " " + *item;
}

bool WriteLaunchRequest(foundation::GlobalSpaceView block, const LaunchRequest& request,
                        std::string* error) {
  struct Part {
    const char* what;
    const std::string& text;
    foundation::TextField field;
  };
  const Part parts[] = {
      {"The program path", request.program, foundation::kLaunchProgram},
      {"The command line", request.parameters, foundation::kLaunchParameters},
      {"The menu's restart arguments", request.restart_arguments, foundation::kRestartArguments},
  };
  // All three sizes are checked before the first SetText, which is what keeps the block unchanged
  // on failure; a text of exactly the capacity fits.
  for (const Part& p : parts) {
    if (p.text.size() > p.field.capacity) {
      if (error != nullptr) {
        *error = std::string(p.what) + " is " + std::to_string(p.text.size()) +
                 " characters long; the launch request holds at most " +
                 std::to_string(p.field.capacity);
      }
      return false;
    }
  }
  for (const Part& p : parts) block.SetText(p.field, p.text);
  return true;
}

LaunchRequest ReadLaunchRequest(const foundation::GlobalSpaceView& block) {
  return LaunchRequest{block.launch_program(), block.launch_parameters(),
                       block.restart_arguments()};
}

}  // namespace zr::qx
