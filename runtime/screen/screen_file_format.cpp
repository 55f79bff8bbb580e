/*
 * Turns window records, window blocks and whole screen files into bytes and back, entirely in
 * memory. The block functions build on the record functions, and the file functions on both of
 * these plus the status positions, so each layout is handled in one place. Decoding hands one
 * position from helper to helper, each moving it past what it has read, so the calls must follow
 * the order of the file. The two file functions build their result in a local and hand it over
 * only on success, so a failure leaves the caller's output as it was.
 */
#include "runtime/screen/screen_file_format.h"

#include <algorithm>

#include "runtime/platform/little_endian.h"

namespace zr::screen::format {
namespace {

// Offsets inside the window record.
constexpr size_t kIdAt = 0;
// Column and row take two bytes each, which is why the offsets step from 1 to 3 to 5 and by one
// after that.
constexpr size_t kColumnAt = 1;
constexpr size_t kRowAt = 3;
constexpr size_t kWidthAt = 5;
constexpr size_t kHeightAt = 6;
constexpr size_t kFillAt = 7;
constexpr size_t kBorderAttributeAt = 8;
constexpr size_t kShadowAt = 9;
constexpr size_t kBorderAt = 10;
constexpr size_t kTitlePositionAt = 18;
// The length byte is at 19 and the characters start at 20, so 40 of them end exactly at the record
// size of 60.
constexpr size_t kTitleAt = 19;

// Reads one byte at *pos; false at the end.
bool TakeByte(std::span<const uint8_t> bytes, size_t* pos, uint8_t* out) {
  if (*pos >= bytes.size()) return false;
  *out = bytes[(*pos)++];
  return true;
}

// Reads a length byte and then that many bytes. On failure *out is unchanged, but *pos may already
// stand past the length byte.
bool TakeText(std::span<const uint8_t> bytes, size_t* pos, std::string* out) {
  uint8_t length = 0;
  if (!TakeByte(bytes, pos, &length)) return false;
  // The subtraction cannot wrap, since TakeByte leaves *pos at the size at most. With 3 bytes
  // left, a length of 4 fails and a length of 3 passes.
  if (bytes.size() - *pos < length) return false;
  out->assign(reinterpret_cast<const char*>(bytes.data() + *pos), length);
  *pos += length;
  return true;
}

}  // namespace

void EncodeWindowRecord(const WindowRecord& record,
                        std::span<uint8_t, kWindowRecordSize> out) {
  // Zeroing first gives the bytes behind a short title a fixed value, so equal records encode to
  // equal bytes.
  std::fill(out.begin(), out.end(), uint8_t{0});
  uint8_t* p = out.data();
  p[kIdAt] = record.id;
  // The cast keeps the bit pattern of a negative number: -2 becomes 0xFFFE and is stored as FE FF.
  platform::StoreLe16(p + kColumnAt, static_cast<uint16_t>(record.column));
  platform::StoreLe16(p + kRowAt, static_cast<uint16_t>(record.row));
  p[kWidthAt] = record.width;
  p[kHeightAt] = record.height;
  p[kFillAt] = record.fill_attribute;
  p[kBorderAttributeAt] = record.border_attribute;
  p[kShadowAt] = record.shadow_attribute;
  std::copy(record.border.begin(), record.border.end(), p + kBorderAt);
  p[kTitlePositionAt] = record.title_position;
  // Takes effect only when this function is called directly; AppendWindowBlock has refused longer
  // titles before it gets here.
  const size_t length = std::min(record.title.size(), kTitleCapacity);
  p[kTitleAt] = static_cast<uint8_t>(length);
  std::copy_n(record.title.data(), length, p + kTitleAt + 1);
}

WindowRecord DecodeWindowRecord(
    std::span<const uint8_t, kWindowRecordSize> in) {
  const uint8_t* p = in.data();
  WindowRecord r;
  r.id = p[kIdAt];
  // Casting back to int16_t restores the sign, so 0xFFFE is -2 again and not 65534.
  r.column = static_cast<int16_t>(platform::LoadLe16(p + kColumnAt));
  r.row = static_cast<int16_t>(platform::LoadLe16(p + kRowAt));
  r.width = p[kWidthAt];
  r.height = p[kHeightAt];
  r.fill_attribute = p[kFillAt];
  r.border_attribute = p[kBorderAttributeAt];
  r.shadow_attribute = p[kShadowAt];
  std::copy_n(p + kBorderAt, r.border.size(), r.border.begin());
  r.title_position = p[kTitlePositionAt];
  // The length byte can hold up to 255, but only 40 title bytes exist; without the limit the
  // assign would read past the record.
  const size_t length = std::min<size_t>(p[kTitleAt], kTitleCapacity);
  r.title.assign(reinterpret_cast<const char*>(p + kTitleAt + 1), length);
  return r;
}

bool AppendWindowBlock(const WindowBlock& block, std::vector<uint8_t>* out,
                       std::string* error) {
  if (block.record.title.size() > kTitleCapacity) {
    *error = "title longer than 40 characters";
    return false;
  }
  // All sizes are tested before out is touched, so a refusal leaves no half-written block behind.
  for (const TextItem& item : block.texts) {
    if (item.text.size() > kTextCapacity) {
      *error = "text longer than 255 bytes";
      return false;
    }
  }
  // Kept as an index because resize may move the storage; the pointer for the record is taken
  // after it.
  const size_t start = out->size();
  out->resize(start + kWindowRecordSize);
  EncodeWindowRecord(block.record,
                     std::span<uint8_t, kWindowRecordSize>(out->data() + start,
                                                           kWindowRecordSize));
  for (const TextItem& item : block.texts) {
    out->push_back(1);
    out->push_back(item.attribute);
    out->push_back(item.column);
    out->push_back(item.row);
    // The cast loses nothing, as the check above has limited the text to 255 bytes.
    out->push_back(static_cast<uint8_t>(item.text.size()));
    out->insert(out->end(), item.text.begin(), item.text.end());
  }
  // Written even when there are no texts, so the smallest block is 61 bytes.
  out->push_back(0);
  return true;
}

bool DecodeWindowBlock(std::span<const uint8_t> bytes, size_t* pos,
                       WindowBlock* block) {
  // The first test protects the second: with *pos past the end, the unsigned subtraction would
  // wrap to a huge number and pass.
  if (*pos > bytes.size() || bytes.size() - *pos < kWindowRecordSize) {
    return false;
  }
  block->record = DecodeWindowRecord(
      std::span<const uint8_t, kWindowRecordSize>(bytes.data() + *pos,
                                                  kWindowRecordSize));
  *pos += kWindowRecordSize;
  // A block passed in for reuse would otherwise keep its earlier texts in front of the new ones.
  block->texts.clear();
  for (;;) {
    uint8_t flag = 0;
    if (!TakeByte(bytes, pos, &flag)) return false;
    // Any other value starts an item, although the encoder writes 1.
    if (flag == 0) return true;
    TextItem item;
    // The operands of || run from left to right, which gives the file order, and the first failure
    // stops the rest.
    if (!TakeByte(bytes, pos, &item.attribute) ||
        !TakeByte(bytes, pos, &item.column) ||
        !TakeByte(bytes, pos, &item.row) || !TakeText(bytes, pos, &item.text)) {
      return false;
    }
    block->texts.push_back(std::move(item));
  }
}

void EncodeStatusPositions(const StatusPositions& positions,
                           std::span<uint8_t, kStatusPositionsSize> out) {
  // The order of this array is the file order: date fills bytes 0 to 2, path bytes 9 to 11.
  // DecodeStatusPositions must list the same order.
  const StatusPosition* all[4] = {&positions.date, &positions.time,
                                  &positions.lock_status, &positions.path};
  for (int i = 0; i < 4; ++i) {
    out[i * 3 + 0] = all[i]->column;
    out[i * 3 + 1] = all[i]->row;
    out[i * 3 + 2] = all[i]->extra;
  }
}

StatusPositions DecodeStatusPositions(
    std::span<const uint8_t, kStatusPositionsSize> in) {
  StatusPositions positions;
  StatusPosition* all[4] = {&positions.date, &positions.time,
                            &positions.lock_status, &positions.path};
  for (int i = 0; i < 4; ++i) {
    all[i]->column = in[i * 3 + 0];
    all[i]->row = in[i * 3 + 1];
    all[i]->extra = in[i * 3 + 2];
  }
  return positions;
}

bool EncodeScreenFile(const ScreenFileImage& image, std::vector<uint8_t>* out,
                      std::string* error) {
  // The flag for the positions comes after the main window's block, so without that window there
  // is no place to store them.
  if (image.status_positions && !image.main_window) {
    *error = "status positions need a main window";
    return false;
  }
  std::vector<uint8_t> bytes = {image.lines_needed, image.background_character,
                                image.background_attribute};
  if (image.main_window) {
    bytes.push_back(1);
    if (!AppendWindowBlock(*image.main_window, &bytes, error)) return false;
    if (image.status_positions) {
      bytes.push_back(1);
      std::array<uint8_t, kStatusPositionsSize> positions{};
      EncodeStatusPositions(*image.status_positions, positions);
      bytes.insert(bytes.end(), positions.begin(), positions.end());
    }
  }
  // This one 0 ends the header in all three cases: as section flag 1 without a main window, as
  // section flag 2 after a main window alone, and as the end of the further flags after status
  // positions.
  bytes.push_back(0);
  for (const WindowBlock& block : image.windows) {
    if (!AppendWindowBlock(block, &bytes, error)) return false;
  }
  *out = std::move(bytes);
  return true;
}

bool DecodeScreenFile(std::span<const uint8_t> bytes, ScreenFileImage* image,
                      std::string* error) {
  ScreenFileImage result;
  // The shortest file is the three head bytes and one 0 flag, 4 bytes in all. This check also
  // covers the four direct reads below.
  if (bytes.size() < kScreenFileHeadSize + 1) {
    *error = "file ends inside its header";
    return false;
  }
  result.lines_needed = bytes[0];
  result.background_character = bytes[1];
  result.background_attribute = bytes[2];
  size_t pos = kScreenFileHeadSize;
  uint8_t flag = bytes[pos++];
  if (flag != 0) {
    WindowBlock main;
    if (!DecodeWindowBlock(bytes, &pos, &main)) {
      *error = "file ends inside the main window";
      return false;
    }
    result.main_window = std::move(main);
    if (!TakeByte(bytes, &pos, &flag)) {
      *error = "file ends inside its header";
      return false;
    }
    if (flag != 0) {
      if (bytes.size() - pos < kStatusPositionsSize) {
        *error = "file ends inside the status positions";
        return false;
      }
      result.status_positions = DecodeStatusPositions(
          std::span<const uint8_t, kStatusPositionsSize>(bytes.data() + pos,
                                                         kStatusPositionsSize));
      pos += kStatusPositionsSize;
      // At least one flag must follow the positions, so the read comes before the test.
      do {
        if (!TakeByte(bytes, &pos, &flag)) {
          *error = "file ends inside its header";
          return false;
        }
      } while (flag != 0);
    }
  }
  // No window count is stored: the file is complete only when a block ends on its last byte, and
  // stray bytes behind it count as a cut window.
  while (pos < bytes.size()) {
    WindowBlock block;
    // The number in the message counts from 1 and leaves out the main window.
    if (!DecodeWindowBlock(bytes, &pos, &block)) {
      *error = "file ends inside window " + std::to_string(result.windows.size() + 1);
      return false;
    }
    result.windows.push_back(std::move(block));
  }
  *image = std::move(result);
  return true;
}

}  // namespace zr::screen::format
