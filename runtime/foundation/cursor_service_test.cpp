#include "runtime/foundation/cursor_service.h"

#include <gtest/gtest.h>

#include "runtime/foundation/fake_console.h"

namespace zr::foundation {
namespace {

using platform::CursorShape;

TEST(CursorServiceTest, ShapesDerivedFromTheCursorFound) {
  FakeConsole console;
  console.SetCursor(12, 7);
  CursorService cursor(console);
  EXPECT_EQ(cursor.saved(), (CursorRecord{6, 7, 7, 12}));
  EXPECT_EQ(cursor.insert_shape().start_line, 0);
  EXPECT_EQ(cursor.hidden_shape().start_line, 6 | kCursorOffBits);
  EXPECT_EQ(ShapeOfRecord(cursor.normal_shape()), CursorShape::kNormal);
  EXPECT_EQ(ShapeOfRecord(cursor.insert_shape()), CursorShape::kInsert);
  EXPECT_EQ(ShapeOfRecord(cursor.hidden_shape()), CursorShape::kHidden);
  EXPECT_FALSE(cursor.insert());
}

TEST(CursorServiceTest, ToggleTwiceReturnsToNormalAndRestoreUndoesInsert) {
  FakeConsole console;
  CursorService cursor(console);
  EXPECT_EQ(ShapeOfRecord(cursor.ToggleInsertShape()), CursorShape::kInsert);
  EXPECT_EQ(console.shape, CursorShape::kInsert);
  EXPECT_TRUE(cursor.insert());
  EXPECT_EQ(cursor.ToggleInsertShape(), cursor.normal_shape());
  EXPECT_EQ(console.shape, CursorShape::kNormal);
  cursor.ToggleInsertShape();
  cursor.SetCursorShape(cursor.hidden_shape());
  EXPECT_EQ(console.shape, CursorShape::kHidden);
  cursor.RestoreSaved();
  EXPECT_EQ(console.shape, CursorShape::kNormal) << "the end puts back the cursor found, even in insert state";
}

TEST(CursorServiceTest, ReadsAndMovesThroughTheConsole) {
  FakeConsole console;
  console.shape = CursorShape::kHidden;
  CursorService cursor(console);
  EXPECT_EQ(ShapeOfRecord(cursor.saved()), CursorShape::kHidden);
  cursor.MoveCursor(CursorRecord{6, 7, 25, 80});
  EXPECT_EQ(console.cursor_column, 80);
  EXPECT_EQ(console.cursor_row, 25);
  EXPECT_EQ(cursor.ReadCursor().row, 25);
  EXPECT_EQ(cursor.ReadCursor().column, 80);
}

}  // namespace
}  // namespace zr::foundation
