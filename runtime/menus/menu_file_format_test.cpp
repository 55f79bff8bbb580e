/*
 * Checks the menu-file encoder and decoder against bytes laid out by hand. SmallMenuFile and
 * SmallMenuFileBytes describe the same file, once as structs and once as bytes, and must be
 * changed together. Comparing each direction with that fixed pair catches a layout mistake that
 * encoder and decoder share, which a round trip alone would miss. Other tests alter one of the two
 * or compute offsets into the bytes, so they depend on the sizes of its parts.
 */
#include "runtime/menus/menu_file_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr::menus::format {
namespace {

// A version-2 file: no title window, a status window without texts, one bar
// menu (number 1) with one item "Go" that has a help window with one text.
MenuFileImage SmallMenuFile() {
  MenuFileImage image;
  image.header.version_digits = "02";
  image.header.lines_needed = 1;
  image.header.background_character = 0xB0;
  image.header.background_attribute = 0x17;
  image.header.path = {2, 1, 0};
  image.header.date = {3, 1, 1};
  image.header.clock = {70, 2, 2};
  image.header.lock_keys = {60, 24, 0};
  WindowBlock status;
  status.record.id = 0;
  status.record.column = 2;
  status.record.row = 22;
  status.record.width = 78;
  status.record.height = 3;
  status.record.fill_attribute = 0x1F;
  status.record.border_attribute = 0x1F;
  status.record.border = {0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3, 0xD5};
  status.record.title_position = 1;
  image.status_window = status;

  Menu menu;
  // record.item_count is left at its default of 0 on purpose for the tests: the encoder has to
  // write 1 from the items vector.
  menu.record.window.id = 1;
  // A negative column covers the signed two-byte field; it appears as 0xFF, 0xFF in the bytes.
  menu.record.window.column = -1;
  menu.record.window.row = 1;
  menu.record.window.width = 80;
  menu.record.window.height = 1;
  menu.record.window.fill_attribute = 0x70;
  menu.record.window.border_attribute = 0x70;
  menu.record.window.border = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  menu.record.window.title_position = 1;
  menu.record.available_attribute = 0x70;
  menu.record.unavailable_attribute = 0x78;
  menu.record.hot_attribute = 0x74;
  menu.record.bar = 1;
  menu.record.highlight_attribute = 0x0F;
  MenuItem item;
  // The ceiling of 9 differs from the 0 that version 1 reads back, so a lost or misplaced ceiling
  // byte shows up.
  item.head = {2, 1, 3, 1, 'P', 9};
  item.working_directory = "";
  item.argument = "1";
  item.run_flag = 0;
  item.parameters = "";
  item.title = "Go";
  item.hot_key = {'G', ' ', ' '};
  WindowBlock help;
  help.record.id = 0;
  help.record.column = 10;
  help.record.row = 5;
  help.record.width = 4;
  help.record.height = 1;
  help.record.fill_attribute = 0x2F;
  help.record.border_attribute = 0x2E;
  help.record.shadow_attribute = 0x08;
  help.record.border = {0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3, 0xDA};
  help.record.title_position = 1;
  help.record.title = "Go";
  help.texts.push_back({0, 1, 1, "Hi"});
  item.help = help;
  menu.items.push_back(item);
  image.menus.push_back(menu);
  return image;
}

// Appends a 60-byte window record written out by hand.
void Record(std::vector<uint8_t>* out, uint8_t id, uint8_t col_lo,
            uint8_t col_hi, uint8_t row, uint8_t width, uint8_t height,
            uint8_t fill, uint8_t border_attr, uint8_t shadow,
            std::vector<uint8_t> border, uint8_t title_position,
            const std::string& title) {
  // Ten bytes here, eight of border, the title position, the title length and 40 for the title
  // make 60. The border must therefore have eight entries. The high byte of the row is fixed at 0.
  out->insert(out->end(), {id, col_lo, col_hi, row, 0, width, height, fill,
                           border_attr, shadow});
  out->insert(out->end(), border.begin(), border.end());
  out->push_back(title_position);
  out->push_back(static_cast<uint8_t>(title.size()));
  out->insert(out->end(), title.begin(), title.end());
  // Pads the title field with zeros to 40 bytes, so the title may have at most 40 characters. "Go"
  // gets 38 zeros.
  out->insert(out->end(), 40 - title.size(), 0);
}

std::vector<uint8_t> SmallMenuFileBytes() {
  std::vector<uint8_t> b = {5, 'V', 'E', 'R', '0', '2',  // version header
                            1, 0xB0, 0x17,               // lines, background
                            2, 1, 0,                     // path
                            3, 1, 1,                     // date
                            70, 2, 2,                    // clock
                            60, 24, 0,                   // lock keys
                            0,                           // no title window
                            1};                          // status window
  Record(&b, 0, 2, 0, 22, 78, 3, 0x1F, 0x1F, 0,
         {0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3, 0xD5}, 1, "");
  b.push_back(0);  // no texts
  // Menu record: window record, then bytes 60..66.
  Record(&b, 1, 0xFF, 0xFF, 1, 80, 1, 0x70, 0x70, 0,
         {0, ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 1, "");
  // The fifth value is the item count and the sixth the bar flag, both 1.
  b.insert(b.end(), {0x70, 0x78, 0x74, 0, 1, 1, 0x0F});
  // Item: head of 6 bytes, strings, run flag, hot key, help.
  b.insert(b.end(), {2, 1, 3, 1, 'P', 9});
  // In order: empty working directory, argument "1", run flag 0, empty parameters, title "Go", hot
  // key "G" with two blanks, help flag 1. These are 12 bytes, a number the offset test below
  // relies on.
  b.insert(b.end(), {0, 1, '1', 0, 0, 2, 'G', 'o', 'G', ' ', ' ', 1});
  Record(&b, 0, 10, 0, 5, 4, 1, 0x2F, 0x2E, 0x08,
         {0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3, 0xDA}, 1, "Go");
  // The help window has one text, so its block is 60 + 8 = 68 bytes and ends the file.
  b.insert(b.end(), {1, 0, 1, 1, 2, 'H', 'i', 0});
  return b;
}

TEST(MenuFileFormat, EncodesTheLayoutByteForByte) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeMenuFile(SmallMenuFile(), &bytes, &error)) << error;
  EXPECT_EQ(bytes, SmallMenuFileBytes());
}

