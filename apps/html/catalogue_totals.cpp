/*
 * Adds item records up into one overall total and one total per type. Add reads both amounts of a
 * record through Number, so an item with neither amount readable raises unreadable_ by two and
 * still counts as an item.
 */
#include "apps/html/catalogue_totals.h"

#include <algorithm>

#include "apps/catalogue/field_values.h"

namespace zr::html {

bool ReadWholeNumber(std::string_view text, int64_t* n) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // At most 18 digits keeps v below 10^18, so it cannot overflow int64_t; a lone "-" is empty by
  // now and refused too.
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *n = negative ? -v : v;
  return true;
}

int64_t CatalogueTotals::Number(const keepsake::ItemRecord& record, keepsake::Field f) {
  int64_t n = 0;
  if (ReadWholeNumber(record.Text(f), &n)) return n;
  ++unreadable_;
  return 0;
}

void CatalogueTotals::Add(const keepsake::ItemRecord& record) {
  const int64_t value = Number(record, keepsake::Field::kCurrentValue);
  const int64_t cost = Number(record, keepsake::Field::kOriginalCost);
  ++all_.items;
  all_.value += value;
  all_.cost += cost;
  std::string type = record.Text(keepsake::Field::kTypeOfItem);
  while (!type.empty() && type.back() == ' ') type.pop_back();
  GroupTotal& g = types_[type];
  // A group that operator[] has just made has no items, so its name is set once.
  if (g.items == 0) g.name = type;
  ++g.items;
  g.value += value;
  g.cost += cost;
}

std::vector<GroupTotal> CatalogueTotals::ByType() const {
  std::vector<GroupTotal> out;
  out.reserve(types_.size());
  for (const auto& [name, g] : types_) out.push_back(g);
  std::sort(out.begin(), out.end(), [](const GroupTotal& a, const GroupTotal& b) {
    // Equal values fall back to the name, because the unordered_map yields its groups in no fixed
    // order.
    return a.value != b.value ? a.value > b.value : a.name < b.name;
  });
  return out;
}

}  // namespace zr::html
