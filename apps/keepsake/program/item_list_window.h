// A list of items in a framed window: one line per item (type of item,
// description, maker, value), the chosen line highlighted, scrolling with
// the arrow keys, PgUp, PgDn, Home and End. The statistics window lists a
// group's items in it and the search by any word its matches.
//
// The window's bottom row tells how many items there are and, when the list
// was cut at its limit, how many of them are listed. Enter gives the chosen
// item's record number, Esc 0; F1 shows the list's help.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/collection/word_search.h"
#include "apps/keepsake/program/collection_view.h"

namespace zr::keepsake {

inline constexpr std::string_view kItemListTitle = " List of Records ";

struct ItemList {
  std::string heading;  // what the list shows, on its first row
  std::vector<collection::ItemLine> lines;
  int64_t total = 0;  // items that belong in the list, listed or not
};

// The line of one item as the list shows it (78 characters): type,
// description, maker and value between the separators 179.
std::string ItemListLine(const collection::ItemLine& line);

// Shows the list until Enter (the record number of the chosen item) or Esc
// (0). An empty list gives 0 at once.
int32_t ShowItemList(const CollectionView& view, const ItemList& list);

// The items of one group of the statistics: every item whose key (1 type of
// item, 2 maker) is name (without trailing spaces), in that key's order,
// read through its index; at most limit of them listed. The index position
// is left where the walk ended.
ItemList GroupItems(const CollectionView& view, int key_number, const std::string& name,
                    size_t limit = collection::kDefaultMatchLimit);

}  // namespace zr::keepsake
