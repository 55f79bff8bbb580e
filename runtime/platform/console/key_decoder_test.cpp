#include "runtime/platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "runtime/platform/console/terminfo.h"

namespace zr::platform {
namespace {

// The key map of a terminal type, from the machine's terminfo.
std::unique_ptr<KeyMap> MapFor(const std::string& term) {
  TerminalDescription d;
  std::string error;
  if (!ReadTerminalDescription(term, -1, &d, &error)) return nullptr;
  return std::make_unique<KeyMap>(BuildKeyMap(
      d.keys, term == "linux" ? FunctionKeyStyle::kLinuxConsole : FunctionKeyStyle::kXterm));
}

std::vector<DecodedKey> DecodeAll(KeyDecoder* decoder, const std::string& bytes,
                                  bool byte_by_byte) {
  if (byte_by_byte) {
    for (char c : bytes) decoder->Feed(std::string_view(&c, 1));
  } else {
    decoder->Feed(bytes);
  }
  decoder->Flush();
  std::vector<DecodedKey> out;
  DecodedKey d;
  while (decoder->Next(&d)) out.push_back(d);
  return out;
}

std::vector<Key> KeysOf(const std::vector<DecodedKey>& decoded) {
  std::vector<Key> keys;
  for (const DecodedKey& d : decoded) {
    if (d.kind == DecodedKey::Kind::kKey) keys.push_back(d.key);
  }
  return keys;
}

struct TermCase {
  const char* terms;  // "*" for every terminal type, else a list
  const char* bytes;
  uint8_t code;
  bool extended;
};

// What each terminal sends for a key, and the code it must give.
const TermCase kTermCases[] = {
    {"*", "\x1b" "OP", 187, true},              // F1 (xterm, tmux, screen)
    {"*", "\x1b[21~", 196, true},               // F10
    {"*", "\x1b[23~", 133, true},               // F11
    {"*", "\x1b[24~", 134, true},               // F12
    {"*", "\x1b[15~", 191, true},               // F5
    {"*", "\x1b[2~", 210, true},                // Ins
    {"*", "\x1b[3~", 211, true},                // Del
    {"*", "\x1b[5~", 201, true},                // PgUp
    {"*", "\x1b[6~", 209, true},                // PgDn
    {"*", "\x1b[A", 200, true},                 // Up, cursor mode
    {"*", "\x1b" "OA", 200, true},              // Up, application mode
    {"*", "\x1b[B", 208, true},
    {"*", "\x1b[D", 203, true},
    {"*", "\x1b[C", 205, true},
    {"*", "\x1b[1~", 199, true},                // Home (vt220 form)
    {"*", "\x1b[4~", 207, true},                // End
    {"*", "\x1b[H", 199, true},
    {"*", "\x1b[F", 207, true},
    {"*", "\x1b[1;5D", 243, true},              // Ctrl-Left
    {"*", "\x1b[1;5C", 244, true},              // Ctrl-Right
    {"*", "\x1b[1;5H", 247, true},              // Ctrl-Home
    {"*", "\x1b[1;5F", 245, true},              // Ctrl-End
    {"*", "\x1b[5;5~", 132, true},              // Ctrl-PgUp
    {"*", "\x1b[6;5~", 246, true},              // Ctrl-PgDn
    {"*", "\x1b[1;2P", 212, true},              // Shift-F1
    {"*", "\x1b[21;2~", 221, true},             // Shift-F10
    {"*", "\x1b[1;5P", 222, true},              // Ctrl-F1
    {"*", "\x1b[21;5~", 231, true},             // Ctrl-F10
    {"*", "\x1b[1;3P", 232, true},              // Alt-F1
    {"*", "\x1b[21;3~", 241, true},             // Alt-F10
    {"*", "\x1b[23;2~", 135, true},             // Shift-F11
    {"*", "\x1b[Z", 143, true},                 // Shift-Tab
    {"*", "\x1bx", 173, true},                  // Alt-X
    {"*", "\x1bX", 173, true},
    {"*", "\x1bl", 166, true},                  // Alt-L
    {"*", "\x1b" "1", 248, true},               // Alt-1
    {"*", "\x1b" "9", 128, true},               // Alt-9
    {"*", "\x1b\r", 156, true},                 // Alt-Enter
    {"*", "\xc3\xa9", 130, false},              // é typed
    {"*", "\xc3\x87", 128, false},              // Ç typed
    {"*", "\xc2\xbd", 171, false},              // ½ typed
    {"*", "\r", 13, false},                     // Enter
    {"*", "\t", 9, false},
    {"*", "\x7f", 8, false},                    // Backspace
    {"*", "\x08", 8, false},
    {"*", "\x03", 3, false},                    // Ctrl-C
    {"*", "\x13", 19, false},                   // Ctrl-S
    {"*", "\x11", 17, false},                   // Ctrl-Q
    {"*", "\x1a", 26, false},                   // Ctrl-Z
    {"*", "a", 'a', false},
    {"*", "<", '<', false},
    {"xterm-256color tmux-256color", "\x1b" "OH", 199, true},
    {"xterm-256color tmux-256color", "\x1b" "OF", 207, true},
    {"xterm-256color tmux-256color", "\x1b[1;5A", 200, true},  // Ctrl-Up
    {"linux", "\x1b[[A", 187, true},            // F1 on the Linux console
    {"linux", "\x1b[[E", 191, true},            // F5
    {"linux", "\x1b[17~", 192, true},           // F6
    {"linux", "\x1b[25~", 214, true},           // Shift-F3 (sent as F13)
    {"linux", "\x1b[34~", 221, true},           // Shift-F10 (sent as F20)
    {"linux", "\x1b\t", 143, true},             // Shift-Tab there
};

class KeyDecoderByTerminal : public ::testing::TestWithParam<std::string> {};

TEST_P(KeyDecoderByTerminal, KeysOfTheTerminalGiveTheirCodes) {
  const std::string term = GetParam();
  std::unique_ptr<KeyMap> map = MapFor(term);
  if (!map) GTEST_SKIP() << "no terminfo entry for " << term;
  for (const TermCase& c : kTermCases) {
    const std::string terms = c.terms;
    if (terms != "*" && (" " + terms + " ").find(" " + term + " ") == std::string::npos) {
      continue;
    }
    for (bool byte_by_byte : {false, true}) {
      KeyDecoder decoder(*map);
      const std::vector<DecodedKey> decoded = DecodeAll(&decoder, c.bytes, byte_by_byte);
      ASSERT_EQ(decoded.size(), 1u) << term << " " << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(decoded[0].kind, DecodedKey::Kind::kKey) << term;
      EXPECT_EQ(decoded[0].key.code, c.code)
          << term << " " << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(decoded[0].key.extended, c.extended)
          << term << " " << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(decoded[0].bytes, c.bytes) << term;
    }
  }
}

TEST_P(KeyDecoderByTerminal, TerminfoKeysOfTheEntryAreKnown) {
  // Every key sequence the entry defines decodes to a key (none is taken
  // for an Alt-character or an unknown sequence).
  const std::string term = GetParam();
  TerminalDescription d;
  std::string error;
  if (!ReadTerminalDescription(term, -1, &d, &error)) GTEST_SKIP() << error;
  KeyMap map = BuildKeyMap(d.keys, term == "linux" ? FunctionKeyStyle::kLinuxConsole
                                                   : FunctionKeyStyle::kXterm);
  ASSERT_FALSE(d.keys.empty());
  for (const auto& [name, value] : d.keys) {
    if (value.size() < 2 || value[0] != '\x1b') continue;
    if (name.rfind("kf", 0) == 0 && std::stoi(name.substr(2)) > 20 && term == "linux") continue;
    KeyDecoder decoder(map);
    const std::vector<Key> keys = KeysOf(DecodeAll(&decoder, value, false));
    ASSERT_EQ(keys.size(), 1u) << term << " " << name;
    EXPECT_TRUE(keys[0].extended || keys[0].code == 13) << term << " " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderByTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color",
                                           "screen-256color", "linux"));

class KeyDecoderTest : public ::testing::Test {
 protected:
  KeyDecoderTest() : decoder_(BuildKeyMap({}, FunctionKeyStyle::kXterm)) {}
  std::vector<DecodedKey> Decode(const std::string& bytes) {
    return DecodeAll(&decoder_, bytes, false);
  }
  KeyDecoder decoder_;
};

TEST_F(KeyDecoderTest, EscIsHeldUntilTheDelayPasses) {
  decoder_.Feed("\x1b");
  EXPECT_TRUE(decoder_.Holding());
  EXPECT_FALSE(decoder_.KeyReady());
  decoder_.Flush();
  DecodedKey d;
  ASSERT_TRUE(decoder_.Next(&d));
  EXPECT_EQ(d.key.code, 27);
  EXPECT_FALSE(d.key.extended);
  EXPECT_FALSE(decoder_.Holding());
}

TEST_F(KeyDecoderTest, SequencesSplitAcrossReadsStillDecode) {
  decoder_.Feed("\x1b[1;");
  EXPECT_TRUE(decoder_.Holding());
  decoder_.Feed("5D");
  EXPECT_FALSE(decoder_.Holding());
  ASSERT_TRUE(decoder_.KeyReady());
  DecodedKey d;
  ASSERT_TRUE(decoder_.Next(&d));
  EXPECT_EQ(d.key.code, 243);
}

TEST_F(KeyDecoderTest, MixedInput) {
  const struct {
    std::string bytes;
    std::vector<std::pair<int, bool>> keys;  // code, extended
  } kCases[] = {
      {"\x1b\x1b", {{27, false}, {27, false}}},         // Esc pressed twice
      {"\x1b\x1b[A", {{200, true}}},                     // Alt-Up as Esc + Up
      {"\x1b[", {{154, true}}},                          // Alt-[ alone
      {"\x1bO", {{152, true}}},                          // Alt-O alone
      {"\x1b[99~a", {{'a', false}}},                     // unknown sequence skipped
      {"\x1b[?1;2cb", {{'b', false}}},                   // a terminal report skipped
      {"\x1b[A\x1b[B", {{200, true}, {208, true}}},
      {"ab\x1b[21~c", {{'a', false}, {'b', false}, {196, true}, {'c', false}}},
      {"\xe2\x82\xac", {}},                              // euro sign: no byte
      {"x\xff" "y", {{'x', false}, {'y', false}}},       // a stray byte dropped
      {"\xc3", {}},                                      // cut off character
      {std::string("\0", 1), {}},
      {"\xe2\x94\x80", {{196, false}}},                  // a typed box line
  };
  for (const auto& c : kCases) {
    const std::vector<Key> keys = KeysOf(Decode(c.bytes));
    ASSERT_EQ(keys.size(), c.keys.size()) << ::testing::PrintToString(c.bytes);
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].code, c.keys[i].first) << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(keys[i].extended, c.keys[i].second) << ::testing::PrintToString(c.bytes);
    }
  }
}

