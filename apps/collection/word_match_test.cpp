/*
 * Checks word matching from the bottom up: folding and splitting of a query, one matcher against a
 * record and memo in memory, then searches through a stored catalogue. The matcher tests follow
 * the order a search uses, fields first and the memo only for words still missing. The store tests
 * add the memo chains, the sorting and the limit on listed lines.
 */
#include "apps/collection/word_match.h"

#include <gtest/gtest.h>

#include "apps/collection/collection_test_support.h"
#include "apps/collection/word_search.h"

namespace zr::collection {
namespace {

using testing::ItemValues;
using testing::MakeItem;

TEST(WordMatch, FoldingAndQueryWords) {
  EXPECT_EQ(FoldText("Caf\x82 cr\x8Ame"), "CAFE CREME");
  // Capitals and small letters with accents end at the same base letter, while both forms of the
  // joined letter become byte 0x92 and not two letters.
  EXPECT_EQ(FoldText("\x90\x87\xA4\xA5\x81\x9A\x91\x92"), "ECNNUU\x92\x92");
  EXPECT_EQ(FoldText("1988/04 \xB0\xDB"), "1988/04 \xB0\xDB") << "no letters, unchanged";
  const WordQuery q("  oak \tCHEST  Oak ");
  // Oak is dropped because words are compared after folding; the first occurrence keeps its place.
  EXPECT_EQ(q.words(), (std::vector<std::string>{"OAK", "CHEST"}));
  EXPECT_TRUE(WordQuery("   ").empty());
}

TEST(WordMatch, CasesOverFieldsAndMemo) {
  catalogue::MemoText memo;
  // "porcelain" runs from the end of line 1 into line 2.
  memo.SetLine(1, "Bought with a little  porce");
  memo.SetChars(25, "porce");
  memo.SetLine(2, "lain jug from the Caf\x82 Royal");
  const catalogue::ItemRecord item =
      MakeItem({"ANTIQUE", "Oak blanket chest", "UNKNOWN JOINER", "950", "04/12/1988", "420",
                "Lid repaired"});
  struct Case {
    const char* query;
    bool matches;
  };
  const Case cases[] = {
      {"oak", true},
      {"OAK chest", true},              // several words, any order of fields
      {"chest oak antique", true},
      {"oak table", false},             // every word must occur
      {"joiner lid", true},             // maker and notes
      {"porcelain", true},              // split across memo lines
      {"cafe", true},                   // without its accent, lower case
      {"CAF\x90", true},                // with an accent of its own
      {"royal oak 1988", true},         // memo, field and date together
      {"04/12", true},
      {"950", true},
      {"420", true},
      {"CHESTUNKNOWN", false},          // never across two fields
      {"repairedporce", false},
      {"teapot", false},
  };
  for (const Case& c : cases) {
    // The matcher keeps a reference to the query, so the query needs a name and has to outlive it.
    const WordQuery query(c.query);
    ItemMatcher matcher(query);
    EXPECT_EQ(matcher.Matches(item, memo), c.matches) << c.query;
  }
}

TEST(WordMatch, MemoNeededOnlyWhenFieldsFallShort) {
  catalogue::ItemRecord item = MakeItem({"COIN", "Florin", "MINT"});
  const WordQuery query("florin sovereign");
  ItemMatcher matcher(query);
  EXPECT_FALSE(matcher.MatchFields(item));
  EXPECT_FALSE(matcher.needs_memo()) << "no memo link";
  item.set_memo_link(7);
  // Each MatchFields call starts again with all words missing, so the same matcher can take the
  // record a second time after its link has changed.
  EXPECT_FALSE(matcher.MatchFields(item));
  EXPECT_TRUE(matcher.needs_memo());
  catalogue::MemoText memo;
  memo.SetLine(3, "not a Sovereign");
  // Only sovereign is looked for here; florin is still marked as found by the MatchFields call
  // before. MatchMemo therefore depends on that call having been made for the same item.
  EXPECT_TRUE(matcher.MatchMemo(memo));
}

class WordSearchTest : public testing::CollectionTest {};

TEST_F(WordSearchTest, FindsAWordSplitAcrossMemoRecordsAndCapsTheList) {
  catalogue::MemoText long_memo;
  // Piece 1 holds characters 1..247: the word starts at 244, so it runs
  // into the second memo record.
  long_memo.SetChars(243, "Meissen figure");
  ASSERT_GT(long_memo.text_length(), catalogue::kMemoPieceLength);
  Add({"VASE", "Blue vase", "DELFT", "100"});
  const int32_t figure = Add({"FIGURE", "Shepherdess", "UNKNOWN", "300"}, &long_memo);
  Add({"VASE", "Meissen vase", "MEISSEN", "250"});
  Add({"CUP", "Meissen cup", "MEISSEN", "20"});

  SearchResults all = SearchCatalogue(store_, files_.data(), WordQuery("meissen"));
  EXPECT_EQ(all.matched, 3);
  EXPECT_FALSE(all.capped());
  ASSERT_EQ(all.lines.size(), 3u);
  // Lines come sorted by type, not in the order added: the cup was added last.
  EXPECT_EQ(all.lines[0].type, "CUP");
  EXPECT_EQ(all.lines[1].type, "FIGURE");
  EXPECT_EQ(all.lines[1].record, figure);
  EXPECT_EQ(all.lines[1].value, "300");
  EXPECT_EQ(all.lines[2].description, "Meissen vase");

  SearchResults capped = SearchCatalogue(store_, files_.data(), WordQuery("meissen"), 2);
  // The limit shortens the list but not the count, and the difference between them is how a caller
  // learns that lines were left out.
  EXPECT_EQ(capped.matched, 3);
  EXPECT_EQ(capped.lines.size(), 2u);
  EXPECT_TRUE(capped.capped());

  // Both words occur in the catalogue, but no single item holds the two together.
  EXPECT_EQ(SearchCatalogue(store_, files_.data(), WordQuery("figure vase")).matched, 0);
  EXPECT_EQ(SearchCatalogue(store_, files_.data(), WordQuery("")).matched, 0);
}

}  // namespace
}  // namespace zr::collection
