/*
 * Draws the collection totals and lets the user walk three tables of them. ShowStatistics makes
 * one pass over the data file to get a CatalogueTotals, and SummaryRows and StatisticsRows turn it
 * into finished text before the window is created. The key loop then only chooses which rows to
 * draw, so changing tables reads no records. The totals stay alive beside the text because Enter
 * uses the chosen row number as an index into the same group table the text was built from.
 */
#include "apps/keepsake/program/statistics_window.h"

#include <algorithm>
#include <cstdio>

#include "apps/keepsake/program/item_list_window.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text.h"
#include "runtime/screen/window.h"

namespace zr::keepsake {

namespace key = screen::key;
using collection::AmountText;
using collection::CatalogueTotals;

namespace {

constexpr uint8_t kStatisticsBorder = 0x1F;
constexpr int kWidth = 78;
// The table columns are 24, 7, 15 and 6 wide with a space after each, which puts the bar at offset
// 56; 56 + 22 fills kWidth exactly. Changing one width means changing the others and the column
// heads in ShowStatistics.
constexpr int kBarWidth = 22;
// In the order of StatisticsTable, since the same number picks the tab, the rows and the enum
// value.
constexpr std::string_view kTableNames[] = {" By Type of Item ", " By Maker ", " By Decade "};

std::string PercentText(double percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f%%", percent);
  return buf;
}

}  // namespace

// Expects newest to be set whenever oldest is, as it looks at oldest alone before using both. The
// number of rows varies with the wrapping but is at least three: one for each of the two groups
// and one for the most valuable item.
std::vector<std::string> SummaryRows(const CatalogueTotals& t, char thousands) {
  const std::optional<double> percent = t.gain_percent();
  std::string gain = AmountText(t.gain(), thousands);
  // A negative amount brings its own sign from AmountText; the plus is added here, and zero gets
  // none.
  if (t.gain() > 0) gain = "+" + gain;
  if (percent) gain += " (" + PercentText(*percent) + ")";
  // The money on the first row, the counts and dates on the next; each
  // group's parts three spaces apart, wrapped at the window's width.
  std::vector<std::vector<std::string>> groups = {
      {"Items " + std::to_string(t.items), "Value " + AmountText(t.value, thousands),
       "Cost " + AmountText(t.cost, thousands), "Gain " + gain},
      {"Without value: " + std::to_string(t.without_value),
       "Without date: " + std::to_string(t.without_date),
       "Bought " + (t.oldest ? t.oldest->date + " to " + t.newest->date : std::string("-"))},
  };
  if (t.unreadable_numbers > 0) {
    groups[1].push_back("Read as ERR: " + std::to_string(t.unreadable_numbers));
  }
  std::vector<std::string> rows;
  for (const auto& parts : groups) {
    rows.emplace_back();
    for (const std::string& part : parts) {
      // The 3 is the gap in front of the part: a row of 60 characters still takes a part of 15 (60
      // + 3 + 15 = 78), while one of 16 opens a new row. An empty row takes its first part
      // whatever the length, so no blank row is left behind.
      if (!rows.back().empty() && rows.back().size() + 3 + part.size() > static_cast<size_t>(kWidth)) {
        rows.push_back(part);
      } else {
        rows.back() += (rows.back().empty() ? "" : "   ") + part;
      }
    }
  }
  std::string best = "-";
  if (t.most_valuable) {
    // The value first, so that a long type and description never hide it.
    best = AmountText(t.most_valuable->value, thousands) + "  " + t.most_valuable->type + " / " +
           t.most_valuable->description;
  }
  rows.push_back("Most valuable: " + best);
  // Brings each row to exactly 78 characters; what a long description has beyond that is lost at
  // the right end.
  for (std::string& row : rows) row = FitLeft(row, kWidth);
  return rows;
}

std::vector<std::string> StatisticsRows(const CatalogueTotals& t, StatisticsTable table,
                                        char thousands) {
  std::vector<std::string> rows;
  if (table == StatisticsTable::kDecade) {
    // Starting at 1 keeps the division below from ever having a zero divisor. The fullest decade
    // gets the whole bar; one with 3 purchases against 6 gets half, 11 of the 22 cells.
    int64_t most = 1;
    for (const auto& d : t.decades) most = std::max(most, d.count);
    for (const auto& d : t.decades) {
      // The blank six-character field stands where the other tables show the share, so that the
      // bars start in the same column.
      rows.push_back(FitLeft(std::to_string(d.decade) + "s", 24) + " " +
                     FitRight(std::to_string(d.count), 7) + " " +
                     FitRight(AmountText(d.cost, thousands), 15) + " " + FitRight("", 6) + " " +
                     Bar(static_cast<double>(d.count) / static_cast<double>(most), kBarWidth));
    }
    return rows;
  }
  const collection::GroupTable& groups =
      table == StatisticsTable::kMaker ? t.by_maker : t.by_type;
  // Starts at 0, so when no group has a positive value it stays there and the fraction below is
  // 0.0 without dividing.
  collection::Amount most = 0;
  for (const auto& g : groups.rows) most = std::max(most, g.value);
  for (const auto& g : groups.rows) {
    const double fraction =
        most > 0 && g.value > 0 ? static_cast<double>(g.value) / static_cast<double>(most) : 0.0;
    // Share and bar have different bases: the share is taken of the whole value, the bar of the
    // largest group. With groups of 300 and 100 the bars are full and one third, though the total
    // is 400.
    rows.push_back(FitLeft(g.name, 24) + " " + FitRight(std::to_string(g.count), 7) + " " +
                   FitRight(AmountText(g.value, thousands), 15) + " " +
                   FitRight(PercentText(collection::ShareOf(g.value, t.value)), 6) + " " +
                   Bar(fraction, kBarWidth));
  }
  return rows;
}

int32_t ShowStatistics(const CollectionView& view) {
  screen::Screen& screen = view.context.screen;
  screen::Keyboard& keyboard = view.context.keyboard;
  const screen::DisplayAttributes& a = view.context.fields.attributes;
  const char thousands = view.context.fields.dates.thousands_separator();

  collection::TotalsOptions options;
  options.day_first = view.context.fields.dates.country().date_format == platform::kDayMonthYear;
  CatalogueTotals totals;
  {
    // The block ends the hint's life before the statistics window is created.
    PassProgressHint hint(view, std::string(kAddingUpText));
    totals = collection::ComputeTotals(view.store, view.files.data(), options, &hint);
  }
  const std::vector<std::string> summary = SummaryRows(totals, thousands);
  std::vector<std::string> tables[3];
  for (int i = 0; i < 3; ++i) {
    tables[i] = StatisticsRows(totals, static_cast<StatisticsTable>(i), thousands);
  }

  const int height = screen.rows() - 2;
  screen::Window* w = screen.WinCreate(0, 2, 2, kWidth, height, a.av, kStatisticsBorder, 0,
                                       screen::kSingleFrame, 1, kStatisticsTitle);
  // Gives the same 0 as leaving with Esc, so the caller sees no record chosen.
  if (w == nullptr) return 0;
  for (size_t r = 0; r < summary.size(); ++r) {
    screen.WinWrite(fields::LiteralText(FitLeft(summary[r], kWidth)), a.av, 1,
                    static_cast<int>(r) + 1, w);
  }
  const int rule_row = static_cast<int>(summary.size()) + 1;
  screen.WinWrite(fields::LiteralText(std::string(kWidth, '\xC4')), a.av, 1, rule_row, w);
  const std::string keys =
      "Tab Table  \x18\x19 PgUp PgDn  \x11\xC4\xD9 List the Items  F1 Help  Esc Back";
  screen.WinWrite(fields::LiteralText(FitLeft(screen::StrCentre(keys, kWidth), kWidth)), a.ev, 1,
                  height, w);
  screen.WinSetOpen(w, true);

  const int tabs_row = rule_row + 1;
  const int heads_row = rule_row + 2;
  const int first_row = rule_row + 3;
  // The last window row holds the key line, so the list ends one above it. On 25 screen rows the
  // height is 23; three summary rows put the rule on 4 and the first list row on 7, which leaves
  // 16 rows, 7 to 22. A longer summary shortens the list, but never below one row.
  const int list_rows = std::max(1, height - first_row);
  int table = 0;
  // Chosen row and first visible row are kept for each table, so coming back to a table finds it
  // as it was left.
  int chosen[3] = {0, 0, 0};
  int top[3] = {0, 0, 0};
  int32_t result = 0;
  bool done = false;
  while (!done) {
    // The table tabs, the table's column heads and its rows.
    screen.WinWrite(fields::LiteralText(FitLeft("", kWidth)), a.av, 1, tabs_row, w);
    int column = 1;
    for (int i = 0; i < 3; ++i) {
      screen.WinWrite(fields::LiteralText(std::string(kTableNames[i])), i == table ? a.ev : a.iv,
                      column, tabs_row, w);
      // One blank column separates the tabs: widths of 17 and 10 put them at columns 1, 19 and 30.
      column += static_cast<int>(kTableNames[i].size()) + 1;
    }
    const std::string heads =
        table == 2 ? FitLeft("DECADE", 24) + " " + FitRight("ITEMS", 7) + " " +
                         FitRight("COST", 15) + "        PURCHASES"
                   : FitLeft(table == 0 ? "TYPE_OF_ITEM" : "SOURCE_MFR", 24) + " " +
                         FitRight("ITEMS", 7) + " " + FitRight("VALUE", 15) + " " +
                         FitRight("SHARE", 6) + " VALUE";
    screen.WinWrite(fields::LiteralText(FitLeft(heads, kWidth)), a.iv, 1, heads_row, w);
    const std::vector<std::string>& rows = tables[table];
    const int count = static_cast<int>(rows.size());
    // References into the current table's slots, bound again on each turn of the loop; a key that
    // changes the table takes effect at the next drawing.
    int& at = chosen[table];
    int& first = top[table];
    // Scrolls just far enough to show the chosen row. With 16 list rows and first at 0, moving to
    // row 16 makes first 1 and puts the choice on the bottom line.
    if (at < first) first = at;
    if (at >= first + list_rows) first = at - list_rows + 1;
    for (int r = 0; r < list_rows; ++r) {
      const int i = first + r;
      const std::string text = i < count ? rows[i] : std::string(kWidth, ' ');
      // Rows past the end are written as blanks to wipe what a longer table left there. In an
      // empty table the choice is still 0, and the count test keeps that blank line from being
      // highlighted.
      screen.WinWrite(fields::LiteralText(FitLeft(text, kWidth)),
                      i == at && count > 0 ? a.ev : a.av, 1, first_row + r, w);
    }

    const uint8_t k = keyboard.KbdRead();
    // Plain and extended keys are decoded by separate switches, so an extended code is never taken
    // for a plain key of the same number.
    if (keyboard.extended() == 0) {
      switch (k) {
        case key::kEsc:
          done = true;
          break;
        case key::kTab:
          table = (table + 1) % 3;
          break;
        case key::kEnter: {
          const collection::GroupTable* groups =
              table == 0 ? &totals.by_type : table == 1 ? &totals.by_maker : nullptr;
          // The decade table has no group to list, and a row marked other is refused as well. The
          // count must be tested before the row is looked up, because the choice is 0 even in an
          // empty table.
          if (groups == nullptr || count == 0 || groups->rows[at].other) {
            keyboard.Beep(2);
            break;
          }
          const collection::GroupTotals& g = groups->rows[at];
          ItemList list = GroupItems(view, table == 0 ? 1 : 2, g.name);
          list.heading = std::string(table == 0 ? "TYPE_OF_ITEM " : "SOURCE_MFR ") + g.name;
          result = ShowItemList(view, list);
          // A break here would leave only the switch, so the flag ends the loop. With 0 the loop
          // goes on and the window comes forward again on the same row.
          if (result != 0) done = true;
          screen.WinToFront(w);
          break;
        }
        default:
          keyboard.Beep(2);
          break;
      }
      continue;
    }
    switch (k) {
      case key::kShiftTab:
      case key::kLeft:
        // Adding 2 is one step back without going negative: from 0 to 2.
        table = (table + 2) % 3;
        break;
      case key::kRight:
        table = (table + 1) % 3;
        break;
      case key::kUp:
        if (at > 0) --at; else keyboard.Beep(2);
        break;
      case key::kDown:
        if (at + 1 < count) ++at; else keyboard.Beep(2);
        break;
      case key::kPgUp:
        at = std::max(0, at - list_rows);
        break;
      case key::kPgDn:
        // Stops at the last row: from 10 of 20 with 16 list rows, 26 becomes 19. An empty table
        // gives -1 from the inner limit, which the outer one raises to 0.
        at = std::max(0, std::min(count - 1, at + list_rows));
        break;
      case key::kHome:
        at = 0;
        break;
      case key::kEnd:
        at = std::max(0, count - 1);
        break;
      case key::kF1:
        CollectionHelp(view, kStatisticsHelpWindow);
        screen.WinToFront(w);
        break;
      default:
        keyboard.Beep(2);
        break;
    }
  }
  screen.WinDispose(w);
  return result;
}

}  // namespace zr::keepsake
