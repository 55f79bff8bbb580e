// Matching words in an item, ignoring letter case and accents.
//
// Texts are code page 437. Folding maps every letter to its capital without
// accent (é, É and e all become E; ç C; ñ N; ü U; æ and Æ the one letter Æ);
// other characters stay as they are. A query is one or more words separated
// by spaces; an item matches when every word, folded, occurs somewhere in
// one of its fields or in its memo. A word occurs as part of a longer word
// too (cafe finds Cafés), and never across two fields. The memo is one text
// without line ends, so a word that runs from the end of one memo line into
// the next is found.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"

namespace zr::collection {

// The folded form of one code page 437 character.
uint8_t FoldCharacter(uint8_t c);
// The folded form of a text.
std::string FoldText(std::string_view cp437);
// Appends the folded form of a text.
void AppendFolded(std::string_view cp437, std::string* out);

class WordQuery {
 public:
  WordQuery() = default;
  // The words of text (code page 437), folded; repeated words once.
  explicit WordQuery(std::string_view text);

  bool empty() const { return words_.empty(); }
  const std::vector<std::string>& words() const { return words_; }
  // True when word i occurs in the folded text.
  bool Occurs(size_t i, std::string_view folded) const;

 private:
  std::vector<std::string> words_;
  // Per word, the position of its least common character (by the letter
  // frequencies of English text): the search looks for that character with
  // memchr and compares the whole word only where it is found.
  std::vector<size_t> rare_;
};

// Tells which words of a query an item holds; one per pass, its buffers
// reused from item to item.
class ItemMatcher {
 public:
  explicit ItemMatcher(const WordQuery& query);

  // Looks for the words in the item's fields; true when all of them are
  // there. When it gives false, needs_memo() tells whether the memo could
  // still complete the match (the item has a memo and words are missing).
  bool MatchFields(const catalogue::ItemRecord& record);
  bool needs_memo() const { return needs_memo_; }
  // Looks for the words still missing in the memo; true when all words are
  // now found.
  bool MatchMemo(const catalogue::MemoText& memo);

  // Both steps, with the memo given (whatever the record's memo link).
  bool Matches(const catalogue::ItemRecord& record, const catalogue::MemoText& memo);

 private:
  bool FindMissing(std::string_view folded);

  const WordQuery& query_;
  std::vector<bool> found_;
  size_t missing_ = 0;
  bool needs_memo_ = false;
  std::string folded_;
};

}  // namespace zr::collection
