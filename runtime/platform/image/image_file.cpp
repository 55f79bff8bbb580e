/*
 * Reads JPEG and PNG pictures through libjpeg and libpng into rows of 8-bit RGBA, and encodes such
 * pixels as PNG. A picture's kind comes from its first bytes, not from its file name; one shared
 * dispatch then runs the matching decoder, which stops after the header when the caller passes no
 * pixel buffer. Both libraries report fatal errors by a long jump back into the function that
 * called them, so each of those functions releases the library's structures itself on every way
 * out. Failures reach the caller as false plus a text in *error.
 */
#include "runtime/platform/image/image_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

// libjpeg's header needs FILE and size_t first.
#include <jpeglib.h>
#include <png.h>

namespace zr::platform {

namespace {

// Replaces *bytes with the file's content. An empty file that opens passes here and is turned down
// later, when SniffImage finds no signature.
bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open the file";
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "cannot read the file";
    return false;
  }
  return true;
}

// Both decoders call this before they allocate pixels, so a header claiming huge dimensions costs
// no memory: the buffer stays within kMaxImagePixels * 4 bytes. The 64-bit parameters keep the
// product from overflowing, since even 65536 x 65536 is only 2^32.
bool SizeAllowed(int64_t width, int64_t height, std::string* error) {
  if (width <= 0 || height <= 0) {
    *error = "the picture has no pixels";
    return false;
  }
  if (width * height > kMaxImagePixels) {
    *error = "the picture is too large (" + std::to_string(width) + " x " +
             std::to_string(height) + " pixels)";
    return false;
  }
  return true;
}

// libjpeg reports errors through a function that must not return: it jumps
// back to the decoder with the library's message.
struct JpegError {
  // Must stay the first member: JpegErrorExit casts the library's pointer to this manager back to
  // the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Formats the message before jumping, while the library's error state is still there to read;
// DecodeJpeg then puts it into *error.
void JpegErrorExit(j_common_ptr info) {
  JpegError* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Drops warnings and trace messages. Damage that libjpeg can recover from therefore does not fail
// the decode; only error_exit does.
void JpegQuiet(j_common_ptr, int) {}

// Decodes (or, with pixels null, reads the size of) a JPEG. Only plain C
// objects live in this function, so the jump back skips no destructor.
bool DecodeJpeg(const uint8_t* data, size_t size, ImagePixels* pixels, int* width, int* height,
                std::string* error) {
  jpeg_decompress_struct info;
  JpegError err;
  err.message[0] = '\0';
  // The error manager is in place before jpeg_create_decompress, because that call can already
  // report an error through it.
  info.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = JpegErrorExit;
  err.manager.emit_message = JpegQuiet;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    *error = std::string("damaged JPEG: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&info);
  // libjpeg reads straight from the caller's buffer without copying it, so data must stay valid
  // until the decompressor is destroyed.
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  *width = static_cast<int>(info.image_width);
  *height = static_cast<int>(info.image_height);
  if (!SizeAllowed(info.image_width, info.image_height, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  // Has to come after jpeg_read_header, which sets the default output format, and before
  // jpeg_start_decompress, which fixes it. This libjpeg-turbo format gives four bytes per pixel
  // with an opaque alpha.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 4;
  pixels->width = static_cast<int>(info.output_width);
  pixels->height = static_cast<int>(info.output_height);
  pixels->rgba.assign(stride * info.output_height, 0);
  // The library advances output_scanline with each row it delivers, so it serves both as loop
  // counter and as row index: at width 10, row 3 starts at byte 120.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels->rgba.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// The undecoded input for PngRead; at never passes size.
struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with what is left, rather than adding to at, cannot wrap around. With size 100 and
  // at 96, a request for 8 exceeds the remaining 4 and fails; png_error does not return, so the
  // copy is not reached.
  if (n > src->size - src->at) png_error(png, "the file ends early");
  std::memcpy(out, src->data + src->at, n);
  src->at += n;
}

// Serves reading and writing alike. The error pointer is the caller's 200-byte message array, so
// the limit here must match its size; longer texts are cut to 199 characters.
void PngFailed(png_structp png, png_const_charp message) {
  char* to = static_cast<char*>(png_get_error_ptr(png));
  std::snprintf(to, 200, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

bool DecodePng(const uint8_t* data, size_t size, ImagePixels* pixels, int* width, int* height,
               std::string* error) {
  char message[200] = "";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, PngFailed, PngWarning);
  if (png == nullptr) {
    *error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  PngSource src{data, size, 0};
  std::vector<png_bytep>* rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
    *error = std::string("damaged PNG: ") + message;
    return false;
  }
  png_set_read_fn(png, &src, PngRead);
  // Makes libpng itself refuse a side above 65536 while it reads the header, which also keeps both
  // sides within int.
  png_set_user_limits(png, 1 << 16, 1 << 16);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  std::string reason;
  // An empty reason here means that the size is acceptable and only the size was wanted, which is
  // success.
  if (!SizeAllowed(w, h, &reason) || pixels == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!reason.empty()) *error = reason;
    return reason.empty();
  }
  // Every form becomes 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Recomputes the row layout after the conversions above, so it must follow them; the check below
  // relies on the updated row size.
  png_read_update_info(png, info);
  // libpng writes this many bytes per row, while the row pointers lie w * 4 bytes apart; a longer
  // row would run past the buffer.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = "unsupported PNG layout";
    return false;
  }
  pixels->width = static_cast<int>(w);
  pixels->height = static_cast<int>(h);
  pixels->rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  rows = new std::vector<png_bytep>(h);
  // The pointers lead into rgba, which must not be resized until the image is read.
  for (png_uint_32 y = 0; y < h; ++y) (*rows)[y] = pixels->rgba.data() + static_cast<size_t>(y) * w * 4;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  delete rows;
  return true;
}

bool Decode(std::span<const uint8_t> bytes, ImagePixels* pixels, ImageKind* kind, int* width,
            int* height, std::string* error) {
  *kind = SniffImage(bytes);
  switch (*kind) {
    case ImageKind::kJpeg:
      return DecodeJpeg(bytes.data(), bytes.size(), pixels, width, height, error);
    case ImageKind::kPng:
      return DecodePng(bytes.data(), bytes.size(), pixels, width, height, error);
    case ImageKind::kUnknown:
      break;
  }
  *error = "not a JPEG or PNG picture";
  return false;
}

}  // namespace

ImageKind SniffImage(std::span<const uint8_t> head) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (head.size() >= 8 && std::memcmp(head.data(), kPngSignature, 8) == 0) return ImageKind::kPng;
  if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    return ImageKind::kJpeg;
  }
  return ImageKind::kUnknown;
}

const char* ImageMimeType(ImageKind kind) {
  switch (kind) {
    case ImageKind::kJpeg:
      return "image/jpeg";
    case ImageKind::kPng:
      return "image/png";
    case ImageKind::kUnknown:
      break;
  }
  return "";
}

bool ReadImageSize(const std::string& path, ImageKind* kind, int* width, int* height,
                   std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, &bytes, error)) return false;
  return Decode(bytes, nullptr, kind, width, height, error);
}

