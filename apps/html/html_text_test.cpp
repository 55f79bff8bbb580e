#include "apps/html/html_text.h"

#include <gtest/gtest.h>

#include "apps/html/catalogue_totals.h"

namespace zr::html {
namespace {

TEST(HtmlText, HostileTextsAreEscaped) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"O'Brien & Sons", "O&#39;Brien &amp; Sons"},
      {"&amp; stays visible", "&amp;amp; stays visible"},
      {"bell\x07 and esc\x1b[2J", "bell  and esc [2J"},
      {"Caf\xC3\xA9 \xE2\x94\x8C", "Caf\xC3\xA9 \xE2\x94\x8C"},
  };
  for (const auto& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.in;
  // Code page 437: é is 130, the box corner 218, the glyph of byte 3 a heart.
  EXPECT_EQ(EscapedCp437("Caf\x82 <\xDA>\x03"), "Caf\xC3\xA9 &lt;\xE2\x94\x8C&gt;\xE2\x99\xA5");
}

TEST(HtmlText, NumbersAndUrls) {
  const std::pair<int64_t, std::string_view> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {-999999999, "-999,999,999"},
      {9999999999, "9,999,999,999"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(GroupedNumber(n), text);
  EXPECT_EQ(UrlPart("robot back#1 ü?.png"), "robot%20back%231%20%C3%BC%3F.png");
}

keepsake::ItemRecord Item(std::string_view type, std::string_view value, std::string_view cost) {
  keepsake::ItemRecord r;
  r.Clear();
  r.SetText(keepsake::Field::kTypeOfItem, type);
  r.SetText(keepsake::Field::kCurrentValue, value);
  r.SetText(keepsake::Field::kOriginalCost, cost);
  return r;
}

TEST(CatalogueTotals, SumsAtTheFieldsLimits) {
  CatalogueTotals empty;
  EXPECT_EQ(empty.items(), 0);
  EXPECT_EQ(empty.gain(), 0);
  EXPECT_TRUE(empty.ByType().empty());

  CatalogueTotals t;
  for (int i = 0; i < 1000; ++i) t.Add(Item("COIN", "9999999999", "-999999999"));
  t.Add(Item("STAMP", "         5", "        10"));
  t.Add(Item("STAMP", "       ERR", "         0"));  // a damaged value counts as 0
  t.Add(Item("", "         7", "         0"));
  EXPECT_EQ(t.items(), 1003);
  EXPECT_EQ(t.value(), 9999999999LL * 1000 + 12);
  EXPECT_EQ(t.cost(), -999999999LL * 1000 + 10);
  EXPECT_EQ(t.gain(), t.value() - t.cost());
  EXPECT_EQ(t.unreadable(), 1);
  const std::vector<GroupTotal> types = t.ByType();
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0].name, "COIN");
  EXPECT_EQ(types[0].items, 1000);
  EXPECT_EQ(types[1].name, "");  // 7 before STAMP's 5
  EXPECT_EQ(types[2].name, "STAMP");
  EXPECT_EQ(types[2].items, 2);
  EXPECT_EQ(types[2].value, 5);
}

}  // namespace
}  // namespace zr::html
