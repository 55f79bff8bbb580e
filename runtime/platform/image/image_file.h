// Photos as pixels: JPEG and PNG files decoded into 8-bit RGBA, their size
// read from the header alone, and PNG written (for the pictures the project
// draws itself).
//
// Files from outside may be anything: a file that is not a JPEG or PNG, is
// cut short or damaged, or claims more than kMaxImagePixels pixels gives
// false with a reason a user can read, never undefined behaviour. Decoding
// is done by the system's libjpeg and libpng.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "runtime/platform/image/pixels.h"

namespace zr::platform {

enum class ImageKind { kUnknown, kJpeg, kPng };

// Images larger than this are refused (a 64-megapixel photo is 256 MiB of
// RGBA; a file claiming more is damaged or hostile).
inline constexpr int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// The kind a file's first bytes show.
ImageKind SniffImage(std::span<const uint8_t> head);
// "image/jpeg", "image/png" or "".
const char* ImageMimeType(ImageKind kind);

// Width and height from the file's header, without decoding the pixels.
bool ReadImageSize(const std::string& path, ImageKind* kind, int* width, int* height,
                   std::string* error);

// Decodes a whole file, or bytes in memory, into RGBA.
bool DecodeImageFile(const std::string& path, ImagePixels* out, std::string* error);
bool DecodeImage(std::span<const uint8_t> bytes, ImagePixels* out, std::string* error);

// Writes pixels as a PNG file; false with the reason on failure.
bool WritePng(const std::string& path, const ImagePixels& pixels, std::string* error);

}  // namespace zr::platform
