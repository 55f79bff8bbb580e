// Little-endian 16-bit numbers inside byte buffers.
//
// The resource and settings layouts store their 16-bit fields low byte
// first; they read and write them through these helpers, so that no layout
// depends on the machine's byte order or on how a compiler lays out a
// struct. The caller has checked that both bytes lie inside the buffer.
#pragma once

#include <cstdint>

namespace zr::platform {

inline constexpr uint16_t LoadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline constexpr void StoreLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace zr::platform
