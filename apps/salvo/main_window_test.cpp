/*
 * Runs the main window, and the text helpers of the duplicate choice, against a headless console.
 * The window tests share one course: a rig is scripted with keys, the window is opened, Select
 * consumes the keys, and the answer, the selected flags or the cells left on the console are
 * compared. Col and Row turn window positions into console positions, so the expectations can use
 * the window's own coordinates.
 */
#include "apps/salvo/main_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/salvo/duplicate_choice.h"
#include "runtime/fields/dialog_test_rig.h"

namespace zr::salvo {
namespace {

// Window cell (column, row) on the screen: the window's buffer starts at
// column 2, row 2.
int Col(int c) { return c + 1; }
int Row(int r) { return r + 1; }

// F10 is the only key, so the checks see the screen as Select draws it before any toggle or move:
// file 1 selected, the answer still Y, the marker around the first cell.
TEST(MainWindowTest, TheSelectionScreenShowsItsTextsInTheirColours) {
  fields::testing::Rig rig("<F10>");
  MainWindow main(rig.context);
  ASSERT_TRUE(main.Open());
  FileTable table = CatalogueFileTable();
  char purge = 'Y';
  EXPECT_TRUE(main.Select(&table, &purge));
  const platform::HeadlessConsole& c = rig.console;
  EXPECT_EQ(c.TextAt(Col(1), Row(21), 66),
            "        Press \"Y\" or \"N\" to select:--  Purge Deleted Records (Y/N)");
  EXPECT_EQ(c.TextAt(Col(kPurgeColumn), Row(kPurgeRow), 1), "Y");
  EXPECT_EQ(c.TextAt(Col(23), Row(12), 12), "KEEPSK1.DAT ");
  EXPECT_EQ(c.AttributeAt(Col(23), Row(12)), kSelectedColour);
  EXPECT_EQ(c.AttributeAt(Col(5), Row(5)), 0x4B);
  EXPECT_EQ(c.AttributeAt(Col(73), Row(8)), 0x4B);
  EXPECT_EQ(c.AttributeAt(Col(22), Row(11)), 0x1F);
  EXPECT_EQ(c.AttributeAt(Col(2), Row(18)), kSelectedColour);
  EXPECT_EQ(c.AttributeAt(Col(11), Row(18)), kUnselectedColour);
  EXPECT_EQ(c.AttributeAt(Col(27), Row(23)), 0x4B);
  EXPECT_EQ(c.AttributeAt(Col(43), Row(23)), 0x4B);
  EXPECT_EQ(c.AttributeAt(Col(1), Row(1)), kMainFill);
  // The marker around the first cell.
  struct Mark {
    int column, row;
    uint8_t ch;
  };
  // File 1's cell begins at column 23, row 12, and is 12 wide, so the arrows stand at column 28 on
  // rows 11 and 13 and at columns 22 and 35 on row 12, each pointing at the name.
  for (const Mark& m : {Mark{28, 11, 0x1F}, Mark{22, 12, 0x10}, Mark{35, 12, 0x11},
                        Mark{28, 13, 0x1E}}) {
    EXPECT_EQ(c.CharAt(Col(m.column), Row(m.row)), m.ch) << m.column << "," << m.row;
    EXPECT_EQ(c.AttributeAt(Col(m.column), Row(m.row)), kMarkerColour);
  }
}

TEST(MainWindowTest, KeysAnswerThePurgeQuestionToggleAndMove) {
  struct Case {
    const char* keys;
    bool go_on;
    char purge;
    bool selected;
  };
  // The file starts selected, so one S clears it and SS gives it back. In NY the last answer
  // stands, Esc changes only the return value, and x is ignored without ending the selection.
  for (const Case& k : {Case{"n<F10>", true, 'N', true}, Case{"NY<F10>", true, 'Y', true},
                        Case{"s<F10>", true, 'Y', false}, Case{"SS<Esc>", false, 'Y', true},
                        // Moves that would leave the one listed file are not made.
                        Case{"<Right><Down><Left><Up>xS<F10>", true, 'Y', false}}) {
    SCOPED_TRACE(k.keys);
    fields::testing::Rig rig(k.keys);
    MainWindow main(rig.context);
    ASSERT_TRUE(main.Open());
    FileTable table = CatalogueFileTable();
    char purge = 'Y';
    EXPECT_EQ(main.Select(&table, &purge), k.go_on);
    EXPECT_EQ(purge, k.purge);
    EXPECT_EQ(table[0].selected, k.selected);
    EXPECT_EQ(rig.console.TextAt(Col(kPurgeColumn), Row(kPurgeRow), 1), std::string(1, k.purge));
    EXPECT_EQ(rig.console.AttributeAt(Col(23), Row(12)),
              k.selected ? kSelectedColour : kUnselectedColour);
    // The arrow above file 1 is still there, also after the four refused moves.
    EXPECT_EQ(rig.console.CharAt(Col(28), Row(11)), 0x1F);
  }
}

// A table of six data files: the grid's second row, moves across rows, and
// moves that would leave the listed files.
TEST(MainWindowTest, MovesWalkTheListedFilesAcrossGridRows) {
  fields::testing::Rig rig("<Right>S<Down>S<Right><Right><Up><Left>S<F10>");
  MainWindow main(rig.context);
  ASSERT_TRUE(main.Open());
  FileTable table;
  for (int i = 1; i <= 6; ++i) {
    // Entries start selected, which is why 3, 4 and 5, never toggled, are expected true below.
    DataFileEntry entry;
    entry.name = "FILE" + std::to_string(i) + ".DAT";
    table.push_back(entry);
  }
  char purge = 'Y';
  EXPECT_TRUE(main.Select(&table, &purge));
  // 2 toggled, then 6 (2 + 4), then Right twice is refused at 6, Up gives
  // 2, Left 1.
  std::vector<bool> selected;
  for (const DataFileEntry& e : table) selected.push_back(e.selected);
  EXPECT_EQ(selected, (std::vector<bool>{false, false, true, true, true, false}));
  // File 6 lies at column (5 mod 4) * 13 + 23 = 36, row (5 div 4) * 2 + 12 = 14.
  EXPECT_EQ(rig.console.TextAt(Col(CellColumn(6)), Row(CellRow(6)), 12), "FILE6.DAT   ");
  EXPECT_EQ(rig.console.AttributeAt(Col(CellColumn(6)), Row(CellRow(6))), kUnselectedColour);
  EXPECT_EQ(rig.console.AttributeAt(Col(CellColumn(3)), Row(CellRow(3))), kSelectedColour);
  // The marker stands around file 1 only; file 6's grid lines are back.
  EXPECT_EQ(rig.console.CharAt(Col(22), Row(12)), 0x10);
  // Left of the cell is column 35, row 14, where an arrow stood while file 6 was current; 0xB3 and
  // 0xC4 are the plain line characters put back.
  EXPECT_EQ(rig.console.CharAt(Col(CellColumn(6) - 1), Row(CellRow(6))), 0xB3);
  EXPECT_EQ(rig.console.CharAt(Col(CellColumn(6) + 5), Row(CellRow(6) - 1)), 0xC4);
  EXPECT_EQ(rig.console.CharAt(Col(CellColumn(6) + 5), Row(CellRow(6) + 1)), 0xC4);
}

TEST(DuplicateChoiceTest, FieldsLineStartsAtThePanPositionAndSkipsMemos) {
  catalogue::ItemRecord record;
  record.Clear();
  record.SetText(catalogue::Field::kCondition, "GOOD");
  record.SetText(catalogue::Field::kNotes, "NOTE");
  // A three-character separator, the text padded to ten and the next separator make the 16
  // characters compared.
  const std::string all = FieldsLine(record, 1);
  EXPECT_EQ(all.substr(0, 16), " \xB3 GOOD       \xB3 ");
  EXPECT_EQ(all.size(), 75u);
  // From field 5 (MEMOS, not shown) the line starts with NOTES.
  EXPECT_EQ(FieldsLine(record, 5).substr(0, 7), " \xB3 NOTE");
  EXPECT_EQ(FieldsLine(record, 6), FieldsLine(record, 5));
  EXPECT_EQ(DuplicateHelpLine().size(), 78u);
  EXPECT_EQ(DuplicateHelpLine().substr(0, 13), "\x11\xC4\xD9 = Select ");
}

}  // namespace
}  // namespace zr::salvo
