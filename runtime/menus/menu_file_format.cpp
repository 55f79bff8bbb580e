/*
 * Turns menu files into a MenuFileImage and back. Decoding moves one shared position through the
 * span: the Take helpers check each read against the end, the piecewise decoders build on them,
 * and DecodeMenuFile chains those until the bytes run out. Encoding appends the same pieces in the
 * same order to a vector that is handed over only when complete. The version from the header must
 * be known before the first item, because it decides whether item heads have five or six bytes.
 * Window records and blocks go through the screen-file helpers.
 */
#include "runtime/menus/menu_file_format.h"

#include <cstring>

namespace zr::menus::format {
namespace {

namespace sf = screen::format;

// Returns false so that a caller can set the message and leave in one statement; a null error
// drops the text.
bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// The bounds check beneath every field read here: at the end of the span it fails and leaves both
// *pos and *out as they were.
bool TakeByte(std::span<const uint8_t> bytes, size_t* pos, uint8_t* out) {
  if (*pos >= bytes.size()) return false;
  *out = bytes[(*pos)++];
  return true;
}

bool TakeString(std::span<const uint8_t> bytes, size_t* pos,
                std::string* out) {
  uint8_t length = 0;
  if (!TakeByte(bytes, pos, &length)) return false;
  // The subtraction cannot wrap, because the successful TakeByte leaves *pos at most bytes.size().
  // With a length of 5 and 3 bytes left the string is refused, though *pos already stands past the
  // length byte.
  if (bytes.size() - *pos < length) return false;
  out->assign(reinterpret_cast<const char*>(bytes.data() + *pos), length);
  *pos += length;
  return true;
}

bool TakePosition(std::span<const uint8_t> bytes, size_t* pos,
                  StatusPosition* out) {
  return TakeByte(bytes, pos, &out->column) && TakeByte(bytes, pos, &out->row) &&
         TakeByte(bytes, pos, &out->extra);
}

bool AppendString(const std::string& text, const char* what,
                  std::vector<uint8_t>* out, std::string* error) {
  // The length must fit its one-byte prefix: 255 bytes pass, 256 are refused before anything is
  // appended, so the cast below loses nothing.
  if (text.size() > kStringCapacity) {
    return Fail(error, std::string(what) + " is longer than 255 bytes");
  }
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  return true;
}

void AppendPosition(const StatusPosition& position, std::vector<uint8_t>* out) {
  out->push_back(position.column);
  out->push_back(position.row);
  out->push_back(position.extra);
}

bool AppendOptionalWindow(const std::optional<WindowBlock>& window,
                          std::vector<uint8_t>* out, std::string* error) {
  if (!window) {
    out->push_back(0);
    return true;
  }
  // Presence is written as 1, while the decoder accepts any value but 0; a flag read as 7 comes
  // back as 1.
  out->push_back(1);
  return sf::AppendWindowBlock(*window, out, error);
}

}  // namespace

// Works from left to right and gives up with 0 at the first character that is not a digit: "02"
// gives 0, then 0 * 10 + 2 = 2, and "x1" gives 0. Text from DetectVersionHeader has at most two
// characters, so its value stays within 99.
int VersionFromDigits(const std::string& digits) {
  if (digits.empty()) return 0;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::string> DetectVersionHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kVersionHeaderSize) return std::nullopt;
  // The six bytes are read as a length-prefixed text of at most 5
  // characters; its characters 1 to 3 must be "VER".
  const size_t length = std::min<size_t>(bytes[0], kVersionHeaderSize - 1);
  const std::string text(reinterpret_cast<const char*>(bytes.data() + 1),
                         length);
  if (text.size() < 3 || text.compare(0, 3, "VER") != 0) return std::nullopt;
  // The digits may be fewer than two: a length byte of 3 leaves an empty text (version 0) and 4
  // leaves one character. Both still count as a header.
  return text.substr(3);
}

void EncodeMenuRecord(const MenuRecord& record,
                      std::span<uint8_t, kMenuRecordSize> out) {
  sf::EncodeWindowRecord(
      record.window, std::span<uint8_t, sf::kWindowRecordSize>(
                         out.data(), sf::kWindowRecordSize));
  // The window record fills bytes 0 to 59, so the menu's own seven fields start at 60. The indices
  // must match those in DecodeMenuRecord.
  out[60] = record.available_attribute;
  out[61] = record.unavailable_attribute;
  out[62] = record.hot_attribute;
  out[63] = record.unused;
  out[64] = record.item_count;
  out[65] = record.bar;
  out[66] = record.highlight_attribute;
}

