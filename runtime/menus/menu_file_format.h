// The byte layout of menu files (CUSMENU.DMU, .MEN), defined once here. The
// run-time loader and the resource compiler read and write these bytes only
// through the helpers below. Plain structs and functions; window records and
// window blocks are those of the screen-file layout
// (runtime/screen/screen_file_format.h).
//
// Integers of two bytes are little-endian; a string is a length byte followed
// by that many characters of code page 437.
//
// Menu file, front to back:
//   version header (6 bytes, optional): length byte 5, "VER", two digits
//   lines needed (1 means 25), background character, background attribute
//   path position, date position, clock position, lock-key position
//     (3 bytes each: column, row, extra; a column of 0: not shown)
//   title-window flag; when not 0 a window block follows
//   status-window flag; when not 0 a window block follows
//   menus to the end of the file, each a menu record and its items.
// The version is 1 without a header, else the number of the two digits (0
// when they are not a number). Only version 1 changes the layout: its item
// heads are 5 bytes (no ceiling level) instead of 6.
//
// Menu record (67 bytes):
//    0  60  window record of the menu's window (id = menu number)
//   60   1  attribute of an available item
//   61   1  attribute of an unavailable item
//   62   1  attribute of the hot letter of an available item
//   63   1  not used
//   64   1  number of items that follow
//   65   1  0: vertical pull-down; otherwise a horizontal bar
//   66   1  attribute of the highlighted item
//
// Menu item:
//   head: column, row, level, hot position, kind letter, ceiling level (the
//     last only when the version is not 1)
//   working directory (string), argument (string), run flag (1 byte),
//   parameters (string), title (string), hot-key text (3 bytes),
//   help flag (1 byte); when not 0 a window block with the item's help
//   follows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/screen/screen_file_format.h"

namespace zr::menus::format {

using screen::format::StatusPosition;
using screen::format::WindowBlock;
using screen::format::WindowRecord;

inline constexpr size_t kVersionHeaderSize = 6;
inline constexpr size_t kHeaderFixedSize = 15;  // lines .. lock-key position
inline constexpr size_t kMenuRecordSize = 67;
inline constexpr size_t kHotKeySize = 3;
inline constexpr size_t kStringCapacity = 255;

// Item heads are 5 bytes in version 1, 6 in every other version.
inline size_t ItemHeadSize(int version) { return version == 1 ? 5 : 6; }

// The version written by a version header's two characters: their decimal
// value, 0 when they are not a number.
int VersionFromDigits(const std::string& digits);

// Looks at the first bytes of a file (up to 6): when they are a version
// header, returns its two characters; otherwise nullopt (version 1, the file
// is read from byte 0).
std::optional<std::string> DetectVersionHeader(std::span<const uint8_t> bytes);

struct MenuFileHeader {
  // The two characters after "VER"; nullopt for a file without the header.
  std::optional<std::string> version_digits = std::string("02");
  uint8_t lines_needed = 1;  // as stored: 1 means 25
  uint8_t background_character = ' ';
  uint8_t background_attribute = 0x07;
  StatusPosition path;
  StatusPosition date;
  StatusPosition clock;
  StatusPosition lock_keys;

  int Version() const {
    return version_digits ? VersionFromDigits(*version_digits) : 1;
  }
  bool operator==(const MenuFileHeader&) const = default;
};

struct MenuRecord {
  WindowRecord window;  // window.id is the menu number
  uint8_t available_attribute = 0x70;
  uint8_t unavailable_attribute = 0x78;
  uint8_t hot_attribute = 0x74;
  uint8_t unused = 0;
  uint8_t item_count = 0;  // as read; the encoder writes the items' count
  uint8_t bar = 0;         // 0: pull-down, otherwise a horizontal bar
  uint8_t highlight_attribute = 0x0F;

  bool operator==(const MenuRecord&) const = default;
};

void EncodeMenuRecord(const MenuRecord& record,
                      std::span<uint8_t, kMenuRecordSize> out);
MenuRecord DecodeMenuRecord(std::span<const uint8_t, kMenuRecordSize> in);

struct ItemHead {
  uint8_t column = 2;
  uint8_t row = 1;
  uint8_t level = 0;
  uint8_t hot_position = 1;
  uint8_t kind = 'P';
  uint8_t ceiling = 0;  // not stored in version 1 (read as 0)

  bool operator==(const ItemHead&) const = default;
};

struct MenuItem {
  ItemHead head;
  std::string working_directory;
  std::string argument;
  uint8_t run_flag = 0;
  std::string parameters;
  std::string title;
  std::array<uint8_t, kHotKeySize> hot_key = {' ', ' ', ' '};
  std::optional<WindowBlock> help;

  bool operator==(const MenuItem&) const = default;
};

struct Menu {
  MenuRecord record;
  std::vector<MenuItem> items;

  bool operator==(const Menu&) const = default;
};

// A whole menu file.
struct MenuFileImage {
  MenuFileHeader header;
  std::optional<WindowBlock> title_window;
  std::optional<WindowBlock> status_window;
  std::vector<Menu> menus;

  bool operator==(const MenuFileImage&) const = default;
};

// Piece by piece, for loaders that read a file front to back. Each reads at
// bytes[*pos], advances *pos past what it read, and gives false when the
// bytes end first (*pos then says nothing useful).
//
// The header from the start of the file: version header (when there is one),
// lines, background, the four positions. The window flags are not read.
bool DecodeMenuFileHeader(std::span<const uint8_t> bytes, size_t* pos,
                          MenuFileHeader* header);
// A window flag and, when it is not 0, the window block after it.
bool DecodeOptionalWindow(std::span<const uint8_t> bytes, size_t* pos,
                          std::optional<WindowBlock>* window);
// One item in the layout of the given version. *help_offset (when given)
// receives the offset of the help window block, or 0 when there is none.
bool DecodeMenuItem(std::span<const uint8_t> bytes, size_t* pos, int version,
                    MenuItem* item, size_t* help_offset = nullptr);

// The bytes of a whole menu file. False with *error when something cannot be
// stored: a menu with more than 255 items, a string over 255 bytes, version
// digits that are not two characters, or a window block the screen-file
// layout refuses.
bool EncodeMenuFile(const MenuFileImage& image, std::vector<uint8_t>* out,
                    std::string* error);
// Reads a whole menu file strictly: false with *error when it ends inside the
// header, a window block, a menu record or an item.
bool DecodeMenuFile(std::span<const uint8_t> bytes, MenuFileImage* image,
                    std::string* error);

}  // namespace zr::menus::format
