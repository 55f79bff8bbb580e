/*
 * Checks the encoders and decoders against bytes written out by hand, so a mistake made alike in
 * both directions still shows. SmallWindowBytes and SmallWindow describe the same window as bytes
 * and as a struct, and most tests are built from this pair. The remaining tests cut the bytes at
 * each length, change single bytes or pass values that do not fit the layout, and check that the
 * result is a refusal or the documented reading.
 */
#include "runtime/screen/screen_file_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace zr::screen::format {
namespace {

using Bytes = std::vector<uint8_t>;

// A small framed window written out byte by byte from the layout.
Bytes SmallWindowBytes() {
  Bytes b = {
      7,                                       // id
      0xFE, 0xFF,                              // column -2
      0x03, 0x00,                              // row 3
      12, 4,                                   // width, height
      0x1F, 0x1E, 0x08,                        // fill, border, shadow
      196, 191, 179, 217, 196, 192, 179, 218,  // single-line frame
      1,                                       // title position
      4, 'T', 'E', 'S', 'T'};                  // title
  // The fields so far take 24 bytes, so 36 zeros follow. With the 7-byte item and the closing flag
  // the block has 68 bytes.
  b.resize(60, 0);                             // rest of the 40 title bytes
  // One text item: flag, attribute, column, row, text "Hi".
  Bytes item = {1, 0x1F, 2, 3, 2, 'H', 'i'};
  b.insert(b.end(), item.begin(), item.end());
  b.push_back(0);  // end of texts
  return b;
}

// Must be changed together with SmallWindowBytes, as the tests compare one with the other.
WindowBlock SmallWindow() {
  WindowBlock w;
  w.record.id = 7;
  w.record.column = -2;
  w.record.row = 3;
  w.record.width = 12;
  w.record.height = 4;
  w.record.fill_attribute = 0x1F;
  w.record.border_attribute = 0x1E;
  w.record.shadow_attribute = 0x08;
  w.record.border = {196, 191, 179, 217, 196, 192, 179, 218};
  w.record.title_position = 1;
  w.record.title = "TEST";
  w.texts.push_back({0x1F, 2, 3, "Hi"});
  return w;
}

TEST(WindowBlockFormat, EncodesToTheHandWrittenBytes) {
  Bytes out;
  std::string error;
  ASSERT_TRUE(AppendWindowBlock(SmallWindow(), &out, &error)) << error;
  EXPECT_EQ(out, SmallWindowBytes());
}

TEST(WindowBlockFormat, DecodesTheHandWrittenBytes) {
  const Bytes bytes = SmallWindowBytes();
  size_t pos = 0;
  WindowBlock block;
  ASSERT_TRUE(DecodeWindowBlock(bytes, &pos, &block));
  // Shows that the closing 0 flag was consumed too; a following block would be misread otherwise.
  EXPECT_EQ(pos, bytes.size());
  EXPECT_EQ(block, SmallWindow());
}

TEST(WindowBlockFormat, EveryCutOfTheBytesIsRefused) {
  const Bytes bytes = SmallWindowBytes();
  // Runs from 0 to 67 bytes, so the last cut lacks only the closing flag.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes cut(bytes.begin(), bytes.begin() + n);
    size_t pos = 0;
    WindowBlock block;
    EXPECT_FALSE(DecodeWindowBlock(cut, &pos, &block)) << "cut at " << n;
  }
}

TEST(WindowBlockFormat, OverlongTitleLengthIsReadAsForty) {
  Bytes bytes = SmallWindowBytes();
  // Byte 19 is the length byte of the title.
  bytes[19] = 200;
  // Fills bytes 20 to 59 and stops before the text item at 60, so the rest of the block still
  // decodes.
  for (int i = 0; i < 40; ++i) bytes[20 + i] = 'A' + i % 26;
  size_t pos = 0;
  WindowBlock block;
  ASSERT_TRUE(DecodeWindowBlock(bytes, &pos, &block));
  EXPECT_EQ(block.record.title.size(), 40u);
  EXPECT_EQ(block.record.title.substr(0, 3), "ABC");
}

