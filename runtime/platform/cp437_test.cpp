#include "runtime/platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace zr::platform {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(seen.insert(ch).second) << "byte " << b << " shares its glyph";
  }
}

TEST(Cp437, TypedCharactersComeBackToTheirByte) {
  // Every byte that can be typed (printable ASCII and 128..255) round-trips;
  // the pictures of the control codes cannot be typed.
  for (int b = 0; b < 256; ++b) {
    uint8_t back = 0;
    const bool typed = (b >= 32 && b < 127) || b >= 128;
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)), &back), typed)
        << "byte " << b;
    if (typed) {
      EXPECT_EQ(back, b);
    }
  }
}

TEST(Cp437, GlyphsOfWellKnownBytes) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } kCases[] = {
      {0, " "},     {1, "☺"},   {2, "☻"},   {3, "♥"},   {7, "•"},   {8, "◘"},
      {10, "◙"},    {13, "♪"},  {15, "☼"},  {16, "►"},  {19, "‼"},  {20, "¶"},
      {21, "§"},    {24, "↑"},  {27, "←"},  {28, "∟"},  {31, "▼"},  {'A', "A"},
      {127, "⌂"},   {128, "Ç"}, {130, "é"}, {154, "Ü"}, {158, "₧"}, {176, "░"},
      {179, "│"},   {186, "║"}, {191, "┐"}, {192, "└"}, {196, "─"}, {201, "╔"},
      {205, "═"},   {217, "┘"}, {218, "┌"}, {219, "█"}, {223, "▀"}, {224, "α"},
      {225, "ß"},   {227, "π"}, {236, "∞"}, {241, "±"}, {248, "°"}, {250, "·"},
      {251, "√"},   {253, "²"}, {254, "■"}, {255, "\u00A0"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Cp437ToUtf8(c.byte), c.utf8) << "byte " << int(c.byte);
  }
}

TEST(Cp437, LookAlikesAndCharactersWithoutAByte) {
  const struct {
    char32_t ch;
    bool found;
    uint8_t byte;
  } kCases[] = {
      {U'\u03B2', true, 225},   // Greek beta shows as the sharp s
      {U'\u03BC', true, 230},   // Greek mu as the micro sign
      {U'\u2126', true, 234},   // ohm sign as omega
      {U'\u20AC', false, 0},    // euro sign
      {U'\u263A', false, 0},    // the picture of 1 would be Ctrl-A
      {U'\u00C0', false, 0},    // A grave is not in the set
      {U'\x7F', false, 0},
      {U'\x1F600', false, 0},
  };
  for (const auto& c : kCases) {
    uint8_t byte = 0;
    EXPECT_EQ(UnicodeToCp437(c.ch, &byte), c.found) << std::hex << uint32_t(c.ch);
    if (c.found) {
      EXPECT_EQ(byte, c.byte);
    }
  }
}

TEST(Utf8, DecodesWholeTruncatedAndBadCharacters) {
  const struct {
    std::string text;
    int length;
    char32_t ch;
  } kCases[] = {
      {"a", 1, U'a'},
      {"\xC3\xA9", 2, U'\u00E9'},
      {"\xE2\x94\x80", 3, U'\u2500'},
      {"\xF0\x9F\x98\x80", 4, U'\x1F600'},
      {"\xC3", 0, 0},            // the rest has not come yet
      {"\xE2\x94", 0, 0},
      {"\x80", -1, 0},           // a continuation byte cannot start
      {"\xC0\xAF", -1, 0},       // overlong
      {"\xE0\x80\xAF", -1, 0},   // overlong
      {"\xED\xA0\x80", -1, 0},   // surrogate
      {"\xF5\x80\x80\x80", -1, 0},
      {"\xC3" "A", -1, 0},       // broken by an ASCII byte
  };
  for (const auto& c : kCases) {
    char32_t ch = 0;
    EXPECT_EQ(DecodeUtf8(c.text.data(), c.text.size(), &ch), c.length) << c.text;
    if (c.length > 0) {
      EXPECT_EQ(ch, c.ch);
    }
  }
}

TEST(Utf8, EncodesEveryLengthAndReplacesInvalidCodePoints) {
  const struct {
    char32_t ch;
    std::string utf8;
  } kCases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u2500', "\xE2\x94\x80"},
      {U'\x1F600', "\xF0\x9F\x98\x80"},
      {char32_t(0xD800), "\xEF\xBF\xBD"},
      {char32_t(0x110000), "\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    std::string out;
    AppendUtf8(c.ch, &out);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Cp437, Utf8TextsBecomeTheBytesThatShowThem) {
  EXPECT_EQ(Utf8ToCp437("/home/zoë/Catalogue é"), "/home/zo\x89/Catalogue \x82");
  EXPECT_EQ(Utf8ToCp437("price \xE2\x82\xAC 5"), "price ? 5");  // the euro sign has no byte
  EXPECT_EQ(Utf8ToCp437("bad \xFF byte"), "bad ? byte");
  EXPECT_EQ(Utf8ToCp437("cut \xC3"), "cut ?");
  EXPECT_EQ(Utf8ToCp437(""), "");
}

}  // namespace
}  // namespace zr::platform