TEST(MenuFileFormat, DecodesTheHandWrittenBytes) {
  MenuFileImage image;
  std::string error;
  ASSERT_TRUE(DecodeMenuFile(SmallMenuFileBytes(), &image, &error)) << error;
  MenuFileImage expected = SmallMenuFile();
  // The decoder keeps the count it read, while the fixture holds 0; without this line the
  // comparison of the images would fail.
  expected.menus[0].record.item_count = 1;
  EXPECT_EQ(image, expected);
  EXPECT_EQ(image.header.Version(), 2);
}

TEST(MenuFileFormat, VersionOneHasFiveByteHeadsAndNoHeader) {
  MenuFileImage image = SmallMenuFile();
  image.header.version_digits.reset();
  image.menus[0].items[0].head.ceiling = 0;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeMenuFile(image, &bytes, &error)) << error;
  std::vector<uint8_t> expected = SmallMenuFileBytes();
  // Version 1 has no version header, so its six bytes go first; the offset below is counted from
  // the shortened vector.
  expected.erase(expected.begin(), expected.begin() + 6);
  // The ceiling byte after the kind letter is not stored.
  const size_t head = 15 + 2 + 61 + kMenuRecordSize;
  // The head starts at 15 + 2 + 61 + 67 = 145: fixed header, two window flags, the status block
  // (60-byte record and text count), menu record. The kind letter is at 149, which confirms the
  // sum before byte 150, the ceiling, is erased.
  ASSERT_EQ(expected[head + 4], 'P');
  expected.erase(expected.begin() + head + 5);
  EXPECT_EQ(bytes, expected);
  MenuFileImage decoded;
  ASSERT_TRUE(DecodeMenuFile(bytes, &decoded, &error)) << error;
  EXPECT_EQ(decoded.header.Version(), 1);
  EXPECT_EQ(decoded.menus[0].items[0].head.ceiling, 0);
  EXPECT_EQ(decoded.menus[0].items[0].title, "Go");
}

