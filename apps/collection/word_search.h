// Searching a catalogue by any word: one pass over the data file, each item
// matched by ItemMatcher (word_match.h) against its fields and, when the
// fields do not hold every word, its memo chain.
//
// SearchItems hands every matching item to a visitor as it is found (in
// record-number order), so a caller that writes matches out needs no
// memory for them. SearchCatalogue keeps the matches for a list, at most
// limit of them (the count of all matches goes on), sorted by type of item,
// description and record number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "apps/collection/catalogue_pass.h"
#include "apps/collection/word_match.h"
#include "apps/catalogue/item_record.h"
#include "runtime/store/store.h"

namespace zr::collection {

inline constexpr size_t kDefaultMatchLimit = 5000;

// One listed item.
struct ItemLine {
  int32_t record = 0;
  std::string type;         // code page 437, without trailing spaces
  std::string description;
  std::string maker;
  std::string value;        // CURRENT_VALUE without padding ("ERR" when unreadable)
};

// The line of an item record.
ItemLine LineOf(int32_t record_number, const catalogue::ItemRecord& record);
// Orders lines by type, description and record number.
bool LineBefore(const ItemLine& a, const ItemLine& b);

// Calls found(record number, record) for each item that holds every word
// of query; found gives false to stop.
using MatchVisit = std::function<bool(int32_t number, const catalogue::ItemRecord& record)>;
PassSummary SearchItems(store::Store& store, store::DataFile& data, const WordQuery& query,
                        const MatchVisit& found, PassObserver* observer = nullptr);

struct SearchResults {
  std::vector<ItemLine> lines;  // at most the limit, sorted
  int64_t matched = 0;          // every match, listed or not
  bool capped() const { return matched > static_cast<int64_t>(lines.size()); }
  PassSummary pass;
};

SearchResults SearchCatalogue(store::Store& store, store::DataFile& data, const WordQuery& query,
                              size_t limit = kDefaultMatchLimit, PassObserver* observer = nullptr);

}  // namespace zr::collection
