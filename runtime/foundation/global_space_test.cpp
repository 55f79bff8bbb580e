#include "runtime/foundation/global_space.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace zr::foundation {
namespace {

struct AddressCase {
  uint32_t address;
  const char* text;
};

TEST(AddressEncodingTest, BothWays) {
  const AddressCase cases[] = {
      {0x00000000u, "00000000"},
      {0x12345678u, "87654321"},      // bytes 78 56 34 12, low nibble first
      {0xFFFFFFFFu, "????????"},
      {0xABCDEF01u, "10?>=<;:"},      // 01 EF CD AB
      {0x0000B800u, "008;0000"},      // offset 0xB800 in the low half
      {0x1A2B3C4Du, "=4<3;2:1"},
  };
  for (const AddressCase& c : cases) {
    EXPECT_EQ(EncodeAddress(c.address), c.text) << std::hex << c.address;
    EXPECT_EQ(DecodeAddress(c.text), c.address) << c.text;
  }
}

TEST(AddressEncodingTest, DecoderTakesOnlyTheLowFourBits) {
  // "87654321" spelled with other characters of the same low nibbles:
  // 'H' 0x48, 'w' 0x77, 'F' 0x46, 'u' 0x75, 'D' 0x44, 's' 0x73, 'B' 0x42, 'a' 0x61.
  EXPECT_EQ(DecodeAddress("HwFuDsBa"), 0x12345678u);
  // '\x8f' and 'o' (0x6F) carry nibble 15; 'P' (0x50) and 'p' carry 0.
  EXPECT_EQ(DecodeAddress("\x8foPp\x8foPp"), 0x000F000Fu | 0x00F000F0u);
  // Characters after the eighth are ignored.
  EXPECT_EQ(DecodeAddress("87654321ZZZZ"), 0x12345678u);
}

using Block = std::array<uint8_t, kGlobalSpaceSize>;

TEST(SignatureTest, BothFormsAreAccepted) {
  struct Case {
    const char* bytes;  // the first 9 bytes
    bool accepted;
  };
  const Case cases[] = {
      {"\x08TOLLGATE", true},   // length-prefixed
      {"TOLLGATE\0", true},     // 8 characters and a zero byte
      {"TOLLGATEX", true},      // read up to 8 characters only
      {"\x07TOLLGATE", false},  // wrong length byte
      {"\x08TOLLGAT_", false},
      {"tollgate\0", false},    // exact case
      {"TOLL\0GATE", false},    // the zero ends the text early
      {"\0\0\0\0\0\0\0\0\0", false},
  };
  for (const Case& c : cases) {
    uint8_t bytes[9];
    std::memcpy(bytes, c.bytes, 9);
    EXPECT_EQ(HoldsSignature(bytes, kGlobalSpaceSignature), c.accepted) << c.bytes + 1;
  }
}

TEST(GlobalSpaceViewTest, PrivateBlockLayoutToTheByte) {
  Block block{};
  GlobalSpaceView view(block.data());
  view.WriteHeader(kGlobalSpaceSignature);
  view.PreparePrivatePayload("KEEPSAKEPLUS");
  const uint8_t header[] = {8, 'T', 'O', 'L', 'L', 'G', 'A', 'T', 'E', 0x1B, 0x02, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(block.data(), header, sizeof(header)));
  EXPECT_EQ(block[13], 8);
  EXPECT_EQ(0, std::memcmp(block.data() + 14, "********", 8));
  EXPECT_EQ(block[22], 8);
  EXPECT_EQ(0, std::memcmp(block.data() + 23, "KEEPSAKE", 8)) << "system name cut to 8";
  EXPECT_EQ(block[31], 0);
  EXPECT_EQ(block[32], 20);
  EXPECT_EQ(0, std::memcmp(block.data() + 33, "Fenwick Lane Systems", 20));
  EXPECT_EQ(block[73], 0);
  EXPECT_EQ(block[538], 0x50);
  EXPECT_EQ(view.block_size(), 539u);
  EXPECT_EQ(view.operator_name(), "********");
  EXPECT_EQ(view.company_name(), "Fenwick Lane Systems");
}

TEST(GlobalSpaceViewTest, TextsAreBoundedByTheirFields) {
  Block block{};
  GlobalSpaceView view(block.data());
  EXPECT_TRUE(view.SetText(kOperatorName, "CHIEF   "));
  EXPECT_FALSE(view.SetText(kOperatorName, "NINECHARS")) << "too long: refused, not cut";
  EXPECT_EQ(view.operator_name(), "CHIEF   ");
  EXPECT_TRUE(view.SetText(kLaunchProgram, std::string(79, 'p')));
  EXPECT_FALSE(view.SetText(kLaunchProgram, std::string(80, 'p')));
  // A length byte beyond the field is read as the field's capacity, never
  // past the field.
  block[kSystemName.offset] = 200;
  EXPECT_EQ(view.system_name().size(), 8u);
  block[kRestartArguments.offset] = 255;
  EXPECT_EQ(view.restart_arguments().size(), 255u);
}

TEST(GlobalSpaceViewTest, ZeroTerminatedTextsAreConvertedInPlace) {
  Block block{};
  block.fill(0xEE);
  std::memcpy(block.data(), "TOLLGATE\0", 9);
  auto put = [&](TextField f, const char* text, size_t bytes) { std::memcpy(block.data() + f.offset, text, bytes); };
  put(kOperatorName, "ANNA\0", 5);
  put(kSystemName, "QXMENU12", 8);  // no zero within the 8: the field is full
  put(kCompanyName, "Two Rivers Co\0", 14);
  put(kLaunchProgram, "\0", 1);
  block[kSecurityLevelOffset] = 4;
  block[kStringFormOffset] = kStringFormZeroTerminated;
  GlobalSpaceView view(block.data());
  ASSERT_TRUE(view.ConvertZeroTerminatedTexts());
  EXPECT_EQ(block[kStringFormOffset], kStringFormPrefixed);
  EXPECT_EQ(view.operator_name(), "ANNA");
  EXPECT_EQ(block[kOperatorName.offset], 4);
  EXPECT_EQ(view.system_name(), "QXMENU12");
  EXPECT_EQ(view.company_name(), "Two Rivers Co");
  EXPECT_EQ(view.launch_program(), "");
  EXPECT_EQ(view.security_level(), 4);
  EXPECT_EQ(block[kLaunchParameters.offset], 0xEE) << "launch parameters are not converted";
  EXPECT_FALSE(view.ConvertZeroTerminatedTexts()) << "converted once only";
  EXPECT_EQ(view.operator_name(), "ANNA");
}

}  // namespace
}  // namespace zr::foundation
