// The source form of menu files (CUSMENU.DMU, .MEN): an outline of menus
// and their items.
//
//   menu-file
//   version 02                    "VER02" header; "version none": no header
//   lines 25
//   background " " white on black
//   position path 2 1 0           path, date, clock and lock-key positions
//   position date 2 1 0           (column row extra; column 0: not shown)
//   title-window ... end          optional window blocks (default windows
//   status-window ... end         are made by the loader when absent)
//
//   menu 1 bar                    number (1..255), bar or pull-down
//     at 1 1                      window properties as for any window;
//     fill black on cyan          without "size" the menu is sized to its
//     frame none                  items
//     item-colour black on cyan   available items
//     unavailable-colour dark-grey on cyan
//     hot-colour red on cyan      hot letters
//     highlight-colour white on blue
//     item "&Browse" M 2          title with its hot letter after &, kind
//       level 0                   letter, argument; then, each optional:
//       ceiling 0                 at COLUMN ROW, level, ceiling, hot N,
//       hot-key "B"               hot-key (up to 3 characters), run Y,
//       help                      directory, parameters, and a help text
//         |Moves through the      that becomes the item's help window
//         |catalogue.             (help-window ... end gives one in full)
//       end
//     end
//   end
//
// Without "at" the items are laid out as the menu engine expects: in a bar
// two columns apart from column 2 on row 1, in a pull-down one per row at
// column 2.
#pragma once

#include <string>
#include <vector>

#include "runtime/menus/menu_file_format.h"
#include "tools/zrc/source_text.h"

namespace zr::zrc {

bool CompileMenuSource(const std::vector<SourceLine>& lines,
                       menus::format::MenuFileImage* image,
                       CompileError* error);
std::string DecompileMenuFile(const menus::format::MenuFileImage& image);

}  // namespace zr::zrc