// The fixed-size span leaves the length check to the caller; DecodeMenuFile makes sure 67 bytes
// remain before building it.
MenuRecord DecodeMenuRecord(std::span<const uint8_t, kMenuRecordSize> in) {
  MenuRecord record;
  record.window = sf::DecodeWindowRecord(
      std::span<const uint8_t, sf::kWindowRecordSize>(in.data(),
                                                      sf::kWindowRecordSize));
  record.available_attribute = in[60];
  record.unavailable_attribute = in[61];
  record.hot_attribute = in[62];
  record.unused = in[63];
  record.item_count = in[64];
  record.bar = in[65];
  record.highlight_attribute = in[66];
  return record;
}

bool DecodeMenuFileHeader(std::span<const uint8_t> bytes, size_t* pos,
                          MenuFileHeader* header) {
  MenuFileHeader result;
  // subspan requires an offset within the span, so a position past the end is clamped. The empty
  // rest shows no version header, and the first TakeByte then fails.
  result.version_digits = DetectVersionHeader(bytes.subspan(
      std::min(*pos, bytes.size())));
  // The header takes six bytes whatever its length byte says, so the position moves by the full
  // size even when the digits were cut short.
  if (result.version_digits) *pos += kVersionHeaderSize;
  // The || chain reads the fields in file order and stops at the first one missing. *header is
  // assigned only after all of them were read.
  if (!TakeByte(bytes, pos, &result.lines_needed) ||
      !TakeByte(bytes, pos, &result.background_character) ||
      !TakeByte(bytes, pos, &result.background_attribute) ||
      !TakePosition(bytes, pos, &result.path) ||
      !TakePosition(bytes, pos, &result.date) ||
      !TakePosition(bytes, pos, &result.clock) ||
      !TakePosition(bytes, pos, &result.lock_keys)) {
    return false;
  }
  *header = std::move(result);
  return true;
}

bool DecodeOptionalWindow(std::span<const uint8_t> bytes, size_t* pos,
                          std::optional<WindowBlock>* window) {
  uint8_t flag = 0;
  if (!TakeByte(bytes, pos, &flag)) return false;
  if (flag == 0) {
    // Clears a window the caller's object may still hold from earlier use.
    window->reset();
    return true;
  }
  WindowBlock block;
  if (!sf::DecodeWindowBlock(bytes, pos, &block)) return false;
  *window = std::move(block);
  return true;
}

bool DecodeMenuItem(std::span<const uint8_t> bytes, size_t* pos, int version,
                    MenuItem* item, size_t* help_offset) {
  MenuItem result;
  ItemHead& head = result.head;
  if (!TakeByte(bytes, pos, &head.column) || !TakeByte(bytes, pos, &head.row) ||
      !TakeByte(bytes, pos, &head.level) ||
      !TakeByte(bytes, pos, &head.hot_position) ||
      !TakeByte(bytes, pos, &head.kind)) {
    return false;
  }
  head.ceiling = 0;
  // For version 1 the size test fails first, so no byte is consumed and the ceiling stays 0.
  // Version 0, from unreadable digits, takes the six-byte path.
  if (ItemHeadSize(version) == 6 && !TakeByte(bytes, pos, &head.ceiling)) {
    return false;
  }
  uint8_t help_flag = 0;
  if (!TakeString(bytes, pos, &result.working_directory) ||
      !TakeString(bytes, pos, &result.argument) ||
      !TakeByte(bytes, pos, &result.run_flag) ||
      !TakeString(bytes, pos, &result.parameters) ||
      !TakeString(bytes, pos, &result.title)) {
    return false;
  }
  // The hot-key text has a fixed size and no length byte, unlike the strings before it.
  for (uint8_t& c : result.hot_key) {
    if (!TakeByte(bytes, pos, &c)) return false;
  }
  if (!TakeByte(bytes, pos, &help_flag)) return false;
  size_t help_at = 0;
  if (help_flag != 0) {
    // Taken before DecodeWindowBlock moves *pos. A real block always follows its flag byte, so its
    // offset is at least 1 and 0 is free to mean no help.
    help_at = *pos;
    WindowBlock block;
    if (!sf::DecodeWindowBlock(bytes, pos, &block)) return false;
    result.help = std::move(block);
  }
  if (help_offset != nullptr) *help_offset = help_at;
  *item = std::move(result);
  return true;
}

