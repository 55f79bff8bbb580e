// The cursor service: reads the cursor, sets its shape and position, and
// toggles between the normal and the insert shape.
//
// A cursor shape record holds a start and an end scan line and a position.
// The terminal shows three shapes, which the scan lines stand for: a start
// line with the bits 0x30 set is the hidden cursor, a start line of 0 the
// insert (block) cursor, anything else the normal cursor. Read from the
// console, the normal cursor is lines 6..7, the insert cursor 0..7 and the
// hidden cursor 0x36..7.
//
// At start the service reads the cursor as found; the normal shape is that
// record, the insert shape the same with start line 0, the hidden shape the
// same with 0x30 set in the start line. Its exit step puts the cursor shape
// found at start back.
#pragma once

#include <cstdint>

#include "runtime/platform/console.h"

namespace zr::foundation {

struct CursorRecord {
  uint8_t start_line = 6;
  uint8_t end_line = 7;
  uint8_t row = 1;     // from 1
  uint8_t column = 1;  // from 1
  bool operator==(const CursorRecord&) const = default;
};

inline constexpr uint8_t kCursorOffBits = 0x30;

// The console shape that the scan lines of a record stand for.
platform::CursorShape ShapeOfRecord(const CursorRecord& record);

class CursorService {
 public:
  // Reads the cursor found now and derives the three shapes.
  explicit CursorService(platform::Console& console);
  CursorService(const CursorService&) = delete;
  CursorService& operator=(const CursorService&) = delete;

  // The current cursor: its shape as scan lines and its position.
  CursorRecord ReadCursor() const;
  // Sets the shape from the record's scan lines.
  void SetCursorShape(const CursorRecord& record);
  // Moves the cursor to the record's row and column.
  void MoveCursor(const CursorRecord& record);
  // Flips the insert flag and sets the insert shape (flag now set) or the
  // normal shape (flag now clear); returns the shape set.
  CursorRecord ToggleInsertShape();

  // Puts the shape found at start back (the exit step).
  void RestoreSaved() { SetCursorShape(saved_); }

  const CursorRecord& saved() const { return saved_; }
  const CursorRecord& normal_shape() const { return normal_; }
  const CursorRecord& insert_shape() const { return insert_; }
  const CursorRecord& hidden_shape() const { return hidden_; }
  bool insert() const { return insert_flag_; }

 private:
  platform::Console& console_;
  CursorRecord saved_;
  CursorRecord normal_;
  CursorRecord insert_;
  CursorRecord hidden_;
  bool insert_flag_ = false;
};

}  // namespace zr::foundation
