/*
 * Tests ParseKeyScript through its public interface only. Three tests feed valid scripts to the
 * Parse helper and compare the resulting items; the last runs a table of malformed scripts and
 * checks the message and the untouched output list.
 */
#include "runtime/platform/console/key_script.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

using Kind = ScriptItem::Kind;

// A failed parse is reported without ending the test, and the list returned is then empty. Tests
// that index into the result therefore assert its size first.
std::vector<ScriptItem> Parse(const std::string& script) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(script, &items, &error)) << script << ": " << error;
  return items;
}

TEST(KeyScript, PlainCharactersAndNamedKeys) {
  const std::vector<ScriptItem> items =
      Parse("Ab<Enter><F10><Alt-X><Ctrl-Left><Shift-Tab><Ins>é<lt><Tab>\t <#65><#x141>");
  // Each pair is the key code and whether it is extended. Both ways of writing a tab, <Tab> and
  // the character itself, must give 9, and é must give its code page 437 value 130.
  const std::vector<std::pair<int, bool>> expected = {
      {'A', false}, {'b', false}, {13, false}, {196, true},  {173, true},
      {243, true},  {143, true},  {210, true}, {130, false}, {'<', false},
      {9, false},   {9, false},   {' ', false}, {65, false}, {141, true}};
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, Kind::kKey) << i;
    EXPECT_EQ(items[i].key.code, expected[i].first) << i;
    EXPECT_EQ(items[i].key.extended, expected[i].second) << i;
  }
}

// The indented # line is typed because its leading spaces end the start of the line. The carriage
// return before a newline leaves no key either.
TEST(KeyScript, LineBreaksAndCommentsAreNotKeys) {
  const std::vector<ScriptItem> items = Parse(
      "# open the form\n"
      "ab\r\n"
      "  # not a comment: typed\n"
      "#\n"
      "c");
  std::string typed;
  for (const ScriptItem& i : items) typed += static_cast<char>(i.key.code);
  EXPECT_EQ(typed, "ab  # not a comment: typedc");
}

TEST(KeyScript, CommandsAndRepeats) {
  const std::vector<ScriptItem> items =
      Parse("<Down*3><snapshot after moving><wait 500><wait 2s><wait 1.5s><wait 40ms>"
            "<shift 0x60><shift 4><snapshot><sync pipes/station 1>");
  // <Down*3> yields three items, so ten brackets make twelve and the snapshot sits at index 3.
  ASSERT_EQ(items.size(), 12u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i].key.code, 208);
  EXPECT_EQ(items[3].kind, Kind::kSnapshot);
  EXPECT_EQ(items[3].label, "after moving");
  const int64_t waits[] = {500, 2000, 1500, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[4 + i].kind, Kind::kWait);
    EXPECT_EQ(items[4 + i].ms, waits[i]);
  }
  EXPECT_EQ(items[8].kind, Kind::kShift);
  EXPECT_EQ(items[8].shift, 0x60);
  EXPECT_EQ(items[9].shift, 4);
  EXPECT_EQ(items[10].kind, Kind::kSnapshot);
  EXPECT_EQ(items[10].label, "");
  EXPECT_EQ(items[11].kind, Kind::kSync);
  EXPECT_EQ(items[11].label, "pipes/station 1");
}

// The expected texts are matched as substrings, so rewording a message in the parser can break a
// case here.
TEST(KeyScript, MalformedScriptsSayWhereAndWhy) {
  const struct {
    const char* script;
    const char* line;
    const char* why;
  } kCases[] = {
      {"ab<Enter", "line 1", "without its '>'"},
      {"ok\n<Bogus>", "line 2", "unknown key name"},
      {"<wait>", "line 1", "duration"},
      {"<wait soon>", "line 1", "duration"},
      {"<wait 99999999999>", "line 1", "duration"},
      {"<shift 300>", "line 1", "shift state"},
      {"<sync>", "line 1", "named pipe"},
      {"<Down*0>", "line 1", "repeat"},
      {"<Down*100001>", "line 1", "repeat"},
      {"<#256>", "line 1", "key code"},
      {"<dance now>", "line 1", "unknown command"},
      {"<>", "line 1", "without its '>'"},
      {"a < b", "line 1", "without its '>'"},
      {"\xe2\x82\xac", "line 1", "no code page 437 form"},
      {"\xff", "line 1", "not UTF-8"},
  };
  for (const auto& c : kCases) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, &items, &error)) << c.script;
    EXPECT_NE(error.find(c.line), std::string::npos) << c.script << ": " << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.script << ": " << error;
    // In the <Bogus> case two good keys come before the error, so an empty list shows that a
    // partial parse is not handed over.
    EXPECT_TRUE(items.empty()) << c.script;
  }
}

}  // namespace
}  // namespace zr::platform
