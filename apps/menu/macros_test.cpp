/*
 * Checks macro expansion in both forms, program words and shell lines, without an operator:
 * FakeHost hands out prepared answers in order and logs the questions. The table tests compare the
 * result of a line and also what was asked on the way. The answers in kEvilAnswers then go through
 * both forms. For shell lines the expanded text is run by a real /bin/sh, which must print the
 * answer back, and a marker file in a temporary directory shows whether a piece of an answer ran
 * as a command.
 */
#include "apps/menu/macros.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "apps/menu/launch_request.h"
#include "runtime/platform/path.h"
#include "runtime/platform/process.h"

namespace zr::qx {
namespace {

// Answers from a table; records what was asked.
class FakeHost : public MacroHost {
 public:
  bool lcd() const override { return lcd_; }
  bool enhanced_keyboard() const override { return enhanced_; }
  std::string Environment(std::string_view name) const override {
    auto it = env_.find(std::string(name));
    return it != env_.end() ? it->second : std::string();
  }
  std::optional<std::string> Ask(std::string_view prompt) override {
    asked_.push_back("ask:" + std::string(prompt));
    return Next();
  }
  std::optional<std::string> Choose(std::string_view title, std::string_view choices) override {
    asked_.push_back("choose:" + std::string(title) + "|" + std::string(choices));
    return Next();
  }
  std::optional<std::string> AskFile(std::string_view prompt, std::string_view mask) override {
    asked_.push_back("askfile:" + std::string(prompt) + "|" + std::string(mask));
    return Next();
  }
  std::optional<std::string> PickFile(std::string_view mask) override {
    asked_.push_back("pick:" + std::string(mask));
    return Next();
  }

  // With no answers left this gives nullopt, the same as an operator's Esc, so a question the test
  // did not plan for abandons the line instead of passing unnoticed.
  std::optional<std::string> Next() {
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
  }

