// The totals of a catalogue: what it is worth, what it cost, and how much of
// it is what.
//
// TotalsBuilder takes item records one by one (in any order) and gives the
// CatalogueTotals: counts and sums over every item, the oldest and newest
// purchase, the most valuable item, a table by type of item and one by
// maker (count, value, cost; sorted by value, largest first) and the
// purchases by decade. ComputeTotals runs it over a catalogue's data file in
// one pass (catalogue_pass.h). Any program that shows totals (the
// data-entry program's statistics window, keepsake-stats, a web page) takes
// them from here, so every place gives the same figures.
//
// Rules:
//  - Values and costs are whole numbers as stored. An item whose
//    CURRENT_VALUE is 0 is "without a value"; a stored number the form
//    shows as ERR counts as 0 and is counted in unreadable_numbers.
//  - Groups are the TYPE_OF_ITEM and SOURCE_MFR texts without trailing
//    spaces; the blank text is a group of its own (shown as "(blank)").
//  - A purchase date is the 8 stored digits: two, two and the year. An
//    item has a date when its year is four digits; the two other groups are
//    read as month and day in the country's order (day first for
//    day-month-year countries) only to tell the oldest from the newest.
//  - Memory does not grow with the number of items beyond the groups: each
//    table keeps at most group_limit groups; the items of further groups are
//    added up in one row "(other)", marked as such.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/collection/amounts.h"
#include "apps/collection/catalogue_pass.h"
#include "apps/catalogue/item_record.h"
#include "runtime/store/store.h"

namespace zr::collection {

inline constexpr std::string_view kBlankGroupName = "(blank)";
inline constexpr std::string_view kOtherGroupName = "(other)";
inline constexpr size_t kDefaultGroupLimit = 10000;

struct GroupTotals {
  std::string name;  // code page 437, without trailing spaces
  int64_t count = 0;
  Amount value = 0;
  Amount cost = 0;
  bool other = false;  // the row of the groups past the limit
};

struct DecadeTotals {
  int decade = 0;  // first year of the decade: 1980 for 1980..1989
  int64_t count = 0;
  Amount cost = 0;
  Amount value = 0;
};

// One item, as the totals name it.
struct ItemMention {
  int32_t record = 0;
  std::string type;         // without trailing spaces
  std::string description;  // without trailing spaces
  int64_t value = 0;
  std::string date;         // MM/DD/YYYY as stored, for dated mentions
};

struct GroupTable {
  // By value, then count, largest first, then by name; the "(other)" row,
  // when there is one, last.
  std::vector<GroupTotals> rows;
  bool limited = false;  // more groups than the limit: "(other)" holds the rest
};

struct CatalogueTotals {
  int64_t items = 0;
  Amount value = 0;
  Amount cost = 0;
  int64_t without_value = 0;       // CURRENT_VALUE 0 (or unreadable)
  int64_t without_cost = 0;        // ORIGINAL_COST 0 (or unreadable)
  int64_t without_date = 0;        // no four-digit year
  int64_t unreadable_numbers = 0;  // stored numbers the form shows as ERR
  std::optional<ItemMention> oldest;
  std::optional<ItemMention> newest;
  std::optional<ItemMention> most_valuable;
  GroupTable by_type;
  GroupTable by_maker;
  std::vector<DecadeTotals> decades;  // oldest first; only decades with items

  Amount gain() const { return value - cost; }
  // The gain as a percentage of the cost; nothing when the cost is 0.
  std::optional<double> gain_percent() const { return Percent(gain(), cost); }
};

struct TotalsOptions {
  size_t group_limit = kDefaultGroupLimit;
  bool day_first = false;  // dates read as day/month/year
};

class TotalsBuilder {
 public:
  explicit TotalsBuilder(TotalsOptions options = {});

  void Add(int32_t record_number, const catalogue::ItemRecord& record);
  // The totals of the items added; the builder is left empty.
  CatalogueTotals Finish();

 private:
  // The groups of one table, kept flat while the pass runs: an
  // open-addressing index of slots (the name's hash, where the name lies in
  // names, its row + 1; 0: empty), the names back to back, and the sums by
  // row. A lookup touches the slots and the names only; the rows are made
  // at the end.
  struct Groups {
    struct Slot {
      uint64_t hash = 0;
      uint32_t row = 0;
      uint32_t name_at = 0;
      uint32_t name_length = 0;
    };
    struct Sums {
      Amount value = 0;
      Amount cost = 0;
      int64_t count = 0;
    };
    std::vector<Slot> slots;
    std::string names;
    std::vector<Sums> sums;
    std::vector<Slot> by_row;  // the slot of each row, for its name
    GroupTotals other;
  };
  void AddTo(Groups* groups, std::string_view name, int64_t value, int64_t cost);
  static GroupTable TableOf(Groups* groups);

  TotalsOptions options_;
  CatalogueTotals totals_;
  Groups types_;
  Groups makers_;
  std::vector<DecadeTotals> decades_;  // index: year / 10
  int64_t oldest_key_ = 0;
  int64_t newest_key_ = 0;
};

// The totals of the catalogue whose data file is open in data, in one pass.
// summary (may be null) receives how the pass went.
CatalogueTotals ComputeTotals(store::Store& store, store::DataFile& data,
                              const TotalsOptions& options, PassObserver* observer = nullptr,
                              PassSummary* summary = nullptr);

// The share of part in whole as a percentage, 0 when whole is 0.
double ShareOf(Amount part, Amount whole);

}  // namespace zr::collection
