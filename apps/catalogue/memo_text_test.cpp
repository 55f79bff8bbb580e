/*
 * Pins the arithmetic that ties pictures, lines and pieces to the 4096-character buffer. The
 * tables pick widths at which the rounding differs, and the last test looks at the raw buffer as
 * well as through Line and Piece, so that an error shared by both accessors would still show.
 */
#include "apps/catalogue/memo_text.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/catalogue/item_record.h"

namespace zr::catalogue {
namespace {

TEST(MemoPicture, ReadsWidthAndLinesAsThePictureRoutinesDo) {
  // The added X explains the widths: "XXXX" becomes five X and gives 5, while "30" becomes "30X"
  // and gives 30.
  struct Case {
    const char* picture;
    bool ok;
    int width;
    int lines;
  } cases[] = {
      {"30*5", true, 30, 5}, {"XXXX*2", true, 5, 2}, {"255*1", true, 255, 1},
      {"0*5", true, 7, 5},  // the width part does not expand: "BAD PIC"
      {"30", false, 0, 0},   {"30*x", false, 0, 0},  {"30*0", false, 0, 0},
  };
  for (const Case& c : cases) {
    MemoShape s;
    EXPECT_EQ(ReadMemoPicture(c.picture, &s), c.ok) << c.picture;
    if (c.ok) {
      EXPECT_EQ(s.width, c.width) << c.picture;
      EXPECT_EQ(s.lines, c.lines) << c.picture;
    }
  }
  // The default shape is written out in MemoText, apart from the field table; this fails if one is
  // changed without the other.
  MemoShape memos;
  ASSERT_TRUE(ReadMemoPicture(InfoOf(Field::kMemos).picture, &memos));
  EXPECT_EQ(memos.width, MemoText().shape().width);
  EXPECT_EQ(memos.lines, MemoText().shape().lines);
}

TEST(MemoText, CapacityIsWholeLinesAndPiecesCoverIt) {
  // Width 247 leaves 144 characters over, so 3952 remain and the 16th piece is full. Width 1
  // leaves none, and 4096 less 16 pieces makes a last piece of 144.
  struct Case {
    int width;
    int capacity;
    int pieces;
    int last_piece;
  } cases[] = {{30, 4080, 17, 128}, {1, 4096, 17, 144}, {247, 3952, 16, 247}, {255, 4080, 17, 128}};
  for (const Case& c : cases) {
    const MemoText m(MemoShape{c.width, 5});
    EXPECT_EQ(m.capacity(), c.capacity) << c.width;
    EXPECT_EQ(m.piece_count(), c.pieces) << c.width;
    EXPECT_EQ(static_cast<int>(m.Piece(c.pieces).size()), c.last_piece) << c.width;
    EXPECT_TRUE(m.Piece(c.pieces + 1).empty());
  }
}

TEST(MemoText, LinesAreSlicesOfTheBuffer) {
  MemoText m;
  EXPECT_TRUE(m.IsBlank());
  EXPECT_EQ(m.line_count(), 136);
  EXPECT_EQ(m.visible_length(), 150);
  m.SetLine(100, "line one hundred");
  EXPECT_FALSE(m.IsBlank());
  // Line 100 is characters 2971..3000 of the buffer.
  EXPECT_EQ(std::string(m.buffer().data() + 2970, 16), "line one hundred");
  EXPECT_EQ(m.Line(100), "line one hundred              ");
  m.SetLine(1, std::string(40, 'q'));
  EXPECT_EQ(m.Line(1), std::string(30, 'q'));
  EXPECT_EQ(m.Line(2), std::string(30, ' ')) << "a long line is cut, not carried over";
  m.SetLine(137, "past the capacity");
  EXPECT_EQ(std::string(m.buffer().data() + 4080, 16), std::string(16, ' '));
  // Piece 13 holds characters 2965..3211, so line 100 falls into it.
  EXPECT_NE(m.Piece(13).find("line one hundred"), std::string_view::npos);
}

}  // namespace
}  // namespace zr::catalogue
