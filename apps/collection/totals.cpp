#include "apps/collection/totals.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace zr::collection {

namespace {

using keepsake::Field;
using keepsake::InfoOf;

// The characters of a text field without trailing spaces, read in place.
std::string_view FieldText(const keepsake::ItemRecord& record, Field f) {
  const keepsake::FieldInfo& info = InfoOf(f);
  const auto bytes = record.bytes();
  const int length = std::min<int>(bytes[info.offset], info.length);
  std::string_view text(reinterpret_cast<const char*>(bytes.data() + info.offset + 1),
                        static_cast<size_t>(length));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(std::string_view t) {
  if (t.size() != 2 || !IsDigit(t[0]) || !IsDigit(t[1])) return 0;
  return (t[0] - '0') * 10 + (t[1] - '0');
}

bool Before(const GroupTotals& a, const GroupTotals& b) {
  if (a.value != b.value) return a.value > b.value;
  if (a.count != b.count) return a.count > b.count;
  return a.name < b.name;
}

}  // namespace

TotalsBuilder::TotalsBuilder(TotalsOptions options) : options_(options) {
  types_.other.name = std::string(kOtherGroupName);
  types_.other.other = true;
  makers_.other = types_.other;
}

void TotalsBuilder::AddTo(Groups* groups, std::string_view name, int64_t value, int64_t cost) {
  if (name.empty()) name = kBlankGroupName;
  const uint64_t hash = std::hash<std::string_view>()(name);
  if (groups->slots.empty()) groups->slots.resize(1024);
  size_t mask = groups->slots.size() - 1;
  size_t i = hash & mask;
  GroupTotals* row = nullptr;
  while (groups->slots[i].row != 0) {
    const Groups::Slot& slot = groups->slots[i];
    if (slot.hash == hash && groups->rows[slot.row - 1].name == name) {
      row = &groups->rows[slot.row - 1];
      break;
    }
    i = (i + 1) & mask;
  }
  if (row == nullptr) {
    if (groups->rows.size() >= options_.group_limit) {
      row = &groups->other;
    } else {
      groups->rows.push_back(GroupTotals{std::string(name), 0, 0, 0, false});
      groups->slots[i] = Groups::Slot{hash, static_cast<uint32_t>(groups->rows.size())};
      row = &groups->rows.back();
      // Kept at most half full: grown and filled again from the rows.
      if (groups->rows.size() * 2 > groups->slots.size()) {
        std::vector<Groups::Slot> bigger(groups->slots.size() * 2);
        mask = bigger.size() - 1;
        for (const Groups::Slot& s : groups->slots) {
          if (s.row == 0) continue;
          size_t j = s.hash & mask;
          while (bigger[j].row != 0) j = (j + 1) & mask;
          bigger[j] = s;
        }
        groups->slots = std::move(bigger);
      }
    }
  }
  ++row->count;
  row->value += value;
  row->cost += cost;
}

void TotalsBuilder::Add(int32_t record_number, const keepsake::ItemRecord& record) {
  CatalogueTotals& t = totals_;
  ++t.items;
  const std::optional<int64_t> value = ParseStoredNumber(FieldText(record, Field::kCurrentValue));
  const std::optional<int64_t> cost = ParseStoredNumber(FieldText(record, Field::kOriginalCost));
  if (!value) ++t.unreadable_numbers;
  if (!cost) ++t.unreadable_numbers;
  const int64_t v = value.value_or(0);
  const int64_t c = cost.value_or(0);
  t.value += v;
  t.cost += c;
  if (v == 0) ++t.without_value;
  if (c == 0) ++t.without_cost;

  const std::string_view type = FieldText(record, Field::kTypeOfItem);
  const std::string_view maker = FieldText(record, Field::kSourceMfr);
  AddTo(&types_, type, v, c);
  AddTo(&makers_, maker, v, c);

  auto mention = [&](std::string date) {
    return ItemMention{record_number, std::string(type),
                       std::string(FieldText(record, Field::kDescription)), v, std::move(date)};
  };
  if (v != 0 && (!t.most_valuable || v > t.most_valuable->value)) t.most_valuable = mention("");

  // The date: 8 positions, two, two and the year.
  const keepsake::FieldInfo& date_info = InfoOf(Field::kDatePurchased);
  const auto bytes = record.bytes();
  const int length = std::min<int>(bytes[date_info.offset], date_info.length);
  const std::string_view stored(reinterpret_cast<const char*>(bytes.data() + date_info.offset + 1),
                                static_cast<size_t>(length));
  const bool dated = stored.size() == 8 && std::all_of(stored.begin() + 4, stored.end(), IsDigit);
  if (!dated) {
    ++t.without_date;
    return;
  }
  const int year = (stored[4] - '0') * 1000 + (stored[5] - '0') * 100 + (stored[6] - '0') * 10 +
                   (stored[7] - '0');
  int month = TwoDigits(stored.substr(0, 2));
  int day = TwoDigits(stored.substr(2, 2));
  if (options_.day_first) std::swap(month, day);
  const int64_t key = static_cast<int64_t>(year) * 10000 + month * 100 + day;
  const bool first = !t.oldest;
  if (first || key < oldest_key_ || key > newest_key_) {
    std::string shown;
    shown.append(stored.substr(0, 2)).append("/").append(stored.substr(2, 2)).append("/").append(
        stored.substr(4, 4));
    if (first || key < oldest_key_) {
      oldest_key_ = key;
      t.oldest = mention(shown);
    }
    if (first || key > newest_key_) {
      newest_key_ = key;
      t.newest = mention(shown);
    }
  }
  const size_t slot = static_cast<size_t>(year / 10);
  if (decades_.size() <= slot) decades_.resize(slot + 1);
  DecadeTotals& d = decades_[slot];
  d.decade = year / 10 * 10;
  ++d.count;
  d.cost += c;
  d.value += v;
}

GroupTable TotalsBuilder::TableOf(Groups* groups) {
  GroupTable table;
  table.rows = std::move(groups->rows);
  std::sort(table.rows.begin(), table.rows.end(), Before);
  if (groups->other.count > 0) {
    table.limited = true;
    table.rows.push_back(groups->other);
  }
  GroupTotals other = groups->other;
  *groups = Groups{};
  groups->other = other;
  groups->other.count = 0;
  groups->other.value = 0;
  groups->other.cost = 0;
  return table;
}

CatalogueTotals TotalsBuilder::Finish() {
  CatalogueTotals t = std::move(totals_);
  t.by_type = TableOf(&types_);
  t.by_maker = TableOf(&makers_);
  for (const DecadeTotals& d : decades_) {
    if (d.count > 0) t.decades.push_back(d);
  }
  totals_ = CatalogueTotals{};
  decades_.clear();
  return t;
}

CatalogueTotals ComputeTotals(store::Store& store, store::DataFile& data,
                              const TotalsOptions& options, PassObserver* observer,
                              PassSummary* summary) {
  TotalsBuilder builder(options);
  const PassSummary pass = ForEachItem(
      store, data,
      [&](int32_t number, const keepsake::ItemRecord& record) {
        builder.Add(number, record);
        return true;
      },
      observer);
  if (summary != nullptr) *summary = pass;
  return builder.Finish();
}

double ShareOf(Amount part, Amount whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace zr::collection
