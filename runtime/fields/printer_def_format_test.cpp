#include "runtime/fields/printer_def_format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zr::fields::format {
namespace {

TEST(PrinterDefFormat, RecordLayoutByteForByte) {
  std::array<uint8_t, kPrinterRecordSize> bytes;
  bytes.fill(0xAA);
  std::string error;
  ASSERT_TRUE(EncodePrinterRecord({"B", "\x1B" "E", "\x1B" "F "}, bytes,
                                  &error))
      << error;
  std::array<uint8_t, kPrinterRecordSize> expected{};
  expected[0] = 1;
  expected[1] = 'B';
  expected[2] = 2;
  expected[3] = 0x1B;
  expected[4] = 'E';
  expected[53] = 3;
  expected[54] = 0x1B;
  expected[55] = 'F';
  expected[56] = ' ';
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(DecodePrinterRecord(bytes),
            (PrinterCode{"B", "\x1B" "E", "\x1B" "F "}));
}

TEST(PrinterDefFormat, RefusesCodesAndTextsThatDoNotFit) {
  const PrinterCode cases[] = {{"", "", ""},
                               {"AB", "", ""},
                               {"A", std::string(51, 'x'), ""},
                               {"A", "", std::string(51, 'x')}};
  for (const PrinterCode& c : cases) {
    std::array<uint8_t, kPrinterRecordSize> bytes{};
    std::string error;
    EXPECT_FALSE(EncodePrinterRecord(c, bytes, &error)) << c.code;
    EXPECT_FALSE(error.empty());
  }
  std::array<uint8_t, kPrinterRecordSize> bytes{};
  std::string error;
  EXPECT_TRUE(EncodePrinterRecord({"A", std::string(50, 'x'), ""}, bytes,
                                  &error));
}

TEST(PrinterDefFormat, OverlongLengthBytesAreReadAsTheCapacity) {
  std::array<uint8_t, kPrinterRecordSize> bytes{};
  bytes[0] = 9;
  bytes[1] = 'N';
  bytes[2] = 200;
  bytes[53] = 51;
  const PrinterCode code = DecodePrinterRecord(bytes);
  EXPECT_EQ(code.code, "N");
  EXPECT_EQ(code.first.size(), 50u);
  EXPECT_EQ(code.second.size(), 50u);
}

TEST(PrinterDefFormat, WholeFileAndLookup) {
  const std::vector<PrinterCode> codes = {
      {"N", "", ""}, {"B", "on  ", "off"}, {"B", "second", ""}};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodePrinterDefinitions(codes, &bytes, &error));
  ASSERT_EQ(bytes.size(), 3 * kPrinterRecordSize);
  std::vector<PrinterCode> read;
  ASSERT_TRUE(DecodePrinterDefinitions(bytes, &read, &error));
  EXPECT_EQ(read, codes);
  const PrinterCode* bold = FindPrinterCode(read, 'B');
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(TrimControlText(bold->first), "on");
  EXPECT_EQ(FindPrinterCode(read, 'X'), nullptr);

  bytes.resize(bytes.size() - 4);
  EXPECT_FALSE(DecodePrinterDefinitions(bytes, &read, &error));
  EXPECT_EQ(read.size(), 2u);
}

TEST(PrinterDefFormat, TrimRemovesOnlyTrailingBlanks) {
  EXPECT_EQ(TrimControlText("  a b  "), "  a b");
  EXPECT_EQ(TrimControlText("   "), "");
  EXPECT_EQ(TrimControlText(""), "");
}

}  // namespace
}  // namespace zr::fields::format
