// The source form of a window (a window record with its fixed texts), shared
// by screen files, help files and menu files.
//
//   window 3                      (or main-window, title-window, ...)
//     at 10 5                     column and row of the inside's top-left
//     size 40 6                   inside width and height
//     fill white on blue          fill attribute
//     border yellow on blue       frame attribute
//     shadow dark-grey on black   shadow attribute, or "none"
//     frame single                single, double, none or "8 characters"
//     title " Notes " top-centre  title and its position
//     text                        rows drawn as they appear, from row 1
//       paint a black on cyan     a letter for another attribute
//       |  Type of Item
//       ~  aaaaaaaaaaaa           the letters under a row paint its cells
//     end
//     put 2 6 yellow on blue "Text"   one text item exactly as stored
//   end
//
// A row becomes one text item per run of cells with the same letter; runs in
// the block's own attribute (the fill attribute unless "text ATTRIBUTE" says
// otherwise) lose their leading and trailing blanks. Without "size" the
// window is just big enough for its texts; without "at" it is centred on an
// 80 x 25 screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/screen/screen_file_format.h"
#include "tools/zrc/source_text.h"

namespace zr::zrc {

using WindowBlock = screen::format::WindowBlock;
using TextItem = screen::format::TextItem;

inline constexpr std::array<uint8_t, 8> kSingleFrame = {
    0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3, 0xDA};
inline constexpr std::array<uint8_t, 8> kDoubleFrame = {
    0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3, 0xD5};
inline constexpr std::array<uint8_t, 8> kNoFrame = {0,   ' ', ' ', ' ',
                                                    ' ', ' ', ' ', ' '};

// What a window gets for the properties its source leaves out.
struct WindowDefaults {
  uint8_t fill = 0x1F;
  uint8_t border = 0x1E;
  uint8_t shadow = 0;
  std::array<uint8_t, 8> frame = kSingleFrame;
  uint8_t title_position = 1;
};

inline constexpr WindowDefaults kHelpWindowDefaults = {0x2F, 0x2E, 0x08,
                                                       kSingleFrame, 1};

// Handles a line of a window body that is not a window property (menus add
// their own). Returns 1 when it took the line (advancing *i past everything
// it read), 0 when the line is not its own, -1 on an error in *error.
using ExtraLineHandler = std::function<int(
    const std::vector<SourceLine>& lines, size_t* i, CompileError* error)>;

// Which of size and position a window body gave.
struct WindowPlacement {
  bool has_size = false;
  bool has_position = false;
};

// Reads a window body from lines[*i] up to and including its "end"; *i then
// follows the end. `opening_line` is the line number of the directive that
// opened the block (for the error of a missing end). Without `placement` a
// missing size or position is completed from the texts (CompleteWindow);
// with it the caller completes them and learns what was given.
bool ParseWindowBody(const std::vector<SourceLine>& lines, size_t* i,
                     int opening_line, const WindowDefaults& defaults,
                     WindowBlock* block, CompileError* error,
                     const ExtraLineHandler& extra = nullptr,
                     WindowPlacement* placement = nullptr);

// Reads rows (and their masks and paint lines) from lines[*i] up to and
// including "end"; appends their text items, rows counted from first_row.
bool ParseTextRows(const std::vector<SourceLine>& lines, size_t* i,
                   int opening_line, uint8_t attribute, int first_column,
                   int first_row, std::vector<TextItem>* items,
                   CompileError* error);

// Sizes and places a window from its texts when its source gave no size or
// position (the flags say which were given).
void CompleteWindow(bool has_size, bool has_position, WindowBlock* block);

// Writes the properties of a window record, one per line; id, size and
// position only when asked for.
void WriteWindowProperties(const screen::format::WindowRecord& record,
                           const std::string& indent, bool with_id,
                           bool with_size, bool with_position,
                           std::string* out);
// Writes a window body (properties, texts, no "end") with the given indent.
// Texts are written as drawn rows when that reads back as the same items,
// otherwise as put lines.
void WriteWindowBody(const WindowBlock& block, const std::string& indent,
                     std::string* out);
// Writes only the texts of a window as rows in a text block, when they read
// back as the same items with the given block attribute. False otherwise.
bool WriteTextRows(const std::vector<TextItem>& items, uint8_t attribute,
                   const std::string& indent, std::string* out);

// The names of frames and title positions in sources.
std::string FrameName(const std::array<uint8_t, 8>& frame);
bool ParseTitlePosition(const std::string& name, uint8_t* position);
std::string TitlePositionName(uint8_t position);

}  // namespace zr::zrc
