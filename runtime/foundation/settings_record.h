// Settings records: the few settings a program keeps from one run to the
// next.
//
// A settings record is a block of bytes that begins with its marker, a
// length-prefixed text of 8 characters (the length byte 8, the byte 0x94,
// then 7 letters), followed by the settings; integers are little-endian.
// The whole record is written back as one piece.
//
//   Data-entry program settings, 12 bytes:
//     0  9  marker: 08 94 "ZRPSKL_"
//     9  1  menu layout count, 0 to 3                      (built in: 2)
//    10  2  screen-save delay in seconds, unsigned; 0 off   (built in: 150)
//
//   Menu program settings, 11 bytes:
//     0  9  marker: 08 94 "QX.EXE_"
//     9  2  screen-save delay in seconds, unsigned; 0 off   (built in: 150)
//
//   Menu program master values, 18 bytes:
//     0  9  marker: 08 94 "ZRPSWD_"
//     9  9  master password as the menu program keeps it: a length byte and
//           8 characters, scrambled (built in: empty, no password)
//
// The records live in the program's settings file (<PROGRAM NAME>.SET, see
// platform/settings_dir.h), which holds them exactly as laid out. A record
// is found by its marker, searched from the end of the file backwards in
// windows of 256 bytes that overlap by L + 2 bytes (L the marker length), so
// the last copy of a marker in the file is the one used. Within a window the
// marker is matched byte by byte; a mismatching byte sets the match back to
// nothing and is not compared with the marker's first character again.
//
// A settings file that is missing, unreadable or damaged gives the values
// built into the program; one that cannot be written leaves the settings as
// they were. Neither is reported: a program never stops, and never touches
// its data files, over its settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/env.h"

namespace zr::foundation {

inline constexpr size_t kSettingsMarkerSize = 9;  // length byte and 8 characters
inline constexpr size_t kKeepsakeSettingsSize = 12;
inline constexpr size_t kMenuSettingsSize = 11;
inline constexpr size_t kMasterValuesSize = 18;
// The scan window of the search.
inline constexpr int64_t kSettingsWindow = 256;

inline constexpr std::string_view kKeepsakeSettingsMarker = "\x08\x94ZRPSKL_";
inline constexpr std::string_view kMenuSettingsMarker = "\x08\x94QX.EXE_";
inline constexpr std::string_view kMasterValuesMarker = "\x08\x94ZRPSWD_";

// The settings file name of a program name ("KEEPSAKE" gives "KEEPSAKE.SET").
std::string SettingsFileName(std::string_view program_name);
// The full path of a program's settings file (see platform/settings_dir.h).
std::string SettingsFilePath(const platform::Environment& environment,
                             std::string_view program_name);

struct KeepsakeSettings {
  uint8_t menu_layout_count = 2;
  uint16_t screen_save_delay = 150;
};
struct MenuSettings {
  uint16_t screen_save_delay = 150;
};
struct MasterValues {
  // Length byte then 8 characters, as the menu program scrambled them.
  std::array<uint8_t, 9> password{};
};

std::vector<uint8_t> EncodeKeepsakeSettings(const KeepsakeSettings& settings);
std::vector<uint8_t> EncodeMenuSettings(const MenuSettings& settings);
std::vector<uint8_t> EncodeMasterValues(const MasterValues& values);
// False (and *out unchanged) when the bytes are too few, the marker is not
// the record's, or a value is out of its range (menu layout count above 3,
// password length above 8).
bool DecodeKeepsakeSettings(std::span<const uint8_t> bytes, KeepsakeSettings* out);
bool DecodeMenuSettings(std::span<const uint8_t> bytes, MenuSettings* out);
bool DecodeMasterValues(std::span<const uint8_t> bytes, MasterValues* out);

// The offset of the length byte of the last copy of the marker in the file
// data, by the windowed search; nullopt when none is found, or when the
// marker text (`marker` without its length byte) is shorter than 2 or
// longer than 253 characters (the windows must overlap by L + 2 bytes).
// `read` reads up to n bytes at an offset and gives the count read (0 at
// the end or on failure).
using ReadAtFn = std::function<size_t(int64_t offset, uint8_t* buffer, size_t n)>;
std::optional<int64_t> FindSettingsMarker(int64_t file_size, std::string_view marker,
                                          const ReadAtFn& read);

// Save settings record: writes record (its marker is its first bytes,
// record[0] the marker length) over its copy in the file at path. Does
// nothing when the marker is shorter than 2 characters or not found. False
// when nothing was written.
bool SaveSettingsRecord(const std::string& path, std::span<const uint8_t> record);

// Reads the file's copy of the record whose marker begins `record` into
// record (same size). False, and record unchanged, when the file or the
// marker is missing or the copy is cut short.
bool LoadSettingsRecord(const std::string& path, std::span<uint8_t> record);

// A program's settings file with the records built into the program. The
// file is mode 0600 once it has been written, however it was made.
class SettingsFile {
 public:
  SettingsFile(std::string path, std::vector<std::vector<uint8_t>> built_in)
      : path_(std::move(path)), built_in_(std::move(built_in)) {}

  const std::string& path() const { return path_; }

  // The file's copy of the record with record's marker, read into record;
  // false (record unchanged: the built-in values) when there is none.
  bool Load(std::span<uint8_t> record) const { return LoadSettingsRecord(path_, record); }

  // Writes record over its copy. A missing file is first created (with its
  // directory) holding the built-in records. False, with nothing lost or
  // half-written, when the file cannot be created, opened or written.
  bool Save(std::span<const uint8_t> record);

 private:
  std::string path_;
  std::vector<std::vector<uint8_t>> built_in_;
};

// The settings files of the two programs that keep settings.
SettingsFile KeepsakeSettingsFile(std::string path);
SettingsFile MenuSettingsFile(std::string path);

}  // namespace zr::foundation
