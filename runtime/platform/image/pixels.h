// A picture in memory: width x height pixels of 8-bit red, green, blue and
// alpha, row by row from the top left.
#pragma once

#include <cstdint>
#include <vector>

namespace zr::platform {

struct ImagePixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace zr::platform
