/*
 * Checks the picture reader and PNG writer against images built on the spot, so no sample files
 * are needed. Gradient pixels go through WritePng to disk and back, while Jpeg makes its bytes in
 * memory with libjpeg and hands them straight to DecodeImage. The damaged inputs are mostly cut or
 * patched from such good bytes, and each must be refused.
 */
#include "runtime/platform/image/image_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>

namespace zr::platform {
namespace {

// Red grows with x and green with y, so swapped axes or shifted rows change the bytes. At width 37
// red runs from 0 to 36 * 255 / 37 = 248.
ImagePixels Gradient(int w, int h) {
  ImagePixels p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
      px[0] = static_cast<uint8_t>(x * 255 / w);
      px[1] = static_cast<uint8_t>(y * 255 / h);
      px[2] = 128;
      px[3] = 255;
    }
  }
  return p;
}

std::vector<uint8_t> Jpeg(int w, int h) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer itself; out and size are final only after jpeg_finish_compress,
  // and the caller must free the memory.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so the input format has to be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3, 200);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ImageFile, PngWrittenAndReadBack) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "zr_image_test gradient ü.png").string();
  const ImagePixels p = Gradient(37, 21);
  std::string error;
  ASSERT_TRUE(WritePng(path, p, &error)) << error;
  ImageKind kind;
  int w = 0, h = 0;
  ASSERT_TRUE(ReadImageSize(path, &kind, &w, &h, &error)) << error;
  EXPECT_EQ(kind, ImageKind::kPng);
  EXPECT_EQ(w, 37);
  EXPECT_EQ(h, 21);
  ImagePixels back;
  ASSERT_TRUE(DecodeImageFile(path, &back, &error)) << error;
  EXPECT_EQ(back.width, 37);
  // PNG is lossless, so the bytes must match exactly.
  EXPECT_EQ(back.rgba, p.rgba);
  std::filesystem::remove(path);
}

TEST(ImageFile, JpegDecoded) {
  const std::vector<uint8_t> bytes = Jpeg(64, 48);
  ImagePixels p;
  std::string error;
  ASSERT_TRUE(DecodeImage(bytes, &p, &error)) << error;
  EXPECT_EQ(p.width, 64);
  EXPECT_EQ(p.height, 48);
  ASSERT_EQ(p.rgba.size(), 64u * 48 * 4);
  // JPEG is lossy, so the uniform 200 may come back slightly off; alpha is not in the file and
  // must be exactly 255.
  EXPECT_NEAR(p.rgba[0], 200, 3);
  EXPECT_EQ(p.rgba[3], 255);
  EXPECT_STREQ(ImageMimeType(SniffImage(bytes)), "image/jpeg");
}

TEST(ImageFile, DamagedFilesGiveReasons) {
  const std::string png_path =
      (std::filesystem::temp_directory_path() / "zr_image_test_damaged.png").string();
  std::string error;
  ASSERT_TRUE(WritePng(png_path, Gradient(16, 16), &error));
  const std::vector<uint8_t> png = FileBytes(png_path);
  std::filesystem::remove(png_path);
  const std::vector<uint8_t> jpeg = Jpeg(16, 16);
  std::vector<uint8_t> huge = png;  // the header claims 60000 x 60000 pixels
  // PNG keeps the width at byte 16 and the height at byte 20, high byte first: 0xEA60 is 60000.
  for (int i : {16, 20}) {
    huge[i] = 0;
    huge[i + 1] = 0;
    huge[i + 2] = 0xEA;
    huge[i + 3] = 0x60;
  }
  // The first 40 bytes of the PNG hold its signature and header chunk (33 bytes) but no pixel
  // data; 30 bytes of the JPEG end inside its first quantization table.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a JPEG or PNG picture"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "not a JPEG or PNG picture"},
      {"cut PNG", std::vector<uint8_t>(png.begin(), png.begin() + 40), "damaged PNG"},
      {"cut JPEG", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30), "damaged JPEG"},
      {"huge PNG", huge, ""},
  };
  for (const auto& c : cases) {
    ImagePixels p;
    std::string reason;
    EXPECT_FALSE(DecodeImage(c.bytes, &p, &reason)) << c.what;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
  ImageKind kind;
  int w, h;
  EXPECT_FALSE(ReadImageSize("/nonexistent/photo.jpg", &kind, &w, &h, &error));
  EXPECT_EQ(error, "cannot open the file");
}

}  // namespace
}  // namespace zr::platform
