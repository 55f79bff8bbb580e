// Command macros: the character 168 and a letter in a command line, with
// arguments in parentheses for some letters, replaced before the line is
// handed over.
//
//   168 L            "-LCD" when the display runs in LCD mode, else nothing
//   168 K            "-K" when the enhanced keyboard is not in use
//   168 @(prompt)    what the operator types at the prompt
//   168 C(title)(choices)  the entry chosen in a Choose box with that title
//                    (one argument: title and choices alike)
//   168 D(prompt)(mask)    a file name: a prompt line in which F2 opens the
//                    file picker on the mask; with one argument (the mask)
//                    the file picker at once; an empty result abandons
//   168 E(name)      the value of the environment variable
//   168 and any other letter: nothing
//
// An argument runs to its matching ")" (parentheses inside are counted and
// kept), or to the end of the line when it is not closed; arguments are
// expanded first, their values as they are (they are texts for the
// operator). Esc at a question, or an empty file name, abandons the macro
// and the whole line. The search goes on after an inserted value, so that a
// 168 in a value is never taken for a macro.
//
// No value can change what a command does. There are two kinds of line:
//   - parameters of a program, which no shell reads: the line is split into
//     words first (the word syntax of launch_request.h), each macro's value
//     becomes characters of the word it stands in, and the words travel as
//     they are;
//   - command lines for the shell (/bin/sh): each value is quoted for the
//     place it lands in, outside quotes, inside '...' or "...", inside $(...)
//     or `...`, so that the shell reads it back as the very characters of
//     the value.
// The values of L and K are the program's own switches and go in as they
// are, so that an empty one leaves no word behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Expands every macro of *text in place, values as they are (for texts
// shown to the operator). False when the operator abandoned one.
bool ExpandText(std::string* text, MacroHost& host);

// The words of a program's parameter line with its macros expanded;
// nullopt when the operator abandoned one. A word made only of macros
// outside quotes that all came out empty is left out.
std::optional<std::vector<std::string>> ExpandWords(std::string_view line, MacroHost& host);

// A shell command line with its macros expanded, every value quoted for its
// place; nullopt when the operator abandoned one.
std::optional<std::string> ExpandShellLine(std::string_view line, MacroHost& host);

// The text quoted as one shell word ('...', quotes inside written '\'').
std::string ShellWord(std::string_view text);

}  // namespace zr::qx
