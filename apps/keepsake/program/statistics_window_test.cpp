/*
 * Checks the text of the statistics and item list windows without opening a screen. Items are
 * built in memory, added up by TotalsBuilder and turned into rows, which are then compared by
 * width, column and content. The values are chosen near the limits of their fields, where a column
 * would be the first to overflow.
 */
#include "apps/keepsake/program/statistics_window.h"

#include <gtest/gtest.h>

#include "apps/catalogue/field_values.h"
#include "apps/keepsake/program/item_list_window.h"

namespace zr::keepsake {

using catalogue::Field;
using catalogue::ItemRecord;
using catalogue::StoreFieldValue;

namespace {

// Each cell counts as two halves: 0.125 of 4 cells is half a cell and gives one \xDD. Fractions
// outside 0 to 1 are held to an empty or a full bar.
TEST(StatisticsWindow, BarsInHalfBlocks) {
  struct Case {
    double fraction;
    int width;
    std::string bar;
  } cases[] = {
      {0.0, 4, "\xB0\xB0\xB0\xB0"},  {1.0, 4, "\xDB\xDB\xDB\xDB"},
      {0.5, 4, "\xDB\xDB\xB0\xB0"},  {0.125, 4, "\xDD\xB0\xB0\xB0"},
      {0.6, 5, "\xDB\xDB\xDB\xB0\xB0"}, {2.0, 2, "\xDB\xDB"},  // held to the whole
      {-1.0, 2, "\xB0\xB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bar(c.fraction, c.width), c.bar) << c.fraction;
}

// Leaves the maker as Clear sets it, so the items built here differ in type, amounts and date
// alone.
ItemRecord Item(const std::string& type, const std::string& value, const std::string& cost,
                const std::string& date) {
  ItemRecord r;
  r.Clear();
  std::string reason;
  StoreFieldValue(Field::kTypeOfItem, type, &r, &reason);
  StoreFieldValue(Field::kDescription, "Something", &r, &reason);
  StoreFieldValue(Field::kCurrentValue, value, &r, &reason);
  StoreFieldValue(Field::kOriginalCost, cost, &r, &reason);
  StoreFieldValue(Field::kDatePurchased, date, &r, &reason);
  return r;
}

// The sums can be followed by hand: the values come to 9,000,000,005 and the costs to
// 19,999,999,998, so the gain is -10,999,999,993, or -55.0% of the cost.
TEST(StatisticsWindow, RowsFitTheWindowWithFullWidthValues) {
  collection::TotalsBuilder builder;
  const std::string long_type(40, 'X');
  builder.Add(1, Item(long_type, "9999999999", "9999999999", "01/01/1999"));
  builder.Add(2, Item("COIN", "-999999999", "0", ""));
  builder.Add(3, Item("COIN", "5", "9999999999", "06/30/2001"));
  const collection::CatalogueTotals t = builder.Finish();
  for (const std::string& row : SummaryRows(t, ',')) EXPECT_EQ(row.size(), 78u) << row;
  std::string summary;
  for (const std::string& row : SummaryRows(t, ',')) summary += row + "\n";
  EXPECT_NE(summary.find("Cost 19,999,999,998"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Gain -10,999,999,993 (-55.0%)"), std::string::npos) << summary;
  // The type is 40 characters long, which leaves room for just the first five letters of the
  // description in the 78.
  EXPECT_NE(summary.find("Most valuable: 9,999,999,999  " + long_type + " / Some"),
            std::string::npos)
      << summary;
  for (int table = 0; table < 3; ++table) {
    for (const std::string& row : StatisticsRows(t, static_cast<StatisticsTable>(table), '.')) {
      EXPECT_EQ(row.size(), 78u) << row;
    }
  }
  const auto types = StatisticsRows(t, StatisticsTable::kType, '.');
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0].substr(0, 24), std::string(24, 'X')) << "the name cut to its column";
  EXPECT_NE(types[0].find("9.999.999.999"), std::string::npos) << "the country's separator";
  EXPECT_EQ(types[1].substr(0, 4), "COIN");
  // The two COIN items are added together: -999,999,999 + 5.
  EXPECT_NE(types[1].find("-999.999.994"), std::string::npos);
  // Offset 56 is where the 22 cells of the bar begin.
  EXPECT_EQ(types[1].substr(56), std::string(22, '\xB0')) << "a negative value draws no bar";
}

// All three texts are longer than their columns, yet the ten-digit value must keep its place at
// the right end, 68 + 10 = 78, and the divider must stay at offset 21.
TEST(ItemListWindow, LinesFitTheWindow) {
  collection::ItemLine line{7, std::string(40, 'T'), std::string(40, 'D'), std::string(40, 'M'),
                            "9999999999"};
  const std::string text = ItemListLine(line);
  EXPECT_EQ(text.size(), 78u);
  EXPECT_EQ(text.substr(68), "9999999999");
  EXPECT_EQ(text[21], '\xB3');
}

}  // namespace
}  // namespace zr::keepsake
