// The files the menu program writes for its own next run: the chain file
// and the MenuReturn entries it carries.
//
// Chain file "<work directory>SAVCHAIN.<station>" (the work directory of
// runtime/platform/settings_dir.h), written whole each time (mode 0600),
// read back and deleted at the next start:
//
//   offset  bytes  field
//        0     80  data path: length byte and up to 79 characters
//       80     80  return directory, the same way (empty when none)
//      160      9  operator name: length byte and up to 8 characters
//      169      1  security level
//      170      1  1 when MenuReturn entries follow, else 0
//      171  246 n  the MenuReturn entries, most recent first, to the end
//
// MenuReturn entry, 246 bytes:
//
//   offset  bytes  field
//        0     80  the earlier menu file: length byte and up to 79 characters
//       80      1  the earlier current menu number
//       81     81  title of the item that opened the new file (up to 80)
//      162     80  directory to change back to (up to 79; empty: none)
//      242      4  link to the next entry: written as 0, ignored when read
//
// Bytes past a text's length are written as zeros. A text longer than its
// field is never cut: encoding refuses it and names the field, so that the
// program can say so instead of going on with a cut path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zr::qx {

inline constexpr size_t kChainHeadSize = 171;
inline constexpr size_t kMenuReturnSize = 246;
inline constexpr size_t kChainPathCapacity = 79;
inline constexpr size_t kChainOperatorCapacity = 8;
inline constexpr size_t kReturnTitleCapacity = 80;
inline constexpr std::string_view kChainFilePrefix = "SAVCHAIN.";

struct MenuReturn {
  std::string menu_file;
  uint8_t menu_number = 0;
  std::string title;
  std::string directory;

  bool operator==(const MenuReturn&) const = default;
};

struct ChainState {
  std::string data_path;
  std::string return_directory;
  std::string operator_name;
  uint8_t security_level = 0;
  std::vector<MenuReturn> returns;  // most recent first

  bool operator==(const ChainState&) const = default;
};

// The bytes of the chain file; nullopt with *error naming the text that
// does not fit its field.
std::optional<std::vector<uint8_t>> EncodeChainState(const ChainState& state, std::string* error);

// Reads the bytes back. nullopt when the file is shorter than its head; a
// length byte above its field's capacity is taken as the capacity; a piece
// of an entry at the end (fewer than 246 bytes) is ignored.
std::optional<ChainState> DecodeChainState(std::span<const uint8_t> bytes);

// The first three characters of QXSTN (empty when unset).
std::string StationCode(std::string_view qxstn);

// The chain file's path: the work-file directory followed directly by
// "SAVCHAIN." and the station code.
std::string ChainFilePath(std::string_view work_directory, std::string_view station);

}  // namespace zr::qx
