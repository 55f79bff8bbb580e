// The byte layouts of window records and screen files (.ZRW screens, .ZRH
// help screens), defined once here. The run-time loader (screen_file.h) and
// the resource compiler both read and write these bytes only through the
// helpers below. Plain structs and functions: no dependency on the rest of the
// screen layer, so a tool can link this alone.
//
// All numbers are bytes unless said otherwise; 16-bit numbers are stored low
// byte first; a text is a length byte followed by that many bytes of code page
// 437 (coded text: the byte 255 introduces attribute and repeat codes).
//
// Window record (60 bytes), also embedded in menu files:
//   offset  size  field
//    0      1     window id (1..255 in files)
//    1      2     column of the buffer's top-left cell, signed
//    3      2     row of the buffer's top-left cell, signed
//    5      1     width (buffer columns)
//    6      1     height (buffer rows)
//    7      1     fill attribute
//    8      1     border attribute
//    9      1     shadow attribute (0: no shadow)
//   10      8     border characters: top, top-right, right, bottom-right,
//                 bottom, bottom-left, left, top-left (first 0: no frame)
//   18      1     title position (0..11)
//   19     41     title: length byte and 40 bytes (bytes past the length 0)
// Window block = the record followed by text items, each:
//   flag (1 byte, 0 ends the window's texts; written as 1), attribute,
//   column, row (1 byte each), then the text (length byte and bytes).
//
// Screen file:
//   0  lines needed: 1 means 25, otherwise the count (25, 43, 50)
//   1  background character
//   2  background attribute
//   3  section flag 1: 0 ends the header; otherwise the main window's block
//      follows, then section flag 2: 0 ends the header; otherwise 12 bytes of
//      status positions follow (column, row, extra for date, time, lock
//      status, path), then further section flags until one is 0 (a nonzero
//      one carries nothing).
//   then window blocks, one after the other, to the end of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zr::screen::format {

inline constexpr size_t kWindowRecordSize = 60;
inline constexpr size_t kTitleCapacity = 40;
inline constexpr size_t kTextItemHeadSize = 4;  // flag, attribute, column, row
inline constexpr size_t kStatusPositionsSize = 12;
inline constexpr size_t kScreenFileHeadSize = 3;  // lines, character, attribute
inline constexpr size_t kTextCapacity = 255;

// The fields of a window record as stored in a file.
struct WindowRecord {
  uint8_t id = 0;
  int16_t column = 1;
  int16_t row = 1;
  uint8_t width = 1;
  uint8_t height = 1;
  uint8_t fill_attribute = 0x07;
  uint8_t border_attribute = 0x07;
  uint8_t shadow_attribute = 0;
  std::array<uint8_t, 8> border{};  // border[0] == 0: no frame
  uint8_t title_position = 0;
  std::string title;  // at most kTitleCapacity bytes when encoded

  bool operator==(const WindowRecord&) const = default;
};

// Writes the 60 bytes of a record. The title is cut to 40 bytes.
void EncodeWindowRecord(const WindowRecord& record,
                        std::span<uint8_t, kWindowRecordSize> out);
// Reads the 60 bytes of a record. A title length byte above 40 is read as 40.
WindowRecord DecodeWindowRecord(std::span<const uint8_t, kWindowRecordSize> in);

// One fixed text of a window, written into its buffer at (column, row).
struct TextItem {
  uint8_t attribute = 0;
  uint8_t column = 1;
  uint8_t row = 1;
  std::string text;  // coded text, at most 255 bytes

  bool operator==(const TextItem&) const = default;
};

// A window record with its text items.
struct WindowBlock {
  WindowRecord record;
  std::vector<TextItem> texts;

  bool operator==(const WindowBlock&) const = default;
};

// Appends a window block (record, items, closing 0 flag) to out. False (and
// nothing appended) when the title is longer than 40 or a text longer than
// 255 bytes; *error then says which.
bool AppendWindowBlock(const WindowBlock& block, std::vector<uint8_t>* out,
                       std::string* error);
// Reads a window block from bytes[*pos...]; advances *pos past it. False when
// the bytes end before the block does (*pos is then unspecified).
bool DecodeWindowBlock(std::span<const uint8_t> bytes, size_t* pos,
                       WindowBlock* block);

// A status position: a column of 0 means the item is not shown.
struct StatusPosition {
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t extra = 0;

  bool operator==(const StatusPosition&) const = default;
};

// The four status positions, in their file order.
struct StatusPositions {
  StatusPosition date;
  StatusPosition time;
  StatusPosition lock_status;
  StatusPosition path;

  bool operator==(const StatusPositions&) const = default;
};

void EncodeStatusPositions(const StatusPositions& positions,
                           std::span<uint8_t, kStatusPositionsSize> out);
StatusPositions DecodeStatusPositions(
    std::span<const uint8_t, kStatusPositionsSize> in);

// The stored lines-needed byte as a line count: 1 means 25.
inline int LinesNeeded(uint8_t stored) { return stored == 1 ? 25 : stored; }

// A whole screen or help file.
struct ScreenFileImage {
  uint8_t lines_needed = 1;  // as stored: 1 means 25
  uint8_t background_character = ' ';
  uint8_t background_attribute = 0x0F;
  std::optional<WindowBlock> main_window;
  // Present only in a file with a main window.
  std::optional<StatusPositions> status_positions;
  std::vector<WindowBlock> windows;

  bool operator==(const ScreenFileImage&) const = default;
};

// The bytes of a screen file. False with *error when something cannot be
// stored: status positions without a main window, a title over 40 or a text
// over 255 bytes.
bool EncodeScreenFile(const ScreenFileImage& image, std::vector<uint8_t>* out,
                      std::string* error);
// Reads a whole screen file. False with *error when it ends early (a cut
// header, record or text item).
bool DecodeScreenFile(std::span<const uint8_t> bytes, ScreenFileImage* image,
                      std::string* error);

}  // namespace zr::screen::format