TEST_F(KeyDecoderTest, AltUpFromEscPrefixHasTheAltFlag) {
  const std::vector<Key> keys = KeysOf(Decode("\x1b\x1b[A"));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys[0].alt);
}

TEST_F(KeyDecoderTest, PasteArrivesAsTypedCharacters) {
  const std::vector<Key> keys =
      KeysOf(Decode("\x1b[200~a\x1b[Ab\r\nc\n\xc3\xa9\xe2\x82\xac\t\x1b[201~\x1b[A"));
  // Inside the paste an escape sequence is not a key: Esc is dropped and
  // "[A" are characters; CR LF is one Enter.
  const std::vector<std::pair<int, bool>> expected = {
      {'a', false}, {'[', false}, {'A', false}, {'b', false}, {13, false}, {'c', false},
      {13, false},  {130, false}, {9, false},   {200, true}};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].code, expected[i].first) << i;
    EXPECT_EQ(keys[i].extended, expected[i].second) << i;
  }
}

TEST_F(KeyDecoderTest, PasteEndSplitAcrossReads) {
  decoder_.Feed("\x1b[200~x\x1b[20");
  decoder_.Feed("1~y");
  decoder_.Flush();
  std::vector<DecodedKey> all;
  DecodedKey d;
  while (decoder_.Next(&d)) all.push_back(d);
  const std::vector<Key> keys = KeysOf(all);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].code, 'x');
  EXPECT_EQ(keys[1].code, 'y');
}

