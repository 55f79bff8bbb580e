#include "apps/keepsake/program/program.h"

#include <gtest/gtest.h>

#include <memory>

#include "apps/keepsake/program/sequences.h"

namespace zr::keepsake {

using catalogue::Field;
using catalogue::ItemRecord;

namespace {

// A bar of three items on the top row, as the delivered menu file has it.
std::unique_ptr<menus::MenuRecord> TopBar() {
  auto menu = std::make_unique<menus::MenuRecord>();
  menu->record.window.id = 1;
  menu->record.window.column = 1;
  menu->record.window.row = 1;
  menu->record.window.width = 80;
  menu->record.window.height = 1;
  menu->record.bar = 1;
  int column = 2;
  for (const char* title : {"Browse", "Records", "Quit"}) {
    auto item = std::make_unique<menus::MenuItem>();
    item->title = title;
    item->head.column = static_cast<uint8_t>(column);
    item->head.row = 1;
    column += static_cast<int>(item->title.size()) + 2;
    menu->items.push_back(std::move(item));
  }
  return menu;
}

struct Placement {
  bool bar;
  int column;
  int row;
  int width;
  int height;
};

TEST(MenuPlacementTest, CyclesThroughTheFourPlacementsAndBack) {
  auto menu = TopBar();
  // Longest title "Records": a column 9 wide.
  const Placement expected[] = {
      {false, 71, 2, 9, 3},   // a column at the right, under the top row
      {true, 1, 25, 80, 1},   // a bar on the bottom row
      {false, 2, 22, 9, 3},   // a column at the left, above the bottom row
      {true, 1, 1, 80, 1},    // the top bar again
  };
  for (const Placement& p : expected) {
    StepMenuPlacement(*menu, 80, 25);
    const auto& w = menu->record.window;
    EXPECT_EQ(menu->bar(), p.bar);
    EXPECT_EQ(w.column, p.column);
    EXPECT_EQ(w.row, p.row);
    EXPECT_EQ(w.width, p.width);
    EXPECT_EQ(w.height, p.height);
    EXPECT_EQ(w.border[0] != 0, !p.bar) << "a column is framed, a bar is not";
  }
  // Back as a bar, the items stand two columns apart again.
  EXPECT_EQ(menu->items[0]->head.column, 2);
  EXPECT_EQ(menu->items[1]->head.column, 10);
  EXPECT_EQ(menu->items[2]->head.column, 19);
}

TEST(MenuPlacementTest, ColumnItemsStandOnePerRowAtColumnTwo) {
  auto menu = TopBar();
  StepMenuPlacement(*menu, 80, 25);
  for (size_t i = 0; i < menu->items.size(); ++i) {
    EXPECT_EQ(menu->items[i]->head.column, 2);
    EXPECT_EQ(menu->items[i]->head.row, i + 1);
  }
}

// Where the pull-downs of the main menu open in each of the four
// placements: next to the menu, lined up with their item, on the screen
// with frame and shadow.
TEST(MenuPlacementTest, PullDownsOpenNextToTheMainMenuInEveryPlacement) {
  menus::MenuSet set;
  set.menus[1] = TopBar();
  menus::MenuRecord& main = *set.menus[1];
  main.items[0]->head.kind = 'M';
  main.items[0]->argument = "2";
  main.items[1]->head.kind = 'M';
  main.items[1]->argument = "3";
  for (int n : {2, 3}) {
    auto sub = std::make_unique<menus::MenuRecord>();
    sub->record.window.id = static_cast<uint8_t>(n);
    sub->record.window.width = 13;
    sub->record.window.height = static_cast<uint8_t>(n + 3);  // 5 and 6 items
    sub->record.window.border = screen::kSingleFrame;
    sub->record.window.shadow_attribute = 0x08;
    set.menus[n] = std::move(sub);
  }
  struct Where {
    int column2, row2, column3, row3;
  };
  // Browse stands at column 2 (row 1 of a column), Records at column 10
  // (row 2 of a column); the column placements are 9 wide.
  const Where expected[] = {
      {2, 3, 10, 3},     // top bar: under the bar, the frame on row 2
      {55, 2, 55, 3},    // column at the right (71..79): left of it, its shadow beside the frame
      {2, 18, 10, 17},   // bottom bar: the frame ends on row 23, its shadow on 24
      {13, 19, 13, 18},  // column at the left (2..10, rows 22..24): right of it, kept on the screen
  };
  PlacePullDowns(set, main, 80, 25);
  const auto check = [&set](const Where& at) {
    EXPECT_EQ(set.menus[2]->record.window.column, at.column2);
    EXPECT_EQ(set.menus[2]->record.window.row, at.row2);
    EXPECT_EQ(set.menus[3]->record.window.column, at.column3);
    EXPECT_EQ(set.menus[3]->record.window.row, at.row3);
  };
  {
    SCOPED_TRACE("top bar");
    check(expected[0]);
  }
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    StepMenuPlacement(main, 80, 25);
    PlacePullDowns(set, main, 80, 25);
    check(expected[step]);
    for (int n : {2, 3}) {
      const auto& w = set.menus[n]->record.window;
      EXPECT_GE(w.column - 1, 1);
      EXPECT_LE(w.column + w.width + 1, 80) << "frame and shadow on the screen";
      EXPECT_LE(w.row + w.height + 1, 25);
      EXPECT_LT(w.row + w.height, 25) << "the bottom row (the bar's) stays clear";
    }
  }
}

TEST(SequenceChoicesTest, BeginWithTheCurrentKeyAndGoRound) {
  const struct {
    int current;
    const char* values;
    const char* names;
  } cases[] = {
      {1, "01|02|", "TYPE_OF_ITEM|SOURCE_MFR  |"},
      {2, "02|01|", "SOURCE_MFR  |TYPE_OF_ITEM|"},
  };
  for (const auto& c : cases) {
    const SequenceChoices choices = BuildSequenceChoices(c.current);
    EXPECT_EQ(choices.values, c.values);
    EXPECT_EQ(choices.names, c.names);
  }
}

TEST(ListLineTest, HeaderAndRecordLinesArePaddedTo255) {
  ItemRecord record;
  record.Clear();
  record.SetText(Field::kTypeOfItem, "ANTIQUE");
  record.SetText(Field::kDescription, "Oak chest");
  record.SetText(Field::kSourceMfr, "JOINER");
  const std::string line = ListLine(record, 'D');
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 7), "ANTIQUE");
  EXPECT_EQ(line[40], '\xB3');
  EXPECT_EQ(line.substr(41, 9), "Oak chest");
  EXPECT_EQ(line[81], '\xB3');
  EXPECT_EQ(line.substr(82, 6), "JOINER");
  EXPECT_EQ(line.find_first_not_of(' ', 88), std::string::npos);

  const std::string header = ListLine(record, 'H');
  ASSERT_EQ(header.size(), 255u);
  EXPECT_EQ(header.substr(0, kListHeader.size()), kListHeader);
}

}  // namespace
}  // namespace zr::keepsake
