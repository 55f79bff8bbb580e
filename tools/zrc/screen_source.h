// The source form of screen files and help files (.ZRW, .ZRH, .DSW, .DSH).
//
//   screen-file
//   lines 25                      screen lines needed (25, 43, 50; 1 = 25)
//   background "░" blue on black  character and attribute outside windows
//   main-window                   optional: the program's main window
//     ... window properties and texts ...
//   end
//   status date 3 1 0             status positions (column row extra) of
//   status time 72 1 2            date, time, lock status and path; only
//   status lock 60 25 0           with a main window
//   status path 2 25 0
//   window 1                      windows by id, 1..255
//     ...
//   end
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/screen/screen_file_format.h"
#include "tools/zrc/source_text.h"

namespace zr::zrc {

bool CompileScreenSource(const std::vector<SourceLine>& lines,
                         screen::format::ScreenFileImage* image,
                         CompileError* error);
std::string DecompileScreenFile(const screen::format::ScreenFileImage& image);

}  // namespace zr::zrc
