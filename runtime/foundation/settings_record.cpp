/*
 * Turns settings into small byte records and keeps them in a settings file that may hold several.
 * A record starts with a marker, a length byte followed by that many characters, and its values
 * come after it. Saving and loading both take the marker from the caller's record, search the file
 * for it, and write or read the record at the position found. SettingsFile::Save first creates a
 * file of default records when there is none, since a record can be saved only where its marker
 * already stands.
 */
#include "runtime/foundation/settings_record.h"

#include <algorithm>

#include "runtime/platform/file.h"
#include "runtime/platform/little_endian.h"
#include "runtime/platform/path.h"
#include "runtime/platform/settings_dir.h"

namespace zr::foundation {
namespace {

// The search moves back by window - length - 2 bytes at a time. A text of at most window - 3
// characters keeps that step at 1 or more; a longer one could leave the search standing still.
constexpr size_t kMaxMarkerText = static_cast<size_t>(kSettingsWindow) - 3;

void PutMarker(std::string_view marker, std::vector<uint8_t>* out) {
  out->insert(out->end(), marker.begin(), marker.end());
}

void PutU16(uint16_t v, std::vector<uint8_t>* out) {
  uint8_t bytes[2];
  platform::StoreLe16(bytes, v);
  out->insert(out->end(), bytes, bytes + 2);
}

bool HasMarker(std::span<const uint8_t> bytes, std::string_view marker, size_t size) {
  return bytes.size() >= size &&
         std::equal(marker.begin(), marker.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// The length byte is cut to what the record holds: in a 12-byte record, 8 gives a view of 9 bytes
// and 200 a view of 12. The view points into the record and must not outlive it.
std::string_view MarkerOf(std::span<const uint8_t> record) {
  if (record.empty()) return {};
  const size_t length = std::min<size_t>(record[0], record.size() - 1);
  return {reinterpret_cast<const char*>(record.data()), length + 1};
}

ReadAtFn FileReader(const platform::File& file) {
  // Holds the file by reference, so the file must outlive the reader. With 1000 bytes in the file,
  // a read of 512 at offset 900 is cut to 100. A failed read counts as 0 bytes.
  return [&file](int64_t offset, uint8_t* buffer, size_t n) -> size_t {
    // Reads the whole window, or the part up to the end of the file.
    int64_t size = 0;
    if (file.Size(&size) != 0 || offset >= size) return 0;
    const size_t available = static_cast<size_t>(std::min<int64_t>(size - offset, n));
    return file.ReadAt(offset, buffer, available) == 0 ? available : 0;
  };
}

}  // namespace

std::string SettingsFileName(std::string_view program_name) {
  return std::string(program_name) + ".SET";
}

std::string SettingsFilePath(const platform::Environment& environment,
                             std::string_view program_name) {
  return platform::JoinPath(platform::SettingsDirectory(environment),
                            SettingsFileName(program_name));
}

std::vector<uint8_t> EncodeKeepsakeSettings(const KeepsakeSettings& settings) {
  std::vector<uint8_t> out;
  PutMarker(kKeepsakeSettingsMarker, &out);
  out.push_back(settings.menu_layout_count);
  PutU16(settings.screen_save_delay, &out);
  return out;
}

std::vector<uint8_t> EncodeMenuSettings(const MenuSettings& settings) {
  std::vector<uint8_t> out;
  PutMarker(kMenuSettingsMarker, &out);
  PutU16(settings.screen_save_delay, &out);
  return out;
}

std::vector<uint8_t> EncodeMasterValues(const MasterValues& values) {
  std::vector<uint8_t> out;
  PutMarker(kMasterValuesMarker, &out);
  out.insert(out.end(), values.password.begin(), values.password.end());
  return out;
}

bool DecodeKeepsakeSettings(std::span<const uint8_t> bytes, KeepsakeSettings* out) {
  if (!HasMarker(bytes, kKeepsakeSettingsMarker, kKeepsakeSettingsSize)) return false;
  // Checked before the first assignment, so a rejected record leaves *out untouched.
  if (bytes[9] > 3) return false;
  out->menu_layout_count = bytes[9];
  out->screen_save_delay = platform::LoadLe16(bytes.data() + 10);
  return true;
}

bool DecodeMenuSettings(std::span<const uint8_t> bytes, MenuSettings* out) {
  if (!HasMarker(bytes, kMenuSettingsMarker, kMenuSettingsSize)) return false;
  out->screen_save_delay = platform::LoadLe16(bytes.data() + 9);
  return true;
}

bool DecodeMasterValues(std::span<const uint8_t> bytes, MasterValues* out) {
  if (!HasMarker(bytes, kMasterValuesMarker, kMasterValuesSize)) return false;
  if (bytes[9] > 8) return false;
  std::copy(bytes.begin() + 9, bytes.begin() + 18, out->password.begin());
  return true;
}

std::optional<int64_t> FindSettingsMarker(int64_t file_size, std::string_view marker,
                                          const ReadAtFn& read) {
  if (marker.size() < 3 || marker.size() - 1 > kMaxMarkerText) return std::nullopt;
  const std::string_view text = marker.substr(1);
  const int64_t length = static_cast<int64_t>(text.size());
  std::vector<uint8_t> window(static_cast<size_t>(kSettingsWindow));
  int64_t start = std::max<int64_t>(file_size - kSettingsWindow, 0);
  for (;;) {
    const size_t got = read(start, window.data(), window.size());
    size_t m = 0;
    for (size_t j = 0; j < got && m < text.size(); ++j) {
      if (window[j] == static_cast<uint8_t>(text[m])) {
        ++m;
        if (m == text.size()) {
          // j + 1 bytes scanned: the last marker character is at start + j.
          const int64_t length_byte = start + static_cast<int64_t>(j) + 1 - length - 1;
          // A text at offset 0 gives -1, as no byte before it could hold the length.
          if (length_byte >= 0) return length_byte;
        }
      } else {
        m = 0;
      }
    }
    if (start == 0) return std::nullopt;
    // Neighbouring windows overlap by length + 2 bytes, so a text cut by the edge of one window
    // lies whole, with its length byte, in the next. If the window were 512 bytes and the text 8
    // characters, start would go from 1000 to 498.
    start = std::max<int64_t>(start - kSettingsWindow + length + 2, 0);
  }
}

bool SaveSettingsRecord(const std::string& path, std::span<const uint8_t> record) {
  const std::string_view marker = MarkerOf(record);
  if (marker.size() < 3) return false;
  platform::File file;
  if (file.Open(path) != 0) return false;
  int64_t size = 0;
  if (file.Size(&size) != 0) return false;
  const std::optional<int64_t> at = FindSettingsMarker(size, marker, FileReader(file));
  if (!at) return false;
  if (file.WriteAt(*at, record.data(), record.size()) != 0) return false;
  return file.Close() == 0;
}

// On entry the record must already hold its marker, which is what the file is searched for. The
// bytes read go to a copy first, so a failure leaves the caller's record as it was.
bool LoadSettingsRecord(const std::string& path, std::span<uint8_t> record) {
  const std::string_view marker = MarkerOf(record);
  if (marker.size() < 3) return false;
  platform::File file;
  if (file.OpenReadOnly(path) != 0) return false;
  int64_t size = 0;
  if (file.Size(&size) != 0) return false;
  const std::optional<int64_t> at = FindSettingsMarker(size, marker, FileReader(file));
  if (!at) return false;
  std::vector<uint8_t> copy(record.size());
  if (file.ReadAt(*at, copy.data(), copy.size()) != 0) return false;
  // The search compares the text alone, so the length byte is checked here.
  if (copy[0] != record[0]) return false;
  std::copy(copy.begin(), copy.end(), record.begin());
  return true;
}

bool SettingsFile::Save(std::span<const uint8_t> record) {
  if (!platform::PathExists(path_)) {
    const std::string dir = platform::DirectoryPart(path_);
    if (!dir.empty() && !platform::EnsureDirectory(dir)) return false;
    // Written whole under another name first (mode 0600: the file may hold
    // a scrambled password), so that a failure never leaves a half-written
    // settings file behind.
    std::string built_in;
    for (const std::vector<uint8_t>& r : built_in_) built_in.append(r.begin(), r.end());
    if (platform::WritePrivateFile(path_, built_in) != 0) return false;
  }
  if (!SaveSettingsRecord(path_, record)) return false;
  // A settings file made some other way is made private once it is written.
  platform::MakePrivate(path_);
  return true;
}

SettingsFile KeepsakeSettingsFile(std::string path) {
  return SettingsFile(std::move(path), {EncodeKeepsakeSettings({})});
}

// Two records make up a new file, so saving one of them leaves the other there with its default
// values.
SettingsFile MenuSettingsFile(std::string path) {
  return SettingsFile(std::move(path), {EncodeMenuSettings({}), EncodeMasterValues({})});
}

}  // namespace zr::foundation
