#include "apps/menu/macros.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "apps/menu/launch_request.h"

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

  std::optional<std::string> Next() {
    if (answers_.empty()) return std::nullopt;
    std::optional<std::string> a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
  }

  bool lcd_ = false;
  bool enhanced_ = true;
  std::map<std::string, std::string> env_;
  std::vector<std::optional<std::string>> answers_;
  std::vector<std::string> asked_;
};

const std::string M(1, kMacroMarker);

TEST(MacrosTest, ExpandsEachMacro) {
  struct Case {
    std::string line;
    bool lcd;
    bool enhanced;
    std::vector<std::optional<std::string>> answers;
    std::string expected;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"prog " + M + "L " + M + "K", true, false, {}, "prog -LCD -K", {}},
      {"prog " + M + "L" + M + "K", false, true, {}, "prog ", {}},
      {"-t " + M + "@(Title ?)", false, true, {"My  Cards   "}, "-t 'My  Cards'", {"ask:Title ?"}},
      {"x " + M + "C(Pick)(A B C)", false, true, {"B"}, "x B", {"choose:Pick|A B C"}},
      {"x " + M + "C(One)", false, true, {"One"}, "x One", {"choose:One|One"}},
      {M + "D(*.MEN)", false, true, {"/m/A.MEN"}, "/m/A.MEN", {"pick:*.MEN"}},
      {M + "D(File ?)(*.TXT)", false, true, {"a b"}, "'a b'", {"askfile:File ?|*.TXT"}},
      {"h=" + M + "E(HOME)", false, true, {}, "h=/home/ann", {}},
      {"none" + M + "E(UNSET)!", false, true, {}, "none!", {}},
      {"a" + M + "Zb", false, true, {}, "ab", {}},
      {"end" + M, false, true, {}, "end", {}},
      // Nested parentheses are kept; an unclosed argument runs to the end.
      {M + "@(Size (cm)) x", false, true, {"9"}, "9 x", {"ask:Size (cm)"}},
      {M + "@(Open ended", false, true, {"v"}, "v", {"ask:Open ended"}},
      // An argument's macros are expanded first, their values unquoted.
      {M + "@(Name for " + M + "E(HOME)?)", false, true, {"n"}, "n", {"ask:Name for /home/ann?"}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.lcd_ = c.lcd;
    host.enhanced_ = c.enhanced;
    host.env_["HOME"] = "/home/ann";
    host.answers_ = c.answers;
    std::string line = c.line;
    EXPECT_TRUE(ExpandMacros(&line, host)) << c.line;
    EXPECT_EQ(line, c.expected) << c.line;
    EXPECT_EQ(host.asked_, c.asked) << c.line;
  }
}

TEST(MacrosTest, EscOrAnEmptyFileAbandonsTheLine) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a " + M + "@(Q) " + M + "@(Never)", std::nullopt},
      {M + "C(T)(A B)", std::nullopt},
      {M + "D(*.X)", std::string("   ")},
      {M + "@(" + M + "@(Inner))", std::nullopt},
  };
  for (const auto& [line_text, answer] : cases) {
    FakeHost host;
    host.answers_ = {answer};
    std::string line = line_text;
    EXPECT_FALSE(ExpandMacros(&line, host)) << line_text;
    EXPECT_EQ(host.asked_.size(), 1u) << line_text;
  }
}

TEST(MacrosTest, OutsideValuesStayOneWordAndAreNeverExpanded) {
  FakeHost host;
  host.env_["EVIL"] = "x; rm -rf ~";
  host.answers_ = {"'$(id)' " + M + "E(EVIL) \"q\""};
  std::string line = "prog " + M + "@(Q) " + M + "E(EVIL) end";
  ASSERT_TRUE(ExpandMacros(&line, host));
  const auto words = SplitWords(line);
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 4u) << line;
  EXPECT_EQ((*words)[1], "'$(id)' " + M + "E(EVIL) \"q\"");
  EXPECT_EQ((*words)[2], "x; rm -rf ~");
  EXPECT_EQ(host.asked_.size(), 1u);
}

}  // namespace
}  // namespace zr::qx
