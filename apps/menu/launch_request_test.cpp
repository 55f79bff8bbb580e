/*
 * Checks that texts survive the trip through quoting and splitting, and that a request is stored
 * whole or not at all. The word tests run on strings alone; the last test lays a block over a
 * local array and reads it back through ReadLaunchRequest.
 */
#include "apps/menu/launch_request.h"

#include <gtest/gtest.h>

#include <array>

namespace zr::qx {
namespace {

TEST(LaunchRequestTest, AnyTextComesBackAsOneWord) {
  const std::string texts[] = {"plain",  "/data/my cards", "it's",        "a\"b'c",
                               "$(rm x)", "`id`;ls",        "",            "tab\there",
                               "*.MEN",  "x\xA8y",          "''", "  lead"};
  for (const std::string& text : texts) {
    const auto word = QuoteWord(text);
    ASSERT_TRUE(word) << text;
    // The words on both sides show that the quoted text neither runs into its neighbours nor
    // spills into a further word.
    const auto words = SplitWords("prog " + *word + " tail");
    ASSERT_EQ(words.size(), 3u) << *word;
    EXPECT_EQ(words[1], text);
  }
  EXPECT_FALSE(QuoteWord("two\nlines"));
  // The explicit length keeps the zero byte in the string.
  EXPECT_FALSE(QuoteWord(std::string("nul\0", 4)));
}

TEST(LaunchRequestTest, SplitsWordsWithoutAnyExpansion) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
  };
  // In a "b 'c d' e the double quote has no partner and stays a character, yet the single quotes
  // after it still pair up.
  const Case cases[] = {
      {"  a  b\tc ", {"a", "b", "c"}},
      {"a'b c'd", {"ab cd"}},
      {"\"$HOME\" '*'", {"$HOME", "*"}},
      {"x '' y", {"x", "", "y"}},
      {"", {}},
      // A quote without its partner is a character, as typed.
      {"O'Brien file", {"O'Brien", "file"}},
      {"a \"b 'c d' e", {"a", "\"b", "c d", "e"}},
      {"it's \"quoted\"", {"it's", "quoted"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWords(c.line), c.words) << c.line;
  const std::vector<std::string> words = {"/data/my cards", "", "it's", "a\"b"};
  ASSERT_TRUE(JoinWords(words));
  EXPECT_EQ(SplitWords(*JoinWords(words)), words);
  EXPECT_FALSE(JoinWords({"ok", "two\nlines"}));
}

TEST(LaunchRequestTest, TitleTravelsAsOneArgument) {
  // Two blanks in a row and an apostrophe: both blanks must come back, and the apostrophe forces
  // QuoteWord into its quoted form.
  const std::string title = "Keepsake  Catalogue's item";
  EXPECT_EQ(EncodeTitle("A B"), "A\xA8" "B");
  EXPECT_EQ(DecodeTitle(EncodeTitle(title)), title);
  const auto restart = RestartArguments("/m/my menus/KEEPSAKE.MEN", 12, title);
  ASSERT_TRUE(restart);
  const auto words = SplitWords(*restart);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], "/m/my menus/KEEPSAKE.MEN");
  EXPECT_EQ(words[1], "-AE12");
  EXPECT_EQ(DecodeTitle(words[2]), title);
}

TEST(LaunchRequestTest, RequestThatDoesNotFitLeavesTheBlockUnchanged) {
  std::array<uint8_t, foundation::kGlobalSpaceSize> memory{};
  foundation::GlobalSpaceView block(memory.data());
  block.WriteHeader(foundation::kGlobalSpaceSignature);
  ASSERT_TRUE(WriteLaunchRequest(block, {"/bin/keepsake", "/data ZRGV00000000", "m -AE1 x"}, nullptr));
  const LaunchRequest stored = ReadLaunchRequest(block);
  EXPECT_EQ(stored.program, "/bin/keepsake");
  EXPECT_EQ(stored.parameters, "/data ZRGV00000000");
  EXPECT_EQ(stored.restart_arguments, "m -AE1 x");
  // Each request is one character over a single limit (79, 128, 255). In the second and third the
  // program "p" itself fits, so the block would lose /bin/keepsake if texts were stored as they
  // are checked.
  const LaunchRequest too_long[] = {
      {std::string(80, 'p'), "", ""},
      {"p", std::string(129, 'a'), ""},
      {"p", "", std::string(256, 'r')},
  };
  for (const LaunchRequest& r : too_long) {
    std::string error;
    EXPECT_FALSE(WriteLaunchRequest(block, r, &error));
    EXPECT_NE(error.find("at most"), std::string::npos);
    EXPECT_EQ(ReadLaunchRequest(block).program, "/bin/keepsake");
    EXPECT_EQ(ReadLaunchRequest(block).parameters, "/data ZRGV00000000");
  }
}

}  // namespace
}  // namespace zr::qx
