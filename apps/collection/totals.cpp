/*
 * Adds up a catalogue in one pass. ComputeTotals feeds each item to TotalsBuilder::Add, which
 * updates the overall figures, the two group tables and the decades; Finish then sorts the groups
 * and hands everything out. Group sums are found through a hash table with open addressing, whose
 * names lie end to end in one string. Finish also empties the builder, so it can start again.
 */
#include "apps/collection/totals.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zr::collection {

namespace {

using catalogue::Field;
using catalogue::InfoOf;

// The characters of a text field without trailing spaces, read in place.
std::string_view FieldText(const catalogue::ItemRecord& record, Field f) {
  const catalogue::FieldInfo& info = InfoOf(f);
  const auto bytes = record.bytes();
  // The field begins with a length byte and its text follows. The length is capped at the field's
  // size, so a damaged byte cannot lead the read into the next field. The view points into the
  // record and is good only as long as the record's bytes are.
  const int length = std::min<int>(bytes[info.offset], info.length);
  const char* p = reinterpret_cast<const char*>(bytes.data() + info.offset + 1);
  size_t n = static_cast<size_t>(length);
  // Most of a 40-character field is padding: eight spaces at a time first.
  constexpr uint64_t kSpaces = 0x2020202020202020ULL;
  // Five letters padded to 40 characters take four steps of eight, down to 8. The last eight bytes
  // then hold letters, and the loop below removes the remaining three spaces.
  while (n >= 8) {
    uint64_t tail;
    std::memcpy(&tail, p + n - 8, 8);
    if (tail != kSpaces) break;
    n -= 8;
  }
  while (n > 0 && p[n - 1] == ' ') --n;
  return std::string_view(p, n);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(std::string_view t) {
  // Anything but two digits gives 0, so a date with an unknown month or day sorts before the known
  // ones of its year or month.
  if (t.size() != 2 || !IsDigit(t[0]) || !IsDigit(t[1])) return 0;
  return (t[0] - '0') * 10 + (t[1] - '0');
}

// A hash of a group's name: its bytes eight at a time, mixed by multiplying.
uint64_t HashName(std::string_view name) {
  uint64_t h = 0x9E3779B97F4A7C15ULL ^ name.size();
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, name.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  }
  // The last 0 to 7 bytes go into a zeroed word. The length mixed in at the start helps to tell
  // apart names that differ only in zero bytes at the end.
  uint64_t w = 0;
  std::memcpy(&w, name.data() + i, name.size() - i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 29);
}

// Highest value first, then most items, then the name. Names within a table differ, so the order
// does not depend on that of the records.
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
  // Items with a blank name share a group with any item that really bears the name
  // kBlankGroupName.
  if (name.empty()) name = kBlankGroupName;
  const uint64_t hash = HashName(name);
  if (groups->slots.empty()) groups->slots.resize(1024);
  // The number of slots starts at 1024 and only doubles. It stays a power of two, which the mask
  // needs to work as a remainder.
  size_t mask = groups->slots.size() - 1;
  size_t i = hash & mask;
  // row is the index in sums plus one, so 0 marks a free slot. The search must meet a free slot to
  // end, and it does because the table is at most half full.
  while (groups->slots[i].row != 0) {
    const Groups::Slot& slot = groups->slots[i];
    if (slot.hash == hash && slot.name_length == name.size() &&
        std::memcmp(groups->names.data() + slot.name_at, name.data(), name.size()) == 0) {
      Groups::Sums& sums = groups->sums[slot.row - 1];
      ++sums.count;
      sums.value += value;
      sums.cost += cost;
      return;
    }
    i = (i + 1) & mask;
  }
  // At the limit new names go to the shared row while known groups keep growing. With a limit of 2
  // and the names A, B, C, A, group A counts 2 and C is lumped in. Which groups get their own row
  // thus depends on record order, not on value.
  if (groups->sums.size() >= options_.group_limit) {
    ++groups->other.count;
    groups->other.value += value;
    groups->other.cost += cost;
    return;
  }
  const Groups::Slot slot{hash, static_cast<uint32_t>(groups->sums.size() + 1),
                          static_cast<uint32_t>(groups->names.size()),
                          static_cast<uint32_t>(name.size())};
  groups->names.append(name);
  groups->sums.push_back(Groups::Sums{value, cost, 1});
  groups->by_row.push_back(slot);
  groups->slots[i] = slot;
  // Kept at most half full: grown and filled again.
  if (groups->sums.size() * 2 > groups->slots.size()) {
    // Reached with the 513th group, as 1026 is more than 1024. by_row keeps each slot with its
    // hash, so no name is hashed or compared again.
    std::vector<Groups::Slot> bigger(groups->slots.size() * 2);
    mask = bigger.size() - 1;
    for (const Groups::Slot& s : groups->by_row) {
      size_t j = s.hash & mask;
      while (bigger[j].row != 0) j = (j + 1) & mask;
      bigger[j] = s;
    }
    groups->slots = std::move(bigger);
  }
}

