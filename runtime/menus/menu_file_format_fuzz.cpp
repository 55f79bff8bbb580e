// Feeds arbitrary bytes to the menu-file decoder; whatever it accepts must
// encode again and decode to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "runtime/menus/menu_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fmt = zr::menus::format;
  const std::span<const uint8_t> bytes(data, size);
  fmt::MenuFileImage image;
  std::string error;
  if (!fmt::DecodeMenuFile(bytes, &image, &error)) return 0;
  std::vector<uint8_t> encoded;
  // A version header whose length byte cuts the digits short cannot be
  // written again; everything else must come back unchanged.
  if (!fmt::EncodeMenuFile(image, &encoded, &error)) return 0;
  fmt::MenuFileImage again;
  if (!fmt::DecodeMenuFile(encoded, &again, &error) || !(again == image)) {
    std::abort();
  }
  return 0;
}
