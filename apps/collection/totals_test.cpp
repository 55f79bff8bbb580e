/*
 * Checks the totals in three layers: the parsing and text of numbers, the builder fed with records
 * made in memory, and whole passes over a store's data file. The builder tests call Add for each
 * record and then Finish, mostly through TotalsOf, so the order of adding is fixed and ties have
 * one right answer. The file tests write records first, then run ComputeTotals and compare the
 * totals with the PassSummary of the same pass. The last test drives the progress gate with a
 * virtual clock, so no real time has to pass.
 */
#include "apps/collection/totals.h"

#include <gtest/gtest.h>

#include "apps/collection/collection_test_support.h"

namespace zr::collection {
namespace {

using testing::ItemValues;
using testing::MakeItem;

// Records are numbered from 1 in list order, and that order decides which of two equally valuable
// items is named. Each call has its own builder, so two sets of totals in one test share nothing.
CatalogueTotals TotalsOf(const std::vector<ItemValues>& items, TotalsOptions options = {}) {
  TotalsBuilder builder(options);
  int32_t n = 0;
  for (const ItemValues& s : items) builder.Add(++n, MakeItem(s));
  return builder.Finish();
}

TEST(Amounts, StoredNumbersAndTheirText) {
  struct Case {
    std::string stored;
    std::optional<int64_t> value;
  };
  // The accepted texts are ten characters with the number at the right. A leading zero, a gap
  // between digits, a minus before zero, an all-blank text and an eleventh character each give no
  // number at all, which is different from giving 0.
  const Case cases[] = {
      {"         0", 0},          {"9999999999", 9999999999}, {"-999999999", -999999999},
      {"       950", 950},        {"      0950", std::nullopt}, {"       9 5", std::nullopt},
      {"        -0", std::nullopt}, {"          ", std::nullopt}, {"12345678901", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStoredNumber(c.stored), c.value) << c.stored;

  // A catalogue of the most records a data file holds, each at the largest
  // value, passes 64 bits.
  const Amount most = Amount(9999999999) * 2147483646;
  EXPECT_EQ(AmountText(most), "21474836457852516354");
  EXPECT_EQ(AmountText(-most, ','), "-21,474,836,457,852,516,354");
  EXPECT_EQ(AmountText(0, ','), "0");
  // The sign does not count as a digit when separators are placed: -999 has three digits and gets
  // none, while 1000 is the smallest size that gets one.
  EXPECT_EQ(AmountText(-999, ','), "-999");
  EXPECT_EQ(AmountText(1000, ','), "1,000");
}

TEST(Totals, EmptyCatalogue) {
  const CatalogueTotals t = TotalsOf({});
  EXPECT_EQ(t.items, 0);
  EXPECT_EQ(t.value, 0);
  EXPECT_EQ(t.cost, 0);
  // With nothing added the cost is 0, so the percentage has to be absent instead of coming from a
  // division by zero.
  EXPECT_FALSE(t.gain_percent());
  EXPECT_FALSE(t.oldest);
  EXPECT_FALSE(t.newest);
  EXPECT_FALSE(t.most_valuable);
  EXPECT_TRUE(t.by_type.rows.empty());
  EXPECT_TRUE(t.by_maker.rows.empty());
  EXPECT_TRUE(t.decades.empty());
}

TEST(Totals, ValuesAtTheFieldsLimits) {
  const CatalogueTotals t = TotalsOf({
      {"COIN", "Gold", "MINT", "9999999999", "", "-999999999"},
      {"COIN", "Silver", "MINT", "9999999999", "", "9999999999"},
      {"STAMP", "Penny black", "POST", "-999999999", "", "0"},
  });
  EXPECT_EQ(t.items, 3);
  // Negative amounts are subtracted, not skipped: 2 x 9999999999 - 999999999 = 18999999999. The
  // costs work the same way: -999999999 + 9999999999 + 0 = 9000000000.
  EXPECT_EQ(AmountText(t.value), "18999999999");
  EXPECT_EQ(AmountText(t.cost), "9000000000");
  EXPECT_EQ(AmountText(t.gain()), "9999999999");
  ASSERT_TRUE(t.gain_percent());
  // 9999999999 x 100 / 9000000000 is about 111.11; the quotient does not end, hence a tolerance
  // instead of an exact comparison.
  EXPECT_NEAR(*t.gain_percent(), 111.111111, 1e-4);
  EXPECT_EQ(t.unreadable_numbers, 0);
  ASSERT_TRUE(t.most_valuable);
  EXPECT_EQ(t.most_valuable->description, "Gold") << "the first of equal values";
  ASSERT_EQ(t.by_type.rows.size(), 2u);
  EXPECT_EQ(t.by_type.rows[0].name, "COIN");
  EXPECT_EQ(AmountText(t.by_type.rows[0].value), "19999999998");
  EXPECT_EQ(t.by_type.rows[1].name, "STAMP");
}

TEST(Totals, ItemsWithoutValuesOrDates) {
  catalogue::ItemRecord unreadable = MakeItem({"TOY", "Tin car", "", "5"});
  // Replaces the readable 5 given above. The sum below shows that neither number is used: 0 + 0 +
  // 40 + 7 = 47, where a leftover 5 would give 52 and a partly read 12 would give 59.
  unreadable.SetText(catalogue::Field::kCurrentValue, "      12a ");
  TotalsBuilder builder;
  builder.Add(1, MakeItem({"TOY", "Doll", "", "0", "", "0"}));
  builder.Add(2, unreadable);
  builder.Add(3, MakeItem({"", "No type at all", "", "40", "  /  /1985", "10"}));
  builder.Add(4, MakeItem({"TOY", "Kite", "", "7", "12/  /    ", "3"}));
  const CatalogueTotals t = builder.Finish();
  EXPECT_EQ(t.items, 4);
  EXPECT_EQ(t.value, 47);
  EXPECT_EQ(t.without_value, 2) << "0 and the unreadable value";
  // The doll stores a cost of 0 and the tin car is given no cost. Neither cost is unreadable, as
  // the count of 1 below belongs to the tin car's value alone.
  EXPECT_EQ(t.without_cost, 2);
  EXPECT_EQ(t.unreadable_numbers, 1);
  EXPECT_EQ(t.without_date, 3) << "only the item with a four-digit year is dated";
  ASSERT_TRUE(t.oldest);
  // A year is enough to date an item, even with month and day blank. The kite has a month but no
  // year, so it stays undated.
  EXPECT_EQ(t.oldest->date, "  /  /1985");
  ASSERT_EQ(t.decades.size(), 1u);
  EXPECT_EQ(t.decades[0].decade, 1980);
  ASSERT_EQ(t.by_type.rows.size(), 2u);
  // The blank group sorts by its value like any other: its 40 comes before the 7 of the three
  // toys.
  EXPECT_EQ(t.by_type.rows[0].name, kBlankGroupName);
  EXPECT_EQ(t.by_type.rows[1].name, "TOY");
  EXPECT_EQ(t.by_type.rows[1].count, 3);
}

TEST(Totals, OldestAndNewestFollowTheCountrysDateOrder) {
  const std::vector<ItemValues> items = {
      {"A", "second of January", "", "1", "01/02/1990"},
      {"A", "first of February", "", "1", "02/01/1990"},
      {"A", "last year", "", "1", "12/31/1989"},
  };
  const CatalogueTotals month_first = TotalsOf(items);
  EXPECT_EQ(month_first.oldest->description, "last year");
  EXPECT_EQ(month_first.newest->description, "first of February");
  // Read day first, 01/02/1990 is 1 February and 02/01/1990 is 2 January, so the newest item
  // changes although the records do not. The descriptions name the dates as read month first.
  const CatalogueTotals day_first = TotalsOf(items, TotalsOptions{kDefaultGroupLimit, true});
  EXPECT_EQ(day_first.newest->description, "second of January");
  // The day order affects the comparison only; the mention keeps the date as it was stored.
  EXPECT_EQ(day_first.newest->date, "01/02/1990");
}

TEST(Totals, GroupsSortedByValueDecadesByYear) {
  const CatalogueTotals t = TotalsOf({
      {"VASE", "a", "DELFT", "100", "03/01/1985", "50"},
      {"CLOCK", "b", "DELFT", "300", "04/01/1989", "100"},
      {"VASE", "c", "MEISSEN", "250", "05/01/2001", "300"},
      {"BOOK", "d", "PRESS", "50", "", "0"},
      {"ATLAS", "e", "PRESS", "50", "", "0"},
  });
  std::vector<std::string> types;
  for (const GroupTotals& g : t.by_type.rows) types.push_back(g.name);
  // VASE adds up to 100 + 250 = 350 and leads CLOCK with 300. ATLAS and BOOK both have 50 and one
  // item each, so the name decides, although BOOK was added first.
  EXPECT_EQ(types, (std::vector<std::string>{"VASE", "CLOCK", "ATLAS", "BOOK"}))
      << "by value, equal values by name";
  EXPECT_EQ(t.by_type.rows[0].count, 2);
  EXPECT_EQ(t.by_type.rows[0].value, 350);
  EXPECT_EQ(t.by_maker.rows[0].name, "DELFT");
  EXPECT_EQ(t.by_maker.rows[0].value, 400);
  EXPECT_DOUBLE_EQ(ShareOf(t.by_maker.rows[0].value, t.value), 400.0 * 100 / 750);
  // 1985 and 1989 share one row and 2001 has the other. The empty 1990s get no row between them,
  // and the two undated items appear in no decade.
  ASSERT_EQ(t.decades.size(), 2u);
  EXPECT_EQ(t.decades[0].decade, 1980);
  EXPECT_EQ(t.decades[0].count, 2);
  EXPECT_EQ(t.decades[0].cost, 150);
  EXPECT_EQ(t.decades[1].decade, 2000);
  EXPECT_EQ(t.oldest->description, "a");
  EXPECT_EQ(t.newest->description, "c");
}

TEST(Totals, GroupsPastTheLimitAreAddedUpAsOther) {
  const CatalogueTotals t = TotalsOf(
      {{"A", "", "", "1"}, {"B", "", "", "2"}, {"C", "", "", "30"}, {"A", "", "", "1"},
       {"D", "", "", "4"}},
      TotalsOptions{2, false});
  // The limit of 2 counts named groups only, so the row for the rest comes on top of it. A and B
  // take the two places because they come first, not because they are large.
  ASSERT_EQ(t.by_type.rows.size(), 3u);
  EXPECT_TRUE(t.by_type.limited);
  // A group that already has its row keeps growing after the limit is reached: the second A makes
  // 1 + 1 = 2, equal to B's single 2.
  EXPECT_EQ(t.by_type.rows[0].name, "A") << "equal values: more items first";
  EXPECT_EQ(t.by_type.rows[1].name, "B");
  EXPECT_EQ(t.by_type.rows[2].name, kOtherGroupName);
  EXPECT_TRUE(t.by_type.rows[2].other);
  EXPECT_EQ(t.by_type.rows[2].count, 2);
  // C and D together, 30 + 4. This is the largest value in the table, yet the row stays last.
  EXPECT_EQ(t.by_type.rows[2].value, 34);
}

class TotalsFileTest : public testing::CollectionTest {};

TEST_F(TotalsFileTest, OnePassCountsItemRecordsOnly) {
  catalogue::MemoText memo;
  memo.SetLine(1, "A memo of two records");
  memo.SetLine(12, "reaching the second");
  Add({"COIN", "Florin", "MINT", "120", "06/15/1972", "20"}, &memo);
  // Its value of 999 is above all the others, so if the deleted record were still counted, both
  // the sum and the most valuable item would show it.
  const int32_t gone = Add({"COIN", "Deleted", "MINT", "999"});
  Add({"STAMP", "Penny", "POST", "80", "", "100"});
  store_.DeleteRecord(files_.data(), gone);

  PassSummary pass;
  const CatalogueTotals t = ComputeTotals(store_, files_.data(), {}, nullptr, &pass);
  EXPECT_EQ(pass.records, 5) << "two memo records, three items, one deleted";
  EXPECT_EQ(pass.items, 2);
  EXPECT_FALSE(pass.failed);
  EXPECT_EQ(t.items, 2);
  EXPECT_EQ(t.value, 200);
  EXPECT_EQ(t.cost, 120);
  EXPECT_EQ(t.most_valuable->description, "Florin");
}

// Records the progress reports and can ask the pass to stop. A negative stop_after never stops it;
// 0 lets the first report through and stops after it.
class CountingObserver final : public PassObserver {
 public:
  void Progress(int64_t done, int64_t total) override {
    ++calls;
    last_done = done;
    last_total = total;
  }
  bool Interrupted() override { return stop_after >= 0 && calls > stop_after; }
  int calls = 0;
  int stop_after = -1;
  int64_t last_done = 0;
  int64_t last_total = 0;
};

TEST_F(TotalsFileTest, ProgressAndInterruption) {
  // Two full strides and a remainder of 5: one report at each stride and one at the end make the
  // three calls expected below, the last of them with the full count.
  const int kItems = static_cast<int>(kProgressStride) * 2 + 5;
  const catalogue::ItemRecord r = MakeItem({"X", "", "", "1"});
  for (int i = 0; i < kItems; ++i) {
    int32_t n = 0;
    store_.AddRecord(files_.data(), &n, r.bytes().data());
  }
  CountingObserver all;
  ComputeTotals(store_, files_.data(), {}, &all);
  EXPECT_EQ(all.calls, 3);
  EXPECT_EQ(all.last_done, kItems);
  EXPECT_EQ(all.last_total, kItems);

  CountingObserver stop;
  stop.stop_after = 0;
  PassSummary pass;
  const CatalogueTotals t = ComputeTotals(store_, files_.data(), {}, &stop, &pass);
  EXPECT_TRUE(pass.interrupted);
  // The totals of an interrupted pass cover only the items read so far, so a caller has to look at
  // pass.interrupted before showing them as complete.
  EXPECT_LT(t.items, kItems);
}

// The first showing needs the full 500 ms, with 499 still too early. After that the gate closes
// again and has reopened 200 ms later.
TEST(ProgressGate, ShowsOnlyAfterHalfASecond) {
  platform::VirtualClock clock(platform::LocalTime{});
  ProgressGate gate(clock);
  EXPECT_FALSE(gate.Due());
  clock.Advance(499);
  EXPECT_FALSE(gate.Due());
  clock.Advance(1);
  EXPECT_TRUE(gate.Due());
  EXPECT_FALSE(gate.Due()) << "not again at once";
  clock.Advance(200);
  EXPECT_TRUE(gate.Due());
  EXPECT_TRUE(gate.shown());
}

}  // namespace
}  // namespace zr::collection
