/*
 * Checks the decoder at two levels. The parameterized and every-key tests build maps from the
 * machine's terminfo entries and compare codes with tables of what each terminal sends, so their
 * outcome depends on which entries are installed. The other tests use the built-in sequences, some
 * with a capability of their own added, and need no terminfo. Most cases go through DecodeAll,
 * which feeds, flushes and drains a decoder; the tests about held bytes call Feed and Flush
 * themselves, because the moment at which a key comes out is what they check.
 */
#include "runtime/platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "runtime/platform/console/terminfo.h"

namespace zr::platform {
namespace {

// The key map of a terminal type, from the machine's terminfo.
std::unique_ptr<KeyMap> MapFor(const std::string& term) {
  // The function-key style follows the terminal name, as kf13 means different keys in the two
  // styles. A null result means that the entry could not be read; one caller skips on it and
  // another fails.
  TerminalDescription d;
  std::string error;
  if (!ReadTerminalDescription(term, -1, &d, &error)) return nullptr;
  return std::make_unique<KeyMap>(BuildKeyMap(
      d.keys, term == "linux" ? FunctionKeyStyle::kLinuxConsole : FunctionKeyStyle::kXterm));
}

// The closing Flush turns held bytes into items, so a lone Esc or a cut-off sequence appears in
// the result too. Afterwards the decoder holds no bytes and no items, and can be used again as
// long as no paste was left open.
std::vector<DecodedKey> DecodeAll(KeyDecoder* decoder, const std::string& bytes,
                                  bool byte_by_byte) {
  if (byte_by_byte) {
    // Single bytes make the decoder pass through each held state. The view of c may end with the
    // loop step, because Feed appends the byte to its own buffer.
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

// Leaves out unknown, dropped and ignored items, so an empty result can still mean that bytes were
// consumed.
std::vector<Key> KeysOf(const std::vector<DecodedKey>& decoded) {
  std::vector<Key> keys;
  for (const DecodedKey& d : decoded) {
    if (d.kind == DecodedKey::Kind::kKey) keys.push_back(d.key);
  }
  return keys;
}

struct TermCase {
  // A list has its names separated by single spaces; the test matches whole names.
  const char* terms;  // "*" for every terminal type, else a list
  // Some literals are split, as in "\x1b" "1", because a hex escape would otherwise take in the
  // hex digits that follow it.
  const char* bytes;
  // The code alone does not name a key: 128 is Alt-9 when extended is true and a typed Ç when it
  // is false.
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
  // A machine without this entry skips the test here, while the every-key test below reports a
  // failure.
  if (!map) GTEST_SKIP() << "no terminfo entry for " << term;
  for (const TermCase& c : kTermCases) {
    const std::string terms = c.terms;
    // The added spaces make the search match whole names, also at the ends of the list, so a name
    // that is part of a longer one does not count.
    if (terms != "*" && (" " + terms + " ").find(" " + term + " ") == std::string::npos) {
      continue;
    }
    // Both ways of feeding must agree: in one piece, and byte by byte with waits inside the
    // sequence.
    for (bool byte_by_byte : {false, true}) {
      KeyDecoder decoder(*map);
      const std::vector<DecodedKey> decoded = DecodeAll(&decoder, c.bytes, byte_by_byte);
      // Has to be an ASSERT, since the checks below read decoded[0]. A second item would mean that
      // the sequence was cut in two.
      ASSERT_EQ(decoded.size(), 1u) << term << " " << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(decoded[0].kind, DecodedKey::Kind::kKey) << term;
      EXPECT_EQ(decoded[0].key.code, c.code)
          << term << " " << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(decoded[0].key.extended, c.extended)
          << term << " " << ::testing::PrintToString(c.bytes);
      // The item must account for the whole input, not just yield the right code.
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
  // Without this check an entry that lists no keys would pass the loop below without testing
  // anything.
  ASSERT_FALSE(d.keys.empty());
  for (const auto& [name, value] : d.keys) {
    // The same filter as in BuildKeyMap: such values are not put in the map.
    if (value.size() < 2 || value[0] != '\x1b') continue;
    // In the Linux console style kf21 and above have no key, so BuildKeyMap leaves them out. The
    // "kf" test comes first because std::stoi throws when the rest is not a number.
    if (name.rfind("kf", 0) == 0 && std::stoi(name.substr(2)) > 20 && term == "linux") continue;
    KeyDecoder decoder(map);
    const std::vector<Key> keys = KeysOf(DecodeAll(&decoder, value, false));
    ASSERT_EQ(keys.size(), 1u) << term << " " << name;
    // Terminal keys have extended codes except for Enter, which the keypad capability kent yields
    // as plain 13.
    EXPECT_TRUE(keys[0].extended || keys[0].code == 13) << term << " " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyDecoderByTerminal,
                         ::testing::Values("xterm-256color", "tmux-256color",
                                           "screen-256color", "linux"));

// Every key of the system's key-code table, as each kind of terminal sends
// it: xterm-256color (keypad transmit mode on, as the console sets it),
// tmux-256color (also what tmux sends under screen-256color) and the Linux
// console, where Ctrl-cursor keys send the bytes of the plain keys and the
// console's shift state at the key tells them apart. An empty sequence is a
// key the terminal cannot send (Alt-F1 switches virtual consoles).
struct EveryKeyCase {
  // Also the text KeyName must return for the decoded key, so the spelling matters.
  const char* name;
  uint8_t code;
  bool extended;
  const char* xterm;
  const char* tmux;
  const char* linux_bytes;
  // Applied only in the Linux console run; the other terminals put the modifiers into the bytes.
  uint8_t linux_shift;  // kConsole*Bit of the shift state
};

constexpr uint8_t kCtrl = kConsoleCtrlBit;
constexpr uint8_t kShift = kConsoleShiftBit;

// In the last bytes column several keys share a sequence. Shift-F1 and F11 both send ESC [ 23~:
// with shift state 0 it must stay F11, code 133, and with kShift it must become Shift-F1, code
// 212.
const EveryKeyCase kEveryKey[] = {
    {"F1", 187, true, "\x1bOP", "\x1bOP", "\x1b[[A", 0},
    {"F2", 188, true, "\x1bOQ", "\x1bOQ", "\x1b[[B", 0},
    {"F3", 189, true, "\x1bOR", "\x1bOR", "\x1b[[C", 0},
    {"F4", 190, true, "\x1bOS", "\x1bOS", "\x1b[[D", 0},
    {"F5", 191, true, "\x1b[15~", "\x1b[15~", "\x1b[[E", 0},
    {"F6", 192, true, "\x1b[17~", "\x1b[17~", "\x1b[17~", 0},
    {"F7", 193, true, "\x1b[18~", "\x1b[18~", "\x1b[18~", 0},
    {"F8", 194, true, "\x1b[19~", "\x1b[19~", "\x1b[19~", 0},
    {"F9", 195, true, "\x1b[20~", "\x1b[20~", "\x1b[20~", 0},
    {"F10", 196, true, "\x1b[21~", "\x1b[21~", "\x1b[21~", 0},
    {"F11", 133, true, "\x1b[23~", "\x1b[23~", "\x1b[23~", 0},
    {"F12", 134, true, "\x1b[24~", "\x1b[24~", "\x1b[24~", 0},
    {"Shift-F1", 212, true, "\x1b[1;2P", "\x1b[1;2P", "\x1b[23~", kShift},
    {"Shift-F2", 213, true, "\x1b[1;2Q", "\x1b[1;2Q", "\x1b[24~", kShift},
    {"Shift-F3", 214, true, "\x1b[1;2R", "\x1b[1;2R", "\x1b[25~", kShift},
    {"Shift-F10", 221, true, "\x1b[21;2~", "\x1b[21;2~", "\x1b[34~", kShift},
    {"Ctrl-F1", 222, true, "\x1b[1;5P", "\x1b[1;5P", "\x1b[[A", kCtrl},
    {"Ctrl-F10", 231, true, "\x1b[21;5~", "\x1b[21;5~", "\x1b[21~", kCtrl},
    {"Alt-F1", 232, true, "\x1b[1;3P", "\x1b[1;3P", "", 0},
    {"Alt-F10", 241, true, "\x1b[21;3~", "\x1b[21;3~", "", 0},
    {"Shift-Tab", 143, true, "\x1b[Z", "\x1b[Z", "\x1b\t", 0},
    {"Home", 199, true, "\x1bOH", "\x1b[1~", "\x1b[1~", 0},
    {"Up", 200, true, "\x1bOA", "\x1bOA", "\x1b[A", 0},
    {"PgUp", 201, true, "\x1b[5~", "\x1b[5~", "\x1b[5~", 0},
    {"Left", 203, true, "\x1bOD", "\x1bOD", "\x1b[D", 0},
    {"Right", 205, true, "\x1bOC", "\x1bOC", "\x1b[C", 0},
    {"End", 207, true, "\x1bOF", "\x1b[4~", "\x1b[4~", 0},
    {"Down", 208, true, "\x1bOB", "\x1bOB", "\x1b[B", 0},
    {"PgDn", 209, true, "\x1b[6~", "\x1b[6~", "\x1b[6~", 0},
    {"Ins", 210, true, "\x1b[2~", "\x1b[2~", "\x1b[2~", 0},
    {"Del", 211, true, "\x1b[3~", "\x1b[3~", "\x1b[3~", 0},
    {"Ctrl-Left", 243, true, "\x1b[1;5D", "\x1b[1;5D", "\x1b[D", kCtrl},
    {"Ctrl-Right", 244, true, "\x1b[1;5C", "\x1b[1;5C", "\x1b[C", kCtrl},
    {"Ctrl-End", 245, true, "\x1b[1;5F", "\x1b[1;5F", "\x1b[4~", kCtrl},
    {"Ctrl-PgDn", 246, true, "\x1b[6;5~", "\x1b[6;5~", "\x1b[6~", kCtrl},
    {"Ctrl-Home", 247, true, "\x1b[1;5H", "\x1b[1;5H", "\x1b[1~", kCtrl},
    {"Ctrl-PgUp", 132, true, "\x1b[5;5~", "\x1b[5;5~", "\x1b[5~", kCtrl},
    {"Alt-Q", 144, true, "\x1bq", "\x1bq", "\x1bq", 0},
    {"Alt-W", 145, true, "\x1bw", "\x1bw", "\x1bw", 0},
    {"Alt-E", 146, true, "\x1b" "e", "\x1b" "e", "\x1b" "e", 0},
    {"Alt-R", 147, true, "\x1br", "\x1br", "\x1br", 0},
    {"Alt-T", 148, true, "\x1bt", "\x1bt", "\x1bt", 0},
    {"Alt-Y", 149, true, "\x1by", "\x1by", "\x1by", 0},
    {"Alt-U", 150, true, "\x1bu", "\x1bu", "\x1bu", 0},
    {"Alt-I", 151, true, "\x1bi", "\x1bi", "\x1bi", 0},
    {"Alt-O", 152, true, "\x1bo", "\x1bo", "\x1bo", 0},
    {"Alt-P", 153, true, "\x1bp", "\x1bp", "\x1bp", 0},
    {"Alt-A", 158, true, "\x1b" "a", "\x1b" "a", "\x1b" "a", 0},
    {"Alt-S", 159, true, "\x1bs", "\x1bs", "\x1bs", 0},
    {"Alt-D", 160, true, "\x1b" "d", "\x1b" "d", "\x1b" "d", 0},
    {"Alt-F", 161, true, "\x1b" "f", "\x1b" "f", "\x1b" "f", 0},
    {"Alt-G", 162, true, "\x1bg", "\x1bg", "\x1bg", 0},
    {"Alt-H", 163, true, "\x1bh", "\x1bh", "\x1bh", 0},
    {"Alt-J", 164, true, "\x1bj", "\x1bj", "\x1bj", 0},
    {"Alt-K", 165, true, "\x1bk", "\x1bk", "\x1bk", 0},
    {"Alt-L", 166, true, "\x1bl", "\x1bl", "\x1bl", 0},
    {"Alt-Z", 172, true, "\x1bz", "\x1bz", "\x1bz", 0},
    {"Alt-X", 173, true, "\x1bx", "\x1bx", "\x1bx", 0},
    {"Alt-C", 174, true, "\x1b" "c", "\x1b" "c", "\x1b" "c", 0},
    {"Alt-V", 175, true, "\x1bv", "\x1bv", "\x1bv", 0},
    {"Alt-B", 176, true, "\x1b" "b", "\x1b" "b", "\x1b" "b", 0},
    {"Alt-N", 177, true, "\x1bn", "\x1bn", "\x1bn", 0},
    {"Alt-M", 178, true, "\x1bm", "\x1bm", "\x1bm", 0},
    {"Alt-1", 248, true, "\x1b" "1", "\x1b" "1", "\x1b" "1", 0},
    {"Alt-2", 249, true, "\x1b" "2", "\x1b" "2", "\x1b" "2", 0},
    {"Alt-3", 250, true, "\x1b" "3", "\x1b" "3", "\x1b" "3", 0},
    {"Alt-4", 251, true, "\x1b" "4", "\x1b" "4", "\x1b" "4", 0},
    {"Alt-5", 252, true, "\x1b" "5", "\x1b" "5", "\x1b" "5", 0},
    {"Alt-6", 253, true, "\x1b" "6", "\x1b" "6", "\x1b" "6", 0},
    {"Alt-7", 254, true, "\x1b" "7", "\x1b" "7", "\x1b" "7", 0},
    {"Alt-8", 255, true, "\x1b" "8", "\x1b" "8", "\x1b" "8", 0},
    {"Alt-9", 128, true, "\x1b" "9", "\x1b" "9", "\x1b" "9", 0},
    {"Alt-0", 129, true, "\x1b" "0", "\x1b" "0", "\x1b" "0", 0},
    {"Alt-Minus", 130, true, "\x1b-", "\x1b-", "\x1b-", 0},
    {"Alt-Equals", 131, true, "\x1b=", "\x1b=", "\x1b=", 0},
    {"Enter", 13, false, "\r", "\r", "\r", 0},
    {"Esc", 27, false, "\x1b", "\x1b", "\x1b", 0},
    {"Tab", 9, false, "\t", "\t", "\t", 0},
    {"Backspace", 8, false, "\x7f", "\x7f", "\x7f", 0},
    {"Ctrl-A", 1, false, "\x01", "\x01", "\x01", kCtrl},
    {"Ctrl-P", 16, false, "\x10", "\x10", "\x10", kCtrl},
    {"Ctrl-Z", 26, false, "\x1a", "\x1a", "\x1a", kCtrl},
};

TEST(KeyDecoderEveryKey, EveryKeyOfTheKeyTableOnEachTerminal) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "linux"}) {
    SCOPED_TRACE(term);
    const std::unique_ptr<KeyMap> map = MapFor(term);
    if (!map) {
      // Reports the missing entry and goes on, so that the remaining terminals are still tested.
      ADD_FAILURE() << "no terminfo entry for " << term;
      continue;
    }
    const std::string name = term;
    const bool linux_console = name == "linux";
    for (const EveryKeyCase& c : kEveryKey) {
      // Both tmux-256color and screen-256color take the tmux column.
      const std::string bytes = name == "xterm-256color" ? c.xterm
                                : linux_console          ? c.linux_bytes
                                                         : c.tmux;
      if (bytes.empty()) continue;
      KeyDecoder decoder(*map);
      std::vector<DecodedKey> decoded = DecodeAll(&decoder, bytes, false);
      ASSERT_EQ(decoded.size(), 1u) << c.name;
      // Plain decoding gives Left for ESC [ D; the shift state then turns it into Ctrl-Left, 243.
      // For Ctrl-A the state changes nothing, because a typed character has no KeyId.
      if (linux_console) decoded[0] = ApplyConsoleShiftState(decoded[0], c.linux_shift);
      EXPECT_EQ(decoded[0].kind, DecodedKey::Kind::kKey) << c.name;
      EXPECT_EQ(decoded[0].key.code, c.code) << c.name;
      EXPECT_EQ(decoded[0].key.extended, c.extended) << c.name;
      // Checks the way back from code to name, which would show two table rows mixed up.
      EXPECT_EQ(KeyName(decoded[0].key), c.name);
    }
  }
}

TEST(ApplyConsoleShiftState, OnlyKeysOfTheTerminalChange) {
  // One decoder serves all the cases, since DecodeAll leaves it empty each time.
  KeyDecoder decoder(BuildKeyMap({}, FunctionKeyStyle::kLinuxConsole));
  // A typed character and an Alt-letter are never turned into other keys,
  // whatever the shift state says; Esc and Enter keep their codes.
  for (const char* bytes : {"a", "\x1bx", "\x1b", "\r"}) {
    std::vector<DecodedKey> decoded = DecodeAll(&decoder, bytes, false);
    ASSERT_EQ(decoded.size(), 1u);
    const DecodedKey before = decoded[0];
    // Sets all three modifiers at once, the case most likely to turn a character into some other
    // key.
    const DecodedKey after =
        ApplyConsoleShiftState(before, kConsoleCtrlBit | kConsoleAltBit | kConsoleShiftBit);
    EXPECT_EQ(after.key.code, before.key.code) << ::testing::PrintToString(bytes);
    EXPECT_EQ(after.key.extended, before.key.extended) << ::testing::PrintToString(bytes);
  }
  // Shift held with Up stays Up (no PC code of its own), with the modifier
  // noted; Ctrl with Down stays Down rather than becoming Alt-W's 145.
  const struct {
    const char* bytes;
    uint8_t state;
    // The code expected after the shift state is applied. In the third case Ctrl and Shift
    // together give 243, the same code as Ctrl-Left alone.
    uint8_t code;
  } kCases[] = {
      {"\x1b[A", kConsoleShiftBit, 200},
      {"\x1b[B", kConsoleCtrlBit, 208},
      {"\x1b[D", kConsoleCtrlBit | kConsoleShiftBit, 243},
      {"\x1b[24~", 0, 134},  // F12 without Shift stays F12
  };
  for (const auto& c : kCases) {
    std::vector<DecodedKey> decoded = DecodeAll(&decoder, c.bytes, false);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(ApplyConsoleShiftState(decoded[0], c.state).key.code, c.code)
        << ::testing::PrintToString(c.bytes);
  }
}

// Uses an empty capability list, so the results rest on the built-in sequences and not on the
// machine. GoogleTest builds a new fixture for each test, so held bytes and paste state do not
// carry over.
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
  // No key may be reported yet, because the Esc could still begin a sequence; Flush stands in for
  // the delay running out.
  EXPECT_FALSE(decoder_.KeyReady());
  decoder_.Flush();
  DecodedKey d;
  ASSERT_TRUE(decoder_.Next(&d));
  EXPECT_EQ(d.key.code, 27);
  EXPECT_FALSE(d.key.extended);
  EXPECT_FALSE(decoder_.Holding());
}

TEST_F(KeyDecoderTest, SequencesSplitAcrossReadsStillDecode) {
  // ESC [ 1; begins several built-in sequences, so the decoder has to wait and must not skip it as
  // unknown.
  decoder_.Feed("\x1b[1;");
  EXPECT_TRUE(decoder_.Holding());
  decoder_.Feed("5D");
  // The key is finished without a Flush, as no longer sequence begins with ESC [ 1;5D.
  EXPECT_FALSE(decoder_.Holding());
  ASSERT_TRUE(decoder_.KeyReady());
  DecodedKey d;
  ASSERT_TRUE(decoder_.Next(&d));
  EXPECT_EQ(d.key.code, 243);
}

TEST_F(KeyDecoderTest, MixedInput) {
  const struct {
    // A std::string and not a char pointer, so that the case with a single zero byte keeps its
    // length of 1.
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
  // All cases share decoder_, so a case that left bytes behind would disturb the next one.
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
  // The code is 200, as for plain Up, so this flag is what tells the two keys apart.
  EXPECT_TRUE(keys[0].alt);
}

TEST_F(KeyDecoderTest, PasteArrivesAsTypedCharacters) {
  // The bytes after the end bracket show that escape sequences are keys again: the last ESC [ A is
  // Up, 200. Inside the paste é becomes 130 and the euro sign, which has no code page 437 byte,
  // gives no key.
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
  // The read ends inside the end bracket. If ESC [ 20 were not held, the Esc would be dropped and
  // "[20" typed, giving more than the two keys expected.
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
    // The older form adds 32 to each value: a space is button 0, '"' (34) is 2, '#' (35) is 3, a
    // release, and '`' (96) is 64, wheel up.
    std::string bytes;
    bool is_key;
    // Not compared when is_key is false; those rows hold 0 as filler.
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
    // One item per report, also for ignored ones: coordinates must not leak out as typed digits.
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
  // The report breaks at 'x'. DecodeMouseSgr drops the five bytes before it, and "x;5Mq" is then
  // decoded as ordinary characters.
  const std::vector<Key> keys = KeysOf(Decode("\x1b[<0;x;5Mq"));
  // "\x1b[<0;" is dropped up to the bad byte; the rest is typed text.
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().code, 'q');
  // None of the keys may look like a mouse press, although the input began as a report.
  for (const Key& k : keys) EXPECT_FALSE(k.mouse);
}

TEST(KeyMapTest, TerminfoMeaningWinsOverTheBuiltInTable) {
  // An entry that says ESC [ 1 ~ is Insert keeps that meaning.
  KeyMap map = BuildKeyMap({{"kich1", "\x1b[1~"}}, FunctionKeyStyle::kXterm);
  KeyDecoder decoder(map);
  const std::vector<Key> keys = KeysOf(DecodeAll(&decoder, "\x1b[1~", false));
  ASSERT_EQ(keys.size(), 1u);
  // 210 is Insert; the built-in table alone would make this sequence Home, 199.
  EXPECT_EQ(keys[0].code, 210);
}

TEST(KeyMapTest, ExtendedCapabilitiesByName) {
  const struct {
    const char* name;
    // These sequences are not in the built-in table. If the capability name were not understood,
    // the bytes would be skipped as unknown and no key would come out.
    const char* value;
    // kf22 is 9 past kf13, so Shift-F10, 221; kf23 is 10 past it, so Shift-F11, 135. kf25 starts
    // the Ctrl group, F1 at 222, and kf49 the Alt group, F1 at 232.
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
    // A new map for each case, so that a key can come only from the one capability under test.
    KeyMap map = BuildKeyMap({{c.name, c.value}}, FunctionKeyStyle::kXterm);
    KeyDecoder decoder(map);
    const std::vector<Key> keys = KeysOf(DecodeAll(&decoder, c.value, false));
    ASSERT_EQ(keys.size(), 1u) << c.name;
    EXPECT_EQ(keys[0].code, c.code) << c.name;
  }
}

}  // namespace
}  // namespace zr::platform