TEST_F(KeyDecoderTest, MouseReportsBecomeKeys) {
  const struct {
    std::string bytes;
    bool is_key;
    uint8_t code;
    bool extended;
  } kCases[] = {
      {"\x1b[<0;10;5M", true, 13, false},    // left button: Enter
      {"\x1b[<2;1;1M", true, 27, false},     // right button: Esc
      {"\x1b[<1;80;25M", true, 187, true},   // middle button: F1
      {"\x1b[<64;3;3M", true, 200, true},    // wheel up: Up
      {"\x1b[<65;3;3M", true, 208, true},    // wheel down: Down
      {"\x1b[<0;10;5m", false, 0, false},    // release
      {"\x1b[<32;4;4M", false, 0, false},    // drag movement
      {"\x1b[<16;1;1M", true, 13, false},    // Ctrl-left button is still left
      {"\x1b[M !!", true, 13, false},        // the older form, left
      {"\x1b[M\"!!", true, 27, false},       // right
      {"\x1b[M#!!", false, 0, false},        // release
      {"\x1b[M`!!", true, 200, true},        // wheel up
  };
  for (const auto& c : kCases) {
    const std::vector<DecodedKey> decoded = Decode(c.bytes);
    ASSERT_EQ(decoded.size(), 1u) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded[0].kind == DecodedKey::Kind::kKey, c.is_key)
        << ::testing::PrintToString(c.bytes);
    if (!c.is_key) continue;
    EXPECT_TRUE(decoded[0].key.mouse);
    EXPECT_EQ(decoded[0].key.code, c.code) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded[0].key.extended, c.extended) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(KeyDecoderTest, MalformedMouseReportIsSkippedWhole) {
  const std::vector<Key> keys = KeysOf(Decode("\x1b[<0;x;5Mq"));
  // "\x1b[<0;" is dropped up to the bad byte; the rest is typed text.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().code, 'q');
  for (const Key& k : keys) EXPECT_FALSE(k.mouse);
}

