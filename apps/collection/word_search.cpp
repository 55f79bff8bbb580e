/*
 * Runs a word query over a catalogue's items and turns the hits into sorted display lines.
 * SearchItems does the pass and hands each matching record to a callback; SearchCatalogue is one
 * such callback, which counts and collects. A memo is read only when an item's fields leave words
 * missing.
 */
#include "apps/collection/word_search.h"

#include <algorithm>
#include <tuple>

#include "apps/collection/amounts.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/memo_chain.h"

namespace zr::collection {

using catalogue::Field;

ItemLine LineOf(int32_t record_number, const catalogue::ItemRecord& record) {
  ItemLine line;
  line.record = record_number;
  line.type = catalogue::PlainFieldValue(record, Field::kTypeOfItem);
  line.description = catalogue::PlainFieldValue(record, Field::kDescription);
  line.maker = catalogue::PlainFieldValue(record, Field::kSourceMfr);
  const std::string value = record.Text(Field::kCurrentValue);
  // Tests whether a number was read, not its size, so a stored 0 is shown as a value and only
  // unreadable text becomes ERR.
  line.value = ParseStoredNumber(value) ? catalogue::PlainFieldValue(record, Field::kCurrentValue)
                                        : std::string("ERR");
  return line;
}

// The record number comes last so that items with equal type and description still have a fixed
// order, which std::sort alone would not keep.
bool LineBefore(const ItemLine& a, const ItemLine& b) {
  return std::tie(a.type, a.description, a.record) < std::tie(b.type, b.description, b.record);
}

PassSummary SearchItems(store::Store& store, store::DataFile& data, const WordQuery& query,
                        const MatchVisit& found, PassObserver* observer) {
  // Without words nothing can match, so the data file is not read and the summary stays at its
  // defaults.
  if (query.empty()) return PassSummary{};
  ItemMatcher matcher(query);
  catalogue::MemoChains chains(store, data);
  catalogue::MemoText memo;
  // The memo chain is read into its own buffer: the pass's record buffer
  // stays as it is.
  return ForEachItem(
      store, data,
      [&](int32_t number, const catalogue::ItemRecord& record) {
        bool hit = matcher.MatchFields(record);
        if (!hit && matcher.needs_memo()) {
          chains.Read(record.memo_link(), &memo);
          // After a failed read the memo's text can't be relied on, so this check has to come
          // before MatchMemo.
          if (store.pending_failure() != 0) return false;
          hit = matcher.MatchMemo(memo);
        }
        return hit ? found(number, record) : true;
      },
      observer);
}

SearchResults SearchCatalogue(store::Store& store, store::DataFile& data, const WordQuery& query,
                              size_t limit, PassObserver* observer) {
  SearchResults results;
  results.pass = SearchItems(
      store, data, query,
      [&](int32_t number, const catalogue::ItemRecord& record) {
        ++results.matched;
        // The lines kept are the first ones found, up to limit; sorting happens afterwards and
        // only among those.
        if (results.lines.size() < limit) results.lines.push_back(LineOf(number, record));
        return true;
      },
      observer);
  std::sort(results.lines.begin(), results.lines.end(), LineBefore);
  return results;
}

}  // namespace zr::collection
