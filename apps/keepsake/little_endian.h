// Little-endian reading and writing of 32-bit numbers inside byte buffers.
//
// Every integer of the catalogue's record layouts goes through these two
// helpers, so that no layout depends on the machine's byte order or on how a
// compiler lays out a struct.
#pragma once

#include <cstdint>
#include <span>

namespace zr::keepsake {

inline int32_t ReadLe32(std::span<const uint8_t, 4> at) {
  const uint32_t v = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                     (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
  return static_cast<int32_t>(v);
}

inline void WriteLe32(std::span<uint8_t, 4> at, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace zr::keepsake