bool EncodeMenuFile(const MenuFileImage& image, std::vector<uint8_t>* out,
                    std::string* error) {
  const MenuFileHeader& header = image.header;
  // Everything is collected here first, so *out keeps its old content when any check fails.
  std::vector<uint8_t> bytes;
  if (header.version_digits) {
    // The length byte written below is a fixed 5, "VER" plus two characters. The characters need
    // not be digits: "x1" is stored and reads back as version 0.
    if (header.version_digits->size() != 2) {
      return Fail(error, "the version is written with exactly two characters");
    }
    bytes.push_back(5);
    bytes.insert(bytes.end(), {'V', 'E', 'R'});
    bytes.insert(bytes.end(), header.version_digits->begin(),
                 header.version_digits->end());
  }
  bytes.push_back(header.lines_needed);
  bytes.push_back(header.background_character);
  bytes.push_back(header.background_attribute);
  AppendPosition(header.path, &bytes);
  AppendPosition(header.date, &bytes);
  AppendPosition(header.clock, &bytes);
  AppendPosition(header.lock_keys, &bytes);
  if (!AppendOptionalWindow(image.title_window, &bytes, error) ||
      !AppendOptionalWindow(image.status_window, &bytes, error)) {
    return false;
  }
  // Follows the version number, not the presence of a header: "01" writes a version header and
  // still uses five-byte heads.
  const bool long_heads = ItemHeadSize(header.Version()) == 6;
  for (const Menu& menu : image.menus) {
    const std::string where = "menu " + std::to_string(menu.record.window.id);
    if (menu.items.size() > 255) {
      return Fail(error, where + " has more than 255 items");
    }
    // The count is set on a copy from the items really present, so a stale record.item_count in
    // the image cannot put the decoder out of step.
    MenuRecord record = menu.record;
    record.item_count = static_cast<uint8_t>(menu.items.size());
    uint8_t raw[kMenuRecordSize];
    EncodeMenuRecord(record, std::span<uint8_t, kMenuRecordSize>(raw));
    bytes.insert(bytes.end(), raw, raw + kMenuRecordSize);
    for (const MenuItem& item : menu.items) {
      const ItemHead& head = item.head;
      bytes.insert(bytes.end(), {head.column, head.row, head.level,
                                 head.hot_position, head.kind});
      // In version 1 a ceiling other than 0 is dropped without an error and reads back as 0.
      if (long_heads) bytes.push_back(head.ceiling);
      if (!AppendString(item.working_directory, "a working directory", &bytes,
                        error) ||
          !AppendString(item.argument, "an argument", &bytes, error)) {
        return false;
      }
      bytes.push_back(item.run_flag);
      if (!AppendString(item.parameters, "a parameter text", &bytes, error) ||
          !AppendString(item.title, "an item title", &bytes, error)) {
        return false;
      }
      bytes.insert(bytes.end(), item.hot_key.begin(), item.hot_key.end());
      if (!AppendOptionalWindow(item.help, &bytes, error)) return false;
    }
  }
  *out = std::move(bytes);
  return true;
}

bool DecodeMenuFile(std::span<const uint8_t> bytes, MenuFileImage* image,
                    std::string* error) {
  MenuFileImage result;
  size_t pos = 0;
  if (!DecodeMenuFileHeader(bytes, &pos, &result.header)) {
    return Fail(error, "the file ends inside its header");
  }
  if (!DecodeOptionalWindow(bytes, &pos, &result.title_window)) {
    return Fail(error, "the file ends inside the title window");
  }
  if (!DecodeOptionalWindow(bytes, &pos, &result.status_window)) {
    return Fail(error, "the file ends inside the status window");
  }
  const int version = result.header.Version();
  // No menu count is stored, so the end of the bytes ends the list. A file that stops right after
  // the window flags and blocks is valid and has no menus.
  while (pos < bytes.size()) {
    if (bytes.size() - pos < kMenuRecordSize) {
      return Fail(error, "the file ends inside a menu record at offset " +
                             std::to_string(pos));
    }
    Menu menu;
    menu.record = DecodeMenuRecord(std::span<const uint8_t, kMenuRecordSize>(
        bytes.data() + pos, kMenuRecordSize));
    pos += kMenuRecordSize;
    // The stored count alone tells where the next menu record begins; with 0 it follows at once. A
    // count too large for the file stops at the first item that cannot be read.
    for (int i = 0; i < menu.record.item_count; ++i) {
      MenuItem item;
      if (!DecodeMenuItem(bytes, &pos, version, &item)) {
        return Fail(error, "the file ends inside item " +
                               std::to_string(i + 1) + " of menu " +
                               std::to_string(menu.record.window.id));
      }
      menu.items.push_back(std::move(item));
    }
    result.menus.push_back(std::move(menu));
  }
  *image = std::move(result);
  return true;
}

}  // namespace zr::menus::format