// Covers both steps from bytes to version: detecting the header, then reading its digits. "01"
// gives version 1 although a header is present, and "x1" is a header whose version is 0. In the
// row starting with 1, the length byte leaves a single character, too short for "VER".
TEST(MenuFileFormat, VersionHeaderDetection) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::optional<std::string> digits;
    int version;
  };
  const Case cases[] = {
      {{5, 'V', 'E', 'R', '0', '2'}, "02", 2},
      {{5, 'V', 'E', 'R', '0', '1'}, "01", 1},
      {{5, 'V', 'E', 'R', 'x', '1'}, "x1", 0},
      {{5, 'V', 'E', 'X', '0', '2'}, std::nullopt, 1},
      {{1, 0xB0, 0x17, 2, 1, 0}, std::nullopt, 1},
      {{5, 'V', 'E', 'R', '0'}, std::nullopt, 1},  // shorter than a header
  };
  for (const Case& c : cases) {
    const std::optional<std::string> digits = DetectVersionHeader(c.bytes);
    EXPECT_EQ(digits, c.digits);
    MenuFileHeader header;
    header.version_digits = digits;
    EXPECT_EQ(header.Version(), c.version);
  }
  EXPECT_EQ(ItemHeadSize(1), 5u);
  EXPECT_EQ(ItemHeadSize(0), 6u);
  EXPECT_EQ(ItemHeadSize(2), 6u);
}

TEST(MenuFileFormat, ItemDecoderGivesTheHelpBlockOffset) {
  const std::vector<uint8_t> bytes = SmallMenuFileBytes();
  // 6 + 15 + 2 + 61 + 67 = 151, the first byte of the item head. The decoder can start there
  // directly because it needs only a position and the version.
  const size_t item_at = 6 + 15 + 2 + 61 + kMenuRecordSize;
  size_t pos = item_at;
  MenuItem item;
  size_t help_at = 0;
  ASSERT_TRUE(DecodeMenuItem(bytes, &pos, 2, &item, &help_at));
  // The block starts after the six-byte head and the 12 bytes up to and including the help flag:
  // 151 + 18 = 169.
  EXPECT_EQ(help_at, item_at + 6 + 12);
  // The 68 bytes of the help block lead from 169 to 237, the size of the file, so the item
  // consumes everything that is left.
  EXPECT_EQ(pos, bytes.size());
  ASSERT_TRUE(item.help.has_value());
  EXPECT_EQ(item.help->texts.size(), 1u);
}

TEST(MenuFileFormat, EveryCutOfTheFileIsRefused) {
  const std::vector<uint8_t> bytes = SmallMenuFileBytes();
  // Every proper prefix that ends inside the header or inside the menu
  // is an error; the header and both window flags alone (no menus) are a
  // whole file.
  const size_t menus_at = 6 + 15 + 2 + 61;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    MenuFileImage image;
    std::string error;
    const bool ok = DecodeMenuFile(
        std::span<const uint8_t>(bytes.data(), cut), &image, &error);
    // Only a cut at 84 succeeds: the position then equals the size and the menu loop never runs.
    // Cuts below 6 also lose the version header and fail as version 1 files too short for the
    // fixed fields.
    EXPECT_EQ(ok, cut == menus_at) << "cut at " << cut;
  }
}

// Each image breaks one limit by the smallest step: a title of 256 bytes, one version character
// instead of two, and 256 items. The message must be set as well, since callers have only that to
// tell the cases apart.
TEST(MenuFileFormat, RefusesWhatCannotBeStored) {
  MenuFileImage long_title = SmallMenuFile();
  long_title.menus[0].items[0].title = std::string(256, 'x');
  MenuFileImage bad_version = SmallMenuFile();
  bad_version.header.version_digits = "2";
  MenuFileImage too_many = SmallMenuFile();
  too_many.menus[0].items.resize(256);
  for (const MenuFileImage* image : {&long_title, &bad_version, &too_many}) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(EncodeMenuFile(*image, &bytes, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zr::menus::format
