/*
 * Checks the escaping, number and URL helpers against fixed pairs of input and expected text.
 */
#include "apps/html/html_text.h"

#include <gtest/gtest.h>


namespace zr::html {
namespace {

// Text that already looks escaped is escaped again, so the reader sees exactly what was stored,
// while UTF-8 sequences must come through unchanged.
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

// INT64_MIN is here because its negation overflows int64_t.
TEST(HtmlText, NumbersAndUrls) {
  const std::pair<int64_t, std::string_view> numbers[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {-999999999, "-999,999,999"},
      {9999999999, "9,999,999,999"}, {INT64_MIN, "-9,223,372,036,854,775,808"}};
  for (const auto& [n, text] : numbers) EXPECT_EQ(GroupedNumber(n), text);
  // The two UTF-8 bytes of ü give %C3%BC, and the dot stays as it is.
  EXPECT_EQ(UrlPart("robot back#1 ü?.png"), "robot%20back%231%20%C3%BC%3F.png");
}

}  // namespace
}  // namespace zr::html
