/*
 * Checks the file format against one small manual that exists twice, as an image and as bytes
 * written by hand. Comparing the encoder with those bytes catches a layout mistake that encoder
 * and decoder share, which a round trip alone would miss. The refusal tests change a single thing
 * in otherwise valid input, so that each case aims at one rule. Many of them poke bytes at fixed
 * positions and depend on the exact layout of the small manual.
 */
#include "runtime/manual/manual_file_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::manual::format {
namespace {

// A manual of two pages in one chapter: page 1 has two lines and a
// cross-reference line, page 2 one line and none.
ManualImage SmallManual() {
  ManualImage image;
  image.title = "Guide";
  // The literal is split after \x1E because the A would otherwise be read as a further hexadecimal
  // digit.
  image.pages.push_back(ManualPage{{"Hi", std::string("\xFF\x02\x1E" "A", 4)},
                                   "Memo"});
  image.pages.push_back(ManualPage{{"B"}, ""});
  image.chapter_first_pages = {1};
  image.overview = {OverviewEntry{"1", "Start", "1"}};
  image.index = {"Memo,2"};
  return image;
}

// The same manual written out by hand from the layout.
std::vector<uint8_t> SmallManualBytes() {
  // A text takes one byte more than its characters: page 1 is 3 + 5 + 5 = 13 bytes, so page 2
  // begins at 16 + 13 = 29. A longer or shorter text here moves the offsets after it and the
  // positions the tests below change.
  return {
      // header: tables at 32, overview at 54, index at 64, P = 3, K = 2
      32, 0, 0, 0, 54, 0, 0, 0, 64, 0, 0, 0, 3, 0, 2, 0,
      // page 1 at 16: "Hi", 255 2 1E "A", "Memo"
      2, 'H', 'i', 4, 0xFF, 0x02, 0x1E, 'A', 4, 'M', 'e', 'm', 'o',
      // page 2 at 29: "B", empty cross-reference line
      1, 'B', 0,
      // tables at 32: page offsets 16, 29, 32; chapters 1, 3; title
      16, 0, 0, 0, 29, 0, 0, 0, 32, 0, 0, 0, 1, 0, 3, 0,
      5, 'G', 'u', 'i', 'd', 'e',
      // overview at 54
      1, '1', 5, 'S', 't', 'a', 'r', 't', 1, '1',
      // index at 64
      6, 'M', 'e', 'm', 'o', ',', '2'};
}

TEST(ManualFileFormat, EncodesTheLayoutByteForByte) {
  const std::vector<uint8_t> expected = SmallManualBytes();
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeManual(SmallManual(), &bytes, &error)) << error;
  EXPECT_EQ(bytes, expected);

  ManualImage decoded;
  ASSERT_TRUE(DecodeManual(bytes, &decoded, &error)) << error;
  EXPECT_EQ(decoded, SmallManual());
}

TEST(ManualFileFormat, HeaderFieldsAreLittleEndianAndSigned) {
  // The values show byte order and sign: -2 is stored as FE FF FF FF, and 0xABCD as CD AB.
  ManualHeader header{0x01020304, -2, 70000, 0xABCD, 7};
  std::array<uint8_t, kHeaderSize> bytes{};
  EncodeHeader(header, bytes);
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  EXPECT_EQ(bytes[4], 0xFE);
  EXPECT_EQ(bytes[7], 0xFF);
  EXPECT_EQ(bytes[12], 0xCD);
  EXPECT_EQ(bytes[13], 0xAB);
  EXPECT_EQ(DecodeHeader(bytes), header);
}

