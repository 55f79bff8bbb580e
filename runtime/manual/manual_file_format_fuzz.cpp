// Feeds arbitrary bytes to the manual-file decoder; whatever it accepts must
// encode again and decode to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "runtime/manual/manual_file_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fmt = zr::manual::format;
  fmt::ManualImage image;
  std::string error;
  if (!fmt::DecodeManual(std::span<const uint8_t>(data, size), &image,
                         &error)) {
    return 0;
  }
  std::vector<uint8_t> bytes;
  // Chapter starts read from a file may lie outside the manual; those the
  // encoder refuses, everything else must come back unchanged.
  if (!fmt::EncodeManual(image, &bytes, &error)) return 0;
  fmt::ManualImage again;
  if (!fmt::DecodeManual(bytes, &again, &error) || !(again == image)) {
    std::abort();
  }
  return 0;
}