void TotalsBuilder::Add(int32_t record_number, const catalogue::ItemRecord& record) {
  CatalogueTotals& t = totals_;
  ++t.items;
  const std::optional<int64_t> value = ParseStoredNumber(FieldText(record, Field::kCurrentValue));
  const std::optional<int64_t> cost = ParseStoredNumber(FieldText(record, Field::kOriginalCost));
  // Counted per field, so one item can add two. An unreadable number is then summed as 0 and also
  // counted as missing.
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
  // The first of several equal values stays. Zero never qualifies, but a negative value can when
  // nothing has been recorded yet.
  if (v != 0 && (!t.most_valuable || v > t.most_valuable->value)) t.most_valuable = mention("");

  // The date: 8 positions, two, two and the year.
  const catalogue::FieldInfo& date_info = InfoOf(Field::kDatePurchased);
  const auto bytes = record.bytes();
  const int length = std::min<int>(bytes[date_info.offset], date_info.length);
  const std::string_view stored(reinterpret_cast<const char*>(bytes.data() + date_info.offset + 1),
                                static_cast<size_t>(length));
  // Only the four characters of the year must be digits; a date with a blank day or month still
  // counts.
  const bool dated = stored.size() == 8 && std::all_of(stored.begin() + 4, stored.end(), IsDigit);
  if (!dated) {
    ++t.without_date;
    return;
  }
  const int year = (stored[4] - '0') * 1000 + (stored[5] - '0') * 100 + (stored[6] - '0') * 10 +
                   (stored[7] - '0');
  int month = TwoDigits(stored.substr(0, 2));
  int day = TwoDigits(stored.substr(2, 2));
  // "03121987" gives the key 19870312 when the month comes first and 19871203 when the day does.
  // Keys built this way compare in order of time.
  if (options_.day_first) std::swap(month, day);
  const int64_t key = static_cast<int64_t>(year) * 10000 + month * 100 + day;
  const bool first = !t.oldest;
  // The first dated item is both the oldest and the newest; until then the two keys mean nothing.
  // Later items with an equal key change neither.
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
  // 1987 goes to slot 198 and the decade 1980. Four digits allow at most 1000 slots; those skipped
  // over keep a count of 0, and Finish drops them.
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
  table.rows.reserve(groups->sums.size() + 1);
  for (size_t r = 0; r < groups->sums.size(); ++r) {
    const Groups::Slot& slot = groups->by_row[r];
    const Groups::Sums& sums = groups->sums[r];
    table.rows.push_back(GroupTotals{groups->names.substr(slot.name_at, slot.name_length),
                                     sums.count, sums.value, sums.cost, false});
  }
  std::sort(table.rows.begin(), table.rows.end(), Before);
  // Added after the sort, so this row stays last however large its value is.
  if (groups->other.count > 0) {
    table.limited = true;
    table.rows.push_back(groups->other);
  }
  // The name and the flag of the shared row are carried over the reset; only its sums start again
  // from zero.
  GroupTotals other = groups->other;
  other.count = 0;
  other.value = 0;
  other.cost = 0;
  *groups = Groups{};
  groups->other = other;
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
      [&](int32_t number, const catalogue::ItemRecord& record) {
        builder.Add(number, record);
        return true;
      },
      observer);
  // The totals are returned even if the pass stopped early, so a caller should look at the summary
  // before using them.
  if (summary != nullptr) *summary = pass;
  return builder.Finish();
}

double ShareOf(Amount part, Amount whole) {
  // 25 of 200 gives 12.5; a whole of zero gives 0 instead of a division by zero.
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace zr::collection
