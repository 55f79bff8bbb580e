// Command macros: the character 168 and a letter in a command line, with
// arguments in parentheses for some letters, replaced before the line is
// handed over.
//
//   168 L            "-LCD" when the display runs in LCD mode, else nothing
//   168 K            "-K" when the enhanced keyboard is not in use
//   168 @(prompt)    what the operator types at the prompt
//   168 C(title)(choices)  the entry chosen in a Choose box (one argument:
//                    title and choices alike)
//   168 D(prompt)(mask)    a file name: a prompt line in which F2 opens the
//                    file picker on the mask; with one argument (the mask)
//                    the file picker at once; an empty result abandons
//   168 E(name)      the value of the environment variable
//   168 and any other letter: nothing
//
// An argument runs to its matching ")" (parentheses inside are counted and
// kept), or to the end of the line when it is not closed; arguments are
// expanded first. Esc at a question, or an empty file name, abandons the
// macro and the whole line.
//
// Outside text cannot change what the command does: every value that comes
// from the operator or the environment is inserted as one quoted word (see
// QuoteWord in launch_request.h; the quoting also holds for /bin/sh), and
// the search goes on after an inserted value, so that a 168 typed by the
// operator is never taken for a macro.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zr::qx {

inline constexpr char kMacroMarker = static_cast<char>(168);

// What the macros ask of the program around them. A question gives nullopt
// when the operator abandoned it.
class MacroHost {
 public:
  virtual ~MacroHost() = default;
  virtual bool lcd() const = 0;
  virtual bool enhanced_keyboard() const = 0;
  virtual std::string Environment(std::string_view name) const = 0;
  virtual std::optional<std::string> Ask(std::string_view prompt) = 0;
  virtual std::optional<std::string> Choose(std::string_view title, std::string_view choices) = 0;
  // A prompt line in which F2 opens the picker on the mask.
  virtual std::optional<std::string> AskFile(std::string_view prompt, std::string_view mask) = 0;
  virtual std::optional<std::string> PickFile(std::string_view mask) = 0;
};

// Expands every macro of *line in place. False when the operator abandoned
// one (the line is then partly expanded and must not be used).
bool ExpandMacros(std::string* line, MacroHost& host);

}  // namespace zr::qx
