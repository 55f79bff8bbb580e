/*
 * Turns a block address into its command-line characters and back, and reads and writes the fields
 * of the block. A received block is checked with HoldsSignature and converted if its texts are
 * zero-terminated; only then does Text give the right result, since it expects a length byte. The
 * caller supplies the memory, which must have the full 539 bytes.
 */
#include "runtime/foundation/global_space.h"

#include <cstring>

#include "runtime/platform/little_endian.h"

namespace zr::foundation {

std::string EncodeAddress(uint32_t address) {
  std::string out;
  out.reserve(kAddressCharacters);
  for (int byte_index = 0; byte_index < 4; ++byte_index) {
    const uint32_t byte = (address >> (8 * byte_index)) & 0xFFu;
    // 0x12345678 starts with byte 0x78, which gives '8' (0x38) and then '7' (0x37).
    out.push_back(static_cast<char>(0x30 + (byte & 0x0Fu)));
    out.push_back(static_cast<char>(0x30 + (byte >> 4)));
  }
  return out;
}

uint32_t DecodeAddress(std::string_view text) {
  uint32_t address = 0;
  // Stops after the last complete pair, so a shorter text leaves the higher address bytes zero.
  for (size_t byte_index = 0; byte_index < 4 && 2 * byte_index + 1 < text.size(); ++byte_index) {
    const uint32_t low = static_cast<uint8_t>(text[2 * byte_index]) & 0x0Fu;
    const uint32_t high = static_cast<uint8_t>(text[2 * byte_index + 1]) & 0x0Fu;
    address |= (low | (high << 4)) << (8 * byte_index);
  }
  return address;
}

bool HoldsSignature(const uint8_t* first_bytes, std::string_view signature) {
  // A longer signature cannot fit, and comparing it would read beyond the 9 bytes.
  if (signature.size() > kSignatureBytes - 1) return false;
  // Length-prefixed.
  if (first_bytes[0] == signature.size() &&
      std::memcmp(first_bytes + 1, signature.data(), signature.size()) == 0) {
    return true;
  }
  // Zero-terminated, at most 8 characters.
  size_t length = 0;
  while (length < kSignatureBytes - 1 && first_bytes[length] != 0) ++length;
  // "TOLLGATEX" reaches length 8 and matches, while "TOLL\0GATE" stops at 4 and fails before any
  // comparison.
  return length == signature.size() && std::memcmp(first_bytes, signature.data(), length) == 0;
}

std::string GlobalSpaceView::Text(TextField field) const {
  size_t length = block_[field.offset];
  if (length > field.capacity) length = field.capacity;
  return std::string(reinterpret_cast<const char*>(block_ + field.offset + 1), length);
}

bool GlobalSpaceView::SetText(TextField field, std::string_view text) {
  if (text.size() > field.capacity) return false;
  block_[field.offset] = static_cast<uint8_t>(text.size());
  std::memcpy(block_ + field.offset + 1, text.data(), text.size());
  return true;
}

uint32_t GlobalSpaceView::block_size() const {
  return platform::LoadLe32(block_ + kBlockSizeOffset);
}

void GlobalSpaceView::set_block_size(uint32_t size) {
  platform::StoreLe32(block_ + kBlockSizeOffset, size);
}

void GlobalSpaceView::WriteHeader(std::string_view signature) {
  const size_t length = signature.size() < kSignatureBytes - 1 ? signature.size() : kSignatureBytes - 1;
  block_[kSignatureOffset] = static_cast<uint8_t>(length);
  std::memcpy(block_ + kSignatureOffset + 1, signature.data(), length);
  set_block_size(static_cast<uint32_t>(kGlobalSpaceSize));
}

void GlobalSpaceView::PreparePrivatePayload(std::string_view program_name) {
  SetText(kOperatorName, kPrivateOperatorName);
  // SetText refuses long texts instead of cutting them, so the cut is made here: "KEEPSAKEPLUS"
  // becomes "KEEPSAKE".
  SetText(kSystemName, program_name.substr(0, kSystemName.capacity));
  set_security_level(0);
  SetText(kCompanyName, kPrivateCompanyName);
  SetText(kLaunchProgram, "");
  set_string_form(kStringFormPrefixed);
}

bool GlobalSpaceView::ConvertZeroTerminatedTexts() {
  if (string_form() != kStringFormZeroTerminated) return false;
  for (const TextField field : {kOperatorName, kSystemName, kCompanyName, kLaunchProgram}) {
    uint8_t* start = block_ + field.offset;
    size_t length = 0;
    while (length < field.capacity && start[length] != 0) ++length;
    // The regions overlap, hence memmove, and the shift must precede the length byte, which
    // overwrites the first character. A full system name moves from 22..29 to 23..30, ending just
    // before the security level at 31.
    std::memmove(start + 1, start, length);
    start[0] = static_cast<uint8_t>(length);
  }
  // Marks the block as done; a second pass would shift the texts again.
  set_string_form(kStringFormPrefixed);
  return true;
}

}  // namespace zr::foundation