bool DecodeImageFile(const std::string& path, ImagePixels* out, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWhole(path, &bytes, error)) return false;
  return DecodeImage(bytes, out, error);
}

// Decodes into a local picture and moves it out only on success, so a failed decode leaves *out as
// it was.
bool DecodeImage(std::span<const uint8_t> bytes, ImagePixels* out, std::string* error) {
  ImageKind kind;
  int width = 0, height = 0;
  ImagePixels pixels;
  if (!Decode(bytes, &pixels, &kind, &width, &height, error)) return false;
  *out = std::move(pixels);
  return true;
}

namespace {

struct PngSink {
  std::vector<uint8_t> bytes;
};

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  PngSink* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + n);
}

// Nothing to flush for a sink in memory, yet the function is needed: given null, libpng would use
// its own flush, which takes the sink pointer for a FILE*.
void PngFlush(png_structp) {}

}  // namespace

bool WritePng(const std::string& path, const ImagePixels& pixels, std::string* error) {
  // The buffer must hold exactly width * height * 4 bytes, as the row pointers below assume: 2 x 3
  // pixels need 24.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.rgba.size() != static_cast<size_t>(pixels.width) * pixels.height * 4) {
    *error = "no pixels to write";
    return false;
  }
  char message[200] = "";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, PngFailed, PngWarning);
  if (png == nullptr) {
    *error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // Sink and rows are allocated before setjmp and their pointers do not change afterwards, so the
  // error branch can still delete them after a jump.
  PngSink* sink = new PngSink;
  std::vector<png_bytep>* rows = new std::vector<png_bytep>(pixels.height);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    delete sink;
    delete rows;
    *error = std::string("cannot encode PNG: ") + message;
    return false;
  }
  png_set_write_fn(png, sink, PngWrite, PngFlush);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The cast is needed because libpng takes non-const row pointers; writing only reads the pixels.
  for (int y = 0; y < pixels.height; ++y) {
    (*rows)[y] = const_cast<png_bytep>(pixels.rgba.data()) + static_cast<size_t>(y) * pixels.width * 4;
  }
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  delete rows;
  // The file is opened only after encoding has succeeded, so an encoding error leaves an existing
  // file under path untouched.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sink->bytes.data()),
            static_cast<std::streamsize>(sink->bytes.size()));
  delete sink;
  // Closing first pushes out buffered bytes, so the test below also catches a write that fails
  // only then, as well as a failed open.
  out.close();
  if (!out) {
    *error = path + ": cannot write";
    return false;
  }
  return true;
}

}  // namespace zr::platform