TEST(KeyMapTest, TerminfoMeaningWinsOverTheBuiltInTable) {
  // An entry that says ESC [ 1 ~ is Insert keeps that meaning.
  KeyMap map = BuildKeyMap({{"kich1", "\x1b[1~"}}, FunctionKeyStyle::kXterm);
  KeyDecoder decoder(map);
  const std::vector<Key> keys = KeysOf(DecodeAll(&decoder, "\x1b[1~", false));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].code, 210);
}

TEST(KeyMapTest, ExtendedCapabilitiesByName) {
  const struct {
    const char* name;
    const char* value;
    uint8_t code;
  } kCases[] = {
      {"kLFT5", "\x1b[900a", 243}, {"kRIT5", "\x1b[900b", 244},
      {"kHOM5", "\x1b[900c", 247}, {"kEND5", "\x1b[900d", 245},
      {"kPRV5", "\x1b[900e", 132}, {"kNXT5", "\x1b[900f", 246},
      {"kf13", "\x1b[900g", 212},  {"kf22", "\x1b[900h", 221},
      {"kf25", "\x1b[900i", 222},  {"kf49", "\x1b[900j", 232},
      {"kf23", "\x1b[900k", 135},  {"kcbt", "\x1b[900l", 143},
  };
  for (const auto& c : kCases) {
    KeyMap map = BuildKeyMap({{c.name, c.value}}, FunctionKeyStyle::kXterm);
    KeyDecoder decoder(map);
    const std::vector<Key> keys = KeysOf(DecodeAll(&decoder, c.value, false));
    ASSERT_EQ(keys.size(), 1u) << c.name;
    EXPECT_EQ(keys[0].code, c.code) << c.name;
  }
}

}  // namespace
}  // namespace zr::platform
