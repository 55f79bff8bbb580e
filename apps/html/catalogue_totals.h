// The sums of a catalogue: number of items, total current value, total
// original cost and the gain (value minus cost), overall and by type of
// item.
//
// A value that does not read as a whole number (a damaged record, shown as
// ERR on the form) counts as 0 and is counted in unreadable().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "apps/catalogue/item_record.h"

namespace zr::html {

struct GroupTotal {
  std::string name;  // code page 437, trailing spaces removed
  int64_t items = 0;
  int64_t value = 0;
  int64_t cost = 0;
};

class CatalogueTotals {
 public:
  void Add(const keepsake::ItemRecord& record);

  int64_t items() const { return all_.items; }
  int64_t value() const { return all_.value; }
  int64_t cost() const { return all_.cost; }
  int64_t gain() const { return all_.value - all_.cost; }
  int64_t unreadable() const { return unreadable_; }
  // The types of item, highest value first (then by name).
  std::vector<GroupTotal> ByType() const;

 private:
  int64_t Number(const keepsake::ItemRecord& record, keepsake::Field f);

  GroupTotal all_;
  int64_t unreadable_ = 0;
  std::unordered_map<std::string, GroupTotal> types_;
};

// The whole number a stored numeric text holds (spaces around it allowed);
// false when it holds none.
bool ReadWholeNumber(std::string_view text, int64_t* n);

}  // namespace zr::html
