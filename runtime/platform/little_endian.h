// Little-endian 16- and 32-bit numbers inside byte buffers.
//
// Every stored layout of the suite (data and index files, resource files,
// settings records, the shared logon block, the catalogue's records and the
// password file) keeps its integers low byte first, and reads and writes them
// through these helpers only, so that no layout depends on the machine's byte
// order or on how a compiler lays out a struct. The caller has checked that
// the bytes lie inside the buffer.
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

inline constexpr uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline constexpr void StoreLe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

// The same four bytes as a signed number (two's complement).
inline constexpr int32_t LoadLeI32(const uint8_t* p) { return static_cast<int32_t>(LoadLe32(p)); }

inline constexpr void StoreLeI32(uint8_t* p, int32_t value) {
  StoreLe32(p, static_cast<uint32_t>(value));
}

}  // namespace zr::platform