TEST(ManualFileFormat, TablesDecodeWithTheLastChapterEntryAndRefuseBadOffsets) {
  const std::vector<uint8_t> bytes = SmallManualBytes();
  const ManualHeader header =
      DecodeHeader(std::span<const uint8_t, kHeaderSize>(bytes.data(), kHeaderSize));
  // Three page offsets and two chapter entries: 4 x 3 + 2 x 2 = 16.
  ASSERT_EQ(TablesSize(header), 16u);
  const std::span<const uint8_t> tables = std::span<const uint8_t>(bytes).subspan(32);
  ManualTableEntries entries;
  std::string error;
  ASSERT_TRUE(DecodeTables(header, tables, &entries, &error)) << error;
  EXPECT_EQ(entries.page_offsets, (std::vector<int32_t>{16, 29, 32}));
  EXPECT_EQ(entries.chapter_entries, (std::vector<uint16_t>{1, 3}));

  struct Case {
    const char* what;
    size_t at;  // byte of the tables to change
    uint8_t value;
  };
  // Each value replaces the low byte of an offset. 15 is one below the header size, 33 one past
  // the tables offset 32, and 30 lies within bounds but above the 29 that follows it.
  const Case cases[] = {
      {"page offset inside the header", 0, 15},
      {"page offset past the tables", 8, 33},
      {"page offsets run backwards", 0, 30},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> changed(tables.begin(), tables.end());
    changed[c.at] = c.value;
    EXPECT_FALSE(DecodeTables(header, changed, &entries, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // One byte short of the 16 needed; the null error also shows that the message is optional.
  EXPECT_FALSE(DecodeTables(header, tables.first(15), &entries, nullptr)) << "cut";
}

TEST(ManualFileFormat, EmptyManualHasOnlyTheEndEntries) {
  ManualImage empty;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeManual(empty, &bytes, &error)) << error;
  // The tables start right after the header and hold one page offset (16) and one chapter entry
  // (1), then comes the zero length byte of the title. That makes 16 + 4 + 2 + 1 = 23 bytes, so
  // the empty overview and index both begin at the end of the file.
  const std::vector<uint8_t> expected = {16, 0, 0, 0, 23, 0, 0, 0, 23, 0, 0, 0,
                                         1,  0, 1, 0, 16, 0, 0, 0, 1,  0, 0};
  EXPECT_EQ(bytes, expected);
  ManualImage decoded;
  ASSERT_TRUE(DecodeManual(bytes, &decoded, &error)) << error;
  EXPECT_EQ(decoded, empty);
}

TEST(ManualFileFormat, RefusesWhatCannotBeStored) {
  struct Case {
    const char* what;
    ManualImage image;
  };
  ManualImage long_line = SmallManual();
  long_line.pages[0].lines.push_back(std::string(256, 'x'));
  ManualImage late_chapter = SmallManual();
  // With two pages the highest start allowed is 3, the page after the last.
  late_chapter.chapter_first_pages = {4};
  ManualImage zero_chapter = SmallManual();
  zero_chapter.chapter_first_pages = {0};
  ManualImage long_index = SmallManual();
  long_index.index.push_back(std::string(300, 'y'));
  const Case cases[] = {{"line", long_line},
                        {"chapter after the end", late_chapter},
                        {"chapter 0", zero_chapter},
                        {"index line", long_index}};
  for (const Case& c : cases) {
    // Filled beforehand to prove that a refused image leaves the caller's bytes alone, even when
    // the failure comes late, as with the index line.
    std::vector<uint8_t> bytes = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(EncodeManual(c.image, &bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3})) << c.what;
  }
}

TEST(ManualFileFormat, MalformedFilesAreRefused) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(EncodeManual(SmallManual(), &good, &error));
  struct Case {
    const char* what;
    size_t offset;  // byte to change, or good.size() to cut the file there
    uint8_t value;
    size_t cut;
  };
  // The tables begin at 32, so bytes 36 and 40 are the low bytes of the second and third page
  // offsets. An overview at 70 is still inside the 71-byte file and fails only because the index
  // begins at 64. Length 5 at byte 16 makes the next text start at 22, where 1E is taken as a
  // length of 30 and runs past the page end at 29.
  const Case cases[] = {
      {"tables offset past the end", 0, 200, 0},
      {"tables offset inside the header", 0, 8, 0},
      {"overview after index", 4, 70, 0},
      {"no page entries", 12, 0, 0},
      {"page table runs past the end", 12, 200, 0},
      {"page offset below the header", 36, 14, 0},
      {"page offsets run backwards", 40, 20, 0},
      {"page text runs into the next page", 16, 5, 0},
      {"cut inside the index", 0, 0, 3},
      {"cut inside the tables", 0, 0, 40},
      {"cut inside the header", 0, 0, good.size() - 10},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    // A cut other than 0 removes that many bytes from the end, and offset and value are then
    // ignored.
    if (c.cut != 0) {
      bytes.resize(bytes.size() - c.cut);
    } else {
      bytes[c.offset] = c.value;
    }
    ManualImage image;
    EXPECT_FALSE(DecodeManual(bytes, &image, &error)) << c.what;
  }
}

TEST(ManualFileFormat, PageWithoutTextsHasNoLinesAndNoCrossReferences) {
  std::vector<uint8_t> bytes = SmallManualBytes();
  // Let page 1 end where it begins: page 1 is empty, page 2 holds the texts
  // of both, its last one ("B"'s page end) being the cross-reference line.
  bytes[36] = 16;
  ManualImage image;
  std::string error;
  ASSERT_TRUE(DecodeManual(bytes, &image, &error)) << error;
  ASSERT_EQ(image.pages.size(), 2u);
  EXPECT_TRUE(image.pages[0].lines.empty());
  EXPECT_TRUE(image.pages[0].cross_references.empty());
  // Page 2 now spans 16 to 32 and holds five texts; the last, empty one becomes the
  // cross-reference line, which leaves four lines, "Memo" among them.
  EXPECT_EQ(image.pages[1].lines.size(), 4u);
}

}  // namespace
}  // namespace zr::manual::format
