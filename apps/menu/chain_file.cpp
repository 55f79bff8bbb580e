/*
 * Turns a ChainState into the fixed-size bytes of the chain file and back, and builds the file's
 * name. PutText and GetText handle the text fields and must agree on their size, capacity + 1
 * bytes, since both directions rely on position alone. EncodeChainState and DecodeChainState
 * therefore have to go through the fields in the same order.
 */
#include "apps/menu/chain_file.h"

#include <algorithm>

namespace zr::qx {
namespace {

// Appends a text as a field of capacity characters after its length byte.
bool PutText(std::vector<uint8_t>* out, std::string_view text, size_t capacity,
             std::string_view what, std::string* error) {
  // Tested before anything is appended, so a refused text adds no bytes.
  if (text.size() > capacity) {
    if (error != nullptr) {
      *error = std::string(what) + " is " + std::to_string(text.size()) +
               " characters long; the chain file holds at most " + std::to_string(capacity) +
               ": " + std::string(text);
    }
    return false;
  }
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  // Fills the field to its full size: 15 characters in a field of 79 are followed by 64 zeros.
  out->insert(out->end(), capacity - text.size(), 0);
  return true;
}

// Reads a text field at *at; the caller has checked that it lies inside.
std::string GetText(std::span<const uint8_t> bytes, size_t* at, size_t capacity) {
  // Limits a damaged length byte to the field, so the copy cannot run into the next one.
  const size_t length = std::min<size_t>(bytes[*at], capacity);
  // Steps over the whole field whatever the length byte said, which keeps later fields in place.
  std::string text(reinterpret_cast<const char*>(bytes.data() + *at + 1), length);
  *at += capacity + 1;
  return text;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeChainState(const ChainState& state, std::string* error) {
  std::vector<uint8_t> out;
  out.reserve(kChainHeadSize + state.returns.size() * kMenuReturnSize);
  if (!PutText(&out, state.data_path, kChainPathCapacity, "The data path", error) ||
      !PutText(&out, state.return_directory, kChainPathCapacity, "The return directory", error) ||
      !PutText(&out, state.operator_name, kChainOperatorCapacity, "The operator name", error)) {
    return std::nullopt;
  }
  out.push_back(state.security_level);
  out.push_back(state.returns.empty() ? 0 : 1);
  for (const MenuReturn& r : state.returns) {
    if (!PutText(&out, r.menu_file, kChainPathCapacity, "The menu file name", error)) {
      return std::nullopt;
    }
    out.push_back(r.menu_number);
    if (!PutText(&out, r.title, kReturnTitleCapacity, "The item title", error) ||
        !PutText(&out, r.directory, kChainPathCapacity, "The directory", error)) {
      return std::nullopt;
    }
    out.insert(out.end(), 4, 0);
  }
  return out;
}

std::optional<ChainState> DecodeChainState(std::span<const uint8_t> bytes) {
  // The head's fields add up to 80 + 80 + 9 + 1 + 1 = 171 bytes, so after this test they can be
  // read without further checks.
  if (bytes.size() < kChainHeadSize) return std::nullopt;
  ChainState state;
  size_t at = 0;
  state.data_path = GetText(bytes, &at, kChainPathCapacity);
  state.return_directory = GetText(bytes, &at, kChainPathCapacity);
  state.operator_name = GetText(bytes, &at, kChainOperatorCapacity);
  state.security_level = bytes[at++];
  const bool entries = bytes[at++] != 0;
  // The position never passes the end, so the unsigned subtraction cannot wrap. A file of 517
  // bytes has 346 after the head: one entry is read, and the 100 left over end the loop.
  while (entries && bytes.size() - at >= kMenuReturnSize) {
    MenuReturn r;
    r.menu_file = GetText(bytes, &at, kChainPathCapacity);
    r.menu_number = bytes[at++];
    r.title = GetText(bytes, &at, kReturnTitleCapacity);
    r.directory = GetText(bytes, &at, kChainPathCapacity);
    at += 4;
    state.returns.push_back(std::move(r));
  }
  return state;
}

std::string StationCode(std::string_view qxstn) { return std::string(qxstn.substr(0, 3)); }

// Adds no separator, so the directory must already end with one.
std::string ChainFilePath(std::string_view work_directory, std::string_view station) {
  return std::string(work_directory) + std::string(kChainFilePrefix) + std::string(station);
}

}  // namespace zr::qx