TEST(WindowBlockFormat, RefusesWhatCannotBeStored) {
  struct Case {
    const char* name;
    WindowBlock block;
  };
  WindowBlock long_title = SmallWindow();
  // Both cases are one over their limit. A text of 256 bytes would even get the length byte 0 if
  // it were cast without a check.
  long_title.record.title = std::string(41, 'x');
  WindowBlock long_text = SmallWindow();
  long_text.texts[0].text = std::string(256, 'x');
  const Case cases[] = {{"title", long_title}, {"text", long_text}};
  for (const Case& c : cases) {
    // The byte already in the vector shows that a refusal neither appends nor clears.
    Bytes out = {9};
    std::string error;
    EXPECT_FALSE(AppendWindowBlock(c.block, &out, &error)) << c.name;
    EXPECT_EQ(out, Bytes{9}) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(ScreenFileFormat, HeaderVariantsRoundTripThroughHandWrittenBytes) {
  const Bytes window = SmallWindowBytes();
  const Bytes status = {2, 1, 0, 70, 1, 2, 60, 25, 0, 3, 24, 0};

  // The three images build on one another by copying, so a change to this one also reaches the
  // other two.
  ScreenFileImage none;
  none.lines_needed = 1;
  none.background_character = 176;
  none.background_attribute = 0x17;
  none.windows.push_back(SmallWindow());
  Bytes none_bytes = {1, 176, 0x17, 0};
  none_bytes.insert(none_bytes.end(), window.begin(), window.end());

  ScreenFileImage main_only = none;
  main_only.main_window = SmallWindow();
  // With no further windows, the file ends right after the header's closing flag.
  main_only.windows.clear();
  Bytes main_only_bytes = {1, 176, 0x17, 1};
  main_only_bytes.insert(main_only_bytes.end(), window.begin(), window.end());
  main_only_bytes.push_back(0);

  ScreenFileImage with_status = main_only;
  with_status.lines_needed = 43;
  // Same order and numbers as the status bytes above: three per position, date first and path
  // last.
  with_status.status_positions =
      StatusPositions{{2, 1, 0}, {70, 1, 2}, {60, 25, 0}, {3, 24, 0}};
  with_status.windows = {SmallWindow(), SmallWindow()};
  Bytes with_status_bytes = {43, 176, 0x17, 1};
  with_status_bytes.insert(with_status_bytes.end(), window.begin(),
                           window.end());
  with_status_bytes.push_back(1);
  with_status_bytes.insert(with_status_bytes.end(), status.begin(),
                           status.end());
  with_status_bytes.push_back(0);
  for (int i = 0; i < 2; ++i) {
    with_status_bytes.insert(with_status_bytes.end(), window.begin(),
                             window.end());
  }

  struct Case {
    const char* name;
    const ScreenFileImage* image;
    const Bytes* bytes;
  };
  const Case cases[] = {{"no main window", &none, &none_bytes},
                        {"main window only", &main_only, &main_only_bytes},
                        {"status positions", &with_status, &with_status_bytes}};
  // Encoder and decoder are each compared with the written bytes, so neither is tested on the
  // other's output.
  for (const Case& c : cases) {
    Bytes out;
    std::string error;
    ASSERT_TRUE(EncodeScreenFile(*c.image, &out, &error)) << c.name << error;
    EXPECT_EQ(out, *c.bytes) << c.name;
    ScreenFileImage back;
    ASSERT_TRUE(DecodeScreenFile(*c.bytes, &back, &error)) << c.name << error;
    EXPECT_EQ(back, *c.image) << c.name;
  }
}

TEST(ScreenFileFormat, FurtherNonzeroSectionFlagsCarryNothing) {
  const Bytes window = SmallWindowBytes();
  Bytes bytes = {1, ' ', 0x0F, 1};
  bytes.insert(bytes.end(), window.begin(), window.end());
  // Section flag 2 with a value other than 1: anything but 0 announces the positions.
  bytes.push_back(5);
  bytes.insert(bytes.end(), 12, 0);
  bytes.insert(bytes.end(), {9, 9, 0});  // two extra flags, then the end
  // Comes out right only if reading resumes directly behind the 0 flag; taking 9 for the start of
  // a window would shift all its fields.
  bytes.insert(bytes.end(), window.begin(), window.end());
  ScreenFileImage image;
  std::string error;
  ASSERT_TRUE(DecodeScreenFile(bytes, &image, &error)) << error;
  ASSERT_TRUE(image.status_positions.has_value());
  ASSERT_EQ(image.windows.size(), 1u);
  EXPECT_EQ(image.windows[0], SmallWindow());
}

TEST(ScreenFileFormat, TruncatedFilesAreRefused) {
  ScreenFileImage image;
  image.main_window = SmallWindow();
  image.status_positions = StatusPositions{};
  image.windows = {SmallWindow()};
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(EncodeScreenFile(image, &bytes, &error));
  // Every cut except the one right after the header's closing flag (which
  // is a valid file with no windows) fails.
  const size_t header_end = 4 + SmallWindowBytes().size() + 1 + 12 + 1;
  // The window block has 68 bytes, so header_end is 4 + 68 + 1 + 12 + 1 = 86 and the whole file is
  // 154 bytes long.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes cut(bytes.begin(), bytes.begin() + n);
    ScreenFileImage back;
    EXPECT_EQ(DecodeScreenFile(cut, &back, &error), n == header_end)
        << "cut at " << n;
  }
}

TEST(ScreenFileFormat, StatusPositionsWithoutMainWindowCannotBeEncoded) {
  ScreenFileImage image;
  // All values are 0, yet encoding must fail: what counts is that the positions are present, not
  // what they hold.
  image.status_positions = StatusPositions{};
  Bytes out;
  std::string error;
  EXPECT_FALSE(EncodeScreenFile(image, &out, &error));
  EXPECT_FALSE(error.empty());
}

TEST(ScreenFileFormat, LinesNeededOneMeansTwentyFive) {
  EXPECT_EQ(LinesNeeded(1), 25);
  EXPECT_EQ(LinesNeeded(25), 25);
  EXPECT_EQ(LinesNeeded(43), 43);
  EXPECT_EQ(LinesNeeded(50), 50);
}

}  // namespace
}  // namespace zr::screen::format
