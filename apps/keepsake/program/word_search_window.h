// The search by any word: asks for one or more words, finds the items that
// hold every one of them in any field or in the memo (letter case and
// accents not counting; apps/collection/word_match.h) in one pass over the
// data file, and lists them (item_list_window.h). Enter there gives the
// chosen item's record number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "apps/keepsake/program/collection_view.h"

namespace zr::keepsake {

inline constexpr std::string_view kWordPrompt = "Find Items Holding the Words";
inline constexpr std::string_view kWordPicture = "45X";
inline constexpr std::string_view kSearchingText = "Searching the catalogue...";
inline constexpr std::string_view kNoMatchText = " No Item Holds Every Word, Press any Key...";

class WordSearch {
 public:
  explicit WordSearch(const CollectionView& view) : view_(view) {}

  // The question, the pass and the list; the record number chosen, or 0.
  // The words typed are offered again the next time.
  int32_t Run();

 private:
  const CollectionView& view_;
  std::string last_words_;
};

}  // namespace zr::keepsake
