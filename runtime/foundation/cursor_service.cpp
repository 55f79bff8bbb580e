#include "runtime/foundation/cursor_service.h"

namespace zr::foundation {

platform::CursorShape ShapeOfRecord(const CursorRecord& record) {
  if ((record.start_line & kCursorOffBits) != 0) return platform::CursorShape::kHidden;
  if (record.start_line == 0) return platform::CursorShape::kInsert;
  return platform::CursorShape::kNormal;
}

CursorService::CursorService(platform::Console& console) : console_(console) {
  saved_ = ReadCursor();
  normal_ = saved_;
  insert_ = saved_;
  insert_.start_line = 0;
  hidden_ = saved_;
  hidden_.start_line |= kCursorOffBits;
}

CursorRecord CursorService::ReadCursor() const {
  CursorRecord record;
  switch (console_.GetCursorShape()) {
    case platform::CursorShape::kNormal:
      record.start_line = 6;
      break;
    case platform::CursorShape::kInsert:
      record.start_line = 0;
      break;
    case platform::CursorShape::kHidden:
      record.start_line = 6 | kCursorOffBits;
      break;
  }
  record.end_line = 7;
  int column = 1;
  int row = 1;
  console_.GetCursor(&column, &row);
  record.column = static_cast<uint8_t>(column < 1 ? 1 : column > 255 ? 255 : column);
  record.row = static_cast<uint8_t>(row < 1 ? 1 : row > 255 ? 255 : row);
  return record;
}

void CursorService::SetCursorShape(const CursorRecord& record) {
  console_.SetCursorShape(ShapeOfRecord(record));
}

void CursorService::MoveCursor(const CursorRecord& record) { console_.SetCursor(record.column, record.row); }

CursorRecord CursorService::ToggleInsertShape() {
  insert_flag_ = !insert_flag_;
  const CursorRecord& shape = insert_flag_ ? insert_ : normal_;
  SetCursorShape(shape);
  return shape;
}

}  // namespace zr::foundation
