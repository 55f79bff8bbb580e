/*
 * Runs the character dialog on scripted keys and checks the character returned, the cell
 * remembered in the field state and the drawn screen. A dialog case builds a Rig from a key
 * script, calls PickCharacter on its context, then reads rig.fields, the console or a snapshot
 * taken in mid-script. The grid test calls PickGridCharacter directly and needs no rig.
 */
#include "runtime/fields/pick_character.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/fields/dialog_test_rig.h"

namespace zr::fields {
namespace {

using testing::Rig;

struct PickRun {
  bool picked = false;
  uint8_t character = 0;
};
PickRun Pick(Rig& rig) {
  PickRun run;
  run.picked = PickCharacter(rig.context, 0, 0, &run.character);
  return run;
}

// The arrows pass over blank cells: Right goes through columns 8, 20, 32, 44 and 56 of row 1, Down
// through rows 1, 3, 5, 7, 9 and 10 of column 8. A move with no choice left in its direction keeps
// the cell.
TEST(PickCharacter, MovesFromColumn8OfRow1) {
  struct Case {
    const char* keys;
    uint8_t character;
    int column;
    int row;
  } cases[] = {
      {"<Right><Enter>", 179, 20, 1},
      {"<Right*2><Enter>", 186, 32, 1},
      {"<Right*3><Enter>", 205, 44, 1},
      {"<Right*4><Enter>", 254, 56, 1},
      {"<Right*5><Enter>", 254, 56, 1},  // nothing further right in row 1
      {"<Down><Enter>", 194, 8, 3},
      {"<Down*2><Enter>", 197, 8, 5},
      {"<Down*3><Enter>", 193, 8, 7},
      {"<Down*4><Enter>", 4, 8, 9},
      {"<Down*5><Enter>", 131, 8, 10},
      {"<Up><Enter>", 196, 8, 1},
      {"<Left><Enter>", 196, 8, 1},
      {"<Down><Left><Enter>", 218, 6, 3},
      {"<Down*2><Right*12><Enter>", 219, 56, 5},
      {"<Down*2><Right*13><Enter>", 222, 58, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The remembered cell lives in the rig's state, so each case needs a new rig to start from
    // column 8 of row 1.
    Rig rig(c.keys);
    const PickRun run = Pick(rig);
    EXPECT_TRUE(run.picked);
    EXPECT_EQ(run.character, c.character);
    EXPECT_EQ(rig.fields.pick_column, c.column);
    EXPECT_EQ(rig.fields.pick_row, c.row);
  }
}

// A typed character is returned as itself, yet the highlighted cell is what gets remembered: Right
// then ~ leaves column 20. Esc drops the move, so the column stays 8.
TEST(PickCharacter, ResultsOfTheLeavingKeys) {
  struct Case {
    const char* keys;
    bool picked;
    uint8_t character;
    int column;  // the cell remembered afterwards
  } cases[] = {
      {"A", true, 'A', 8},          {"<Right>~", true, '~', 20},
      {"<F2>", true, 188, 8},       {"<Right><Esc>", false, 0, 8},
      {"<#127><#7><Enter>", true, 196, 8},  // other keys do nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Rig rig(c.keys);
    const PickRun run = Pick(rig);
    EXPECT_EQ(run.picked, c.picked);
    if (c.picked) {
      EXPECT_EQ(run.character, c.character);
    }
    EXPECT_EQ(rig.fields.pick_column, c.column);
  }
}

TEST(PickCharacter, ShowsTheGridTheCodeAndTheHighlight) {
  Rig rig("<snapshot start><Enter>");
  rig.fields.pick_column = 64;
  rig.fields.pick_row = 13;
  uint8_t c = 0;
  ASSERT_TRUE(PickCharacter(rig.context, 0, 0, &c));
  EXPECT_EQ(c, 127);
  const platform::Snapshot& s = rig.SnapshotNamed("start");
  // The code on the top frame next to the corner at (7, 2).
  // (5 blanks and the 3-byte corner come first.)
  EXPECT_EQ(s.text[1].substr(8, 3), "127");
  // The highlighted cell at window (64, 13): screen (70, 15), attribute F0.
  EXPECT_EQ(s.attributes[14].substr(2 * 69, 2), "F0");
  // The snapshot has two hex digits per cell, so index 2 * 67 is screen column 68, window column
  // 62. That neighbour is a choice too and must keep the normal colour.
  EXPECT_EQ(s.attributes[14].substr(2 * 67, 2), "1F");
  // The window is gone afterwards.
  EXPECT_EQ(rig.console.CharAt(70, 15), ' ');
}

TEST(PickCharacter, TheGridHoldsEveryCharacterOnceBelowTheBoxes) {
  int seen[256] = {};
  for (int row = 9; row <= kPickGridRows; ++row) {
    for (int column = 1; column <= kPickGridColumns; ++column) {
      ++seen[PickGridCharacter(column, row)];
    }
  }
  // Blank cells are counted in seen[0], which the loop leaves out together with 255. The
  // characters 32..126 must be absent from these rows.
  for (int c = 1; c < 255; ++c) {
    EXPECT_EQ(seen[c], c < 32 || c >= 127 ? 1 : 0) << "character " << c;
  }
  // The box rows hold only box-drawing and block characters.
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1; column <= kPickGridColumns; ++column) {
      const uint8_t c = PickGridCharacter(column, row);
      EXPECT_TRUE(c == 0 || (c >= 179 && c <= 223) || c == 254) << column << "," << row;
    }
  }
  EXPECT_EQ(PickGridCharacter(64, 13), 127);
  EXPECT_EQ(PickGridCharacter(62, 13), 254);
  EXPECT_EQ(PickGridCharacter(62, 9), 31);
  EXPECT_EQ(PickGridCharacter(64, 9), 0);
  EXPECT_EQ(PickGridCharacter(0, 1), 0);
  EXPECT_EQ(PickGridCharacter(66, 10), 0);
}

TEST(PickCharacter, F1ShowsItsHelpRecolouredWhenAsked) {
  // The k only closes the help window; had it reached the dialog, it would have been picked and
  // the result would be true.
  Rig rig("<F1><snapshot help>k<Esc>");
  uint8_t c = 0;
  EXPECT_FALSE(PickCharacter(rig.context, 0, 0x4E, &c));
  const platform::Snapshot& s = rig.SnapshotNamed("help");
  EXPECT_NE(s.text[16].find(" Use the cursor arrow keys to move the cursor block over "),
            std::string::npos);
  EXPECT_NE(s.text[15].find("┤ Pick Character ├"), std::string::npos);
  EXPECT_EQ(s.attributes[16].substr(2 * 11, 2), "4E");
}

}  // namespace
}  // namespace zr::fields
