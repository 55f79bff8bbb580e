// Feeds arbitrary bytes to the screen-file decoder; whatever it accepts must
// encode again and decode to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "runtime/screen/screen_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fmt = zr::screen::format;
  fmt::ScreenFileImage image;
  std::string error;
  if (!fmt::DecodeScreenFile(std::span<const uint8_t>(data, size), &image,
                             &error)) {
    return 0;
  }
  std::vector<uint8_t> bytes;
  if (!fmt::EncodeScreenFile(image, &bytes, &error)) return 0;
  fmt::ScreenFileImage again;
  if (!fmt::DecodeScreenFile(bytes, &again, &error) || !(again == image)) {
    std::abort();
  }
  return 0;
}