  bool lcd_ = false;
  bool enhanced_ = true;
  std::map<std::string, std::string> env_;
  // Used up from the front; a nullopt entry stands for Esc at that question.
  std::vector<std::optional<std::string>> answers_;
  // The prefix tells which host method was called, so a D macro with one argument ("pick:") can be
  // told from one with two ("askfile:").
  std::vector<std::string> asked_;
};

// A string, not a char, so that M + "L" joins text; a char plus a literal would be pointer
// arithmetic. It must stay above kEvilAnswers, which uses it while the globals of this file are
// initialized in order.
const std::string M(1, kMacroMarker);

using Words = std::vector<std::string>;

TEST(MacrosTest, ExpandsEachMacroIntoTheWordItStandsIn) {
  struct Case {
    std::string line;
    bool lcd;
    bool enhanced;
    std::vector<std::optional<std::string>> answers;
    Words expected;
    std::vector<std::string> asked;
  };
  // In the "My  Cards   " case the blanks at the end are cut by the @ macro, while the two in the
  // middle stay and do not split the word, because words are split on the line's own blanks and
  // not on those of a value.
  const Case cases[] = {
      {"prog " + M + "L " + M + "K", true, false, {}, {"prog", "-LCD", "-K"}, {}},
      // Switches that come out empty leave no word behind.
      {"prog " + M + "L" + M + "K", false, true, {}, {"prog"}, {}},
      {"-t " + M + "@(Title ?)", false, true, {"My  Cards   "}, {"-t", "My  Cards"}, {"ask:Title ?"}},
      {"x " + M + "C(Pick)(A B C)", false, true, {"B"}, {"x", "B"}, {"choose:Pick|A B C"}},
      {"x " + M + "C(One)", false, true, {"One"}, {"x", "One"}, {"choose:One|One"}},
      {M + "D(*.MEN)", false, true, {"/m/A.MEN"}, {"/m/A.MEN"}, {"pick:*.MEN"}},
      {M + "D(File ?)(*.TXT)", false, true, {"a b"}, {"a b"}, {"askfile:File ?|*.TXT"}},
      {"h=" + M + "E(HOME)", false, true, {}, {"h=/home/ann"}, {}},
      {"none" + M + "E(UNSET)!", false, true, {}, {"none!"}, {}},
      {"a" + M + "Zb", false, true, {}, {"ab"}, {}},
      {"end" + M, false, true, {}, {"end"}, {}},
      // An empty value in quotes is an empty word.
      {"a \"" + M + "E(UNSET)\" b", false, true, {}, {"a", "", "b"}, {}},
      // Nested parentheses are kept; an unclosed argument runs to the end.
      {M + "@(Size (cm)) x", false, true, {"9"}, {"9", "x"}, {"ask:Size (cm)"}},
      {M + "@(Open ended", false, true, {"v"}, {"v"}, {"ask:Open ended"}},
      // Quotes and blanks inside a question belong to the question.
      {"\"" + M + "@(Your \"name\" please)\"", false, true, {"Al"}, {"Al"},
       {"ask:Your \"name\" please"}},
      // An argument's macros are expanded first, their values unquoted.
      {M + "@(Name for " + M + "E(HOME)?)", false, true, {"n"}, {"n"}, {"ask:Name for /home/ann?"}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.lcd_ = c.lcd;
    host.enhanced_ = c.enhanced;
    host.env_["HOME"] = "/home/ann";
    host.answers_ = c.answers;
    const std::optional<Words> words = ExpandWords(c.line, host);
    ASSERT_TRUE(words) << c.line;
    EXPECT_EQ(*words, c.expected) << c.line;
    EXPECT_EQ(host.asked_, c.asked) << c.line;
  }
}

TEST(MacrosTest, EscOrAnEmptyFileAbandonsTheLine) {
  // The first line would ask a second question if expansion went on after Esc. The third has an
  // answer, but one of blanks only, which the D macro treats as abandoned. In the fourth the inner
  // question fails while the outer prompt is still being expanded, so the outer one is never
  // asked.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a " + M + "@(Q) " + M + "@(Never)", std::nullopt},
      {"'" + M + "C(T)(A B)'", std::nullopt},
      {M + "D(*.X)", std::string("   ")},
      {M + "@(" + M + "@(Inner))", std::nullopt},
  };
  for (const auto& [line, answer] : cases) {
    // Pass 0 expands to program words, pass 1 to a shell line; both must give up at the same
    // point.
    for (int shell = 0; shell < 2; ++shell) {
      FakeHost host;
      host.answers_ = {answer};
      const bool expanded = shell ? ExpandShellLine(line, host).has_value()
                                  : ExpandWords(line, host).has_value();
      EXPECT_FALSE(expanded) << line;
      // FakeHost logs a question before answering it, so a second question would show here even
      // though no answer is left for it.
      EXPECT_EQ(host.asked_.size(), 1u) << line;
    }
  }
}

// Answers that would run a command, break a word or close a quote if they
// were pasted into a line as they are.
const std::string kEvilAnswers[] = {
    "$(id>PWNED)",
    "`id>PWNED`",
    "a;id>PWNED",
    "a|id>PWNED",
    "O'Brien",
    "'$(id>PWNED)'",
    "say \"hi\" \"$(id>PWNED)\"",
    "back\\slash\\",
    "\\\"; id>PWNED; \\\"",
    "two\nid>PWNED",
    "x' ; id>PWNED ; '",
    "$HOME ${HOME} * ?",
    M + "E(HOME)",
};

TEST(MacrosTest, ProgramWordsHoldTheAnswersExactly) {
  for (const std::string& answer : kEvilAnswers) {
    FakeHost host;
    // One copy for each place in the line: inside double quotes, inside single quotes and bare.
    // The answer that is itself a macro must come out unexpanded; HOME is not set in this host, so
    // expanding it would give an empty text.
    host.answers_ = {answer, answer, answer};
    const std::optional<Words> words =
        ExpandWords("prog \"" + M + "@(A)\" '" + M + "@(B)' " + M + "@(C) end", host);
    ASSERT_TRUE(words) << answer;
    EXPECT_EQ(*words, (Words{"prog", answer, answer, answer, "end"})) << answer;
  }
}

// Each answer in every quoting context a command line can give it (the
// substitutions quoted, so that their output is not split again): the
// shell prints exactly the answer and runs nothing else.
TEST(MacrosTest, ShellLinesReadEveryAnswerBackAsItIs) {
  const std::string dir = platform::MakeTempDirectory("qx_macros_shell");
  // Text put before and after the macro. The last pair sets a backslash right before it, which
  // ExpandShellLine takes out again, since it would otherwise escape the opening quote of the
  // value.
  const std::string contexts[][2] = {
      {"", ""},
      {"'", "'"},
      {"\"", "\""},
      {"\"pre ", " post\""},
      {"x'", "'y"},
      {"\"$(printf '%s' \"", "\")\""},
      {"\"$(printf '%s' ", ")\""},
      {"\"$(printf '%s' '", "')\""},
      {"\"`printf '%s' ", "`\""},
      {"\"`printf '%s' '", "'`\""},
      {"\\", ""},
  };
  for (const std::string& answer : kEvilAnswers) {
    for (const auto& context : contexts) {
      FakeHost host;
      host.answers_ = {answer};
      const std::string line =
          "printf '[%s]' " + context[0] + M + "@(Q)" + context[1];
      const std::optional<std::string> command = ExpandShellLine(line, host);
      ASSERT_TRUE(command) << line;
      platform::ChildProcess shell;
      std::string error;
      // After -c and the script, "sh" becomes $0 and dir becomes $1, so the directory needs no
      // quoting of its own. The cd makes the relative name PWNED in the answers land in dir, where
      // the check below looks.
      ASSERT_TRUE(shell.Start({"/bin/sh", "-c", "cd \"$1\" && " + *command, "sh", dir}, {}, &error))
          << error;
      const std::string printed = shell.ReadAll();
      const platform::ChildProcess::Status status = shell.Wait();
      // Only the contexts with "pre " and x' add text of their own; in the others the shell must
      // print the answer alone.
      std::string expected = answer;
      const std::string& before = context[0];
      if (before == "\"pre ") expected = "pre " + answer + " post";
      if (before == "x'") expected = "x" + answer + "y";
      EXPECT_EQ(printed, "[" + expected + "]") << "line: " << line << "\ncommand: " << *command;
      EXPECT_TRUE(status.exited && status.code == 0) << *command;
      EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED")) << *command;
      // The checks above do not stop the test, so a file left by one failing line would make the
      // later lines fail too.
      std::filesystem::remove(dir + "/PWNED");
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(MacrosTest, ShellSwitchesAndTextsOutsideMacrosStayAsWritten) {
  FakeHost host;
  host.lcd_ = true;
  host.env_["HOME"] = "/home/ann";
  // The enhanced keyboard is in use, so K is empty and two blanks remain after -LCD. Were it
  // quoted like other values, it would be '' and the program would get an extra empty argument.
  EXPECT_EQ(ExpandShellLine("prog " + M + "L " + M + "K 'a;b' \"$X\"", host),
            "prog -LCD  'a;b' \"$X\"");
  EXPECT_EQ(ExpandShellLine("cd " + M + "E(HOME) && ls", host), "cd '/home/ann' && ls");
  std::string text = "Name for " + M + "E(HOME)?";
  // Unlike the shell line above, the value goes in without quotes, as this text is for the
  // operator to read.
  ASSERT_TRUE(ExpandText(&text, host));
  EXPECT_EQ(text, "Name for /home/ann?");
  EXPECT_EQ(ShellWord("it's"), "'it'\\''s'");
}

}  // namespace
}  // namespace zr::qx
