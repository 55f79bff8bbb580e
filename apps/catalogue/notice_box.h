// The texts and the box every program of the catalogue shows while it opens
// or closes the catalogue's files, and the texts of the box when they cannot
// all be opened.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/screen/window.h"

namespace zr::catalogue {

inline constexpr std::string_view kInitializingText = "*** Initializing, Please Wait ... ***";
inline constexpr std::string_view kClosingText = "*** Closing Files - Please Wait ***";
inline constexpr uint8_t kNoticeBoxAttribute = 0x1F;
inline constexpr std::string_view kCannotOpenTitle =
    "* ERROR - Cannot Open or Create All Files Needed By The System *";
inline constexpr std::string_view kCannotOpenText =
    "* Check if Any Files Are Missing and That The Disk Is not Full *";

// Shows text (written as it is, never read as coded text) in a one-line box
// with a single frame, white on blue, its inside width cells from (column,
// row), with the given shadow colour (0: none). The box is open and on top;
// the handle is empty when it cannot be made.
screen::WindowHandle ShowNoticeBox(screen::Screen& screen, int column, int row, int width,
                                   std::string_view text, uint8_t shadow);

}  // namespace zr::catalogue
