// Feeds arbitrary bytes to the picture decoder.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "runtime/platform/image/image_file.h"

// Decodes one input from memory and ignores the result, since refusal is normal and only crashes
// or hangs count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zr::platform::ImagePixels pixels;
  std::string error;
  zr::platform::DecodeImage(std::span<const uint8_t>(data, size), &pixels, &error);
  return 0;
}
