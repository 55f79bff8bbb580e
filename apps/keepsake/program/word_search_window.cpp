/*
 * Asks for words, searches the catalogue for them and hands the matches to ShowItemList, whose
 * result is passed on. Esc, an empty query and a search without matches all give 0.
 */
#include "apps/keepsake/program/word_search_window.h"

#include "apps/collection/word_search.h"
#include "apps/keepsake/program/item_list_window.h"
#include "runtime/fields/dialogs.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text.h"

namespace zr::keepsake {

int32_t WordSearch::Run() {
  const fields::FieldContext& context = view_.context;
  const std::string answer =
      fields::Prompt(context, 'C', kWordPrompt, last_words_, kWordPicture, "", nullptr,
                     [this] { CollectionHelp(view_, kItemListHelpWindow); });
  if (context.editor().last_key == screen::key::kEsc) return 0;
  const std::string words = screen::StrTrimRight(answer);
  const collection::WordQuery query(words);
  if (query.empty()) return 0;
  // Stored only once the query is known to hold something, so Esc or a blank answer leaves the
  // earlier words on offer. A search that then finds nothing still replaces them.
  last_words_ = words;

  collection::SearchResults results;
  {
    PassProgressHint hint(view_, std::string(kSearchingText));
    results = collection::SearchCatalogue(view_.store, view_.files.data(), query,
                                          collection::kDefaultMatchLimit, &hint);
  }
  if (results.matched == 0) {
    context.keyboard.Beep(2);
    fields::MessageBox(context, "", std::string(kNoMatchText) + " " + words, 4);
    return 0;
  }
  ItemList list;
  list.heading = "Items holding: " + words;
  list.lines = std::move(results.lines);
  // Set apart from the lines because the pass was given a match limit.
  list.total = results.matched;
  return ShowItemList(view_, list);
}

}  // namespace zr::keepsake
