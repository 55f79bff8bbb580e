/*
 * Holds the key codes and names to fixed tables of expected values. ComposeKey and AltCharKey are
 * checked from input to code, KeyName from code to text, and ParseKeyName both on its own
 * spellings and on the names KeyName gives. One test runs through the whole extended range instead
 * of a table, so it also covers codes that no row lists. A deliberate change to a code in
 * key_codes.cpp needs the matching rows here changed too.
 */
#include "runtime/platform/console/key_codes.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

// Each row gives a key, its modifiers and the code expected. The rows cover both ends of the
// function key runs, the keys with a Ctrl code, and combinations where one modifier must outrank
// another, such as Ctrl-Shift-F5 giving 226.
TEST(ComposeKey, TerminalKeysWithModifiersGiveThePcCodes) {
  const struct {
    KeyId id;
    uint8_t mods;
    uint8_t code;
    bool extended;
  } kCases[] = {
      {KeyId::kF1, 0, 187, true},
      {KeyId::kF10, 0, 196, true},
      {KeyId::kF11, 0, 133, true},
      {KeyId::kF12, 0, 134, true},
      {KeyId::kF1, kModShift, 212, true},
      {KeyId::kF10, kModShift, 221, true},
      {KeyId::kF1, kModCtrl, 222, true},
      {KeyId::kF10, kModCtrl, 231, true},
      {KeyId::kF1, kModAlt, 232, true},
      {KeyId::kF10, kModAlt, 241, true},
      {KeyId::kF5, kModCtrl | kModShift, 226, true},
      {KeyId::kF11, kModShift, 135, true},
      {KeyId::kF12, kModShift, 136, true},
      {KeyId::kF11, kModCtrl, 137, true},
      {KeyId::kF12, kModAlt, 140, true},
      {KeyId::kHome, 0, 199, true},
      {KeyId::kUp, 0, 200, true},
      {KeyId::kPageUp, 0, 201, true},
      {KeyId::kLeft, 0, 203, true},
      {KeyId::kCenter, 0, 204, true},
      {KeyId::kRight, 0, 205, true},
      {KeyId::kEnd, 0, 207, true},
      {KeyId::kDown, 0, 208, true},
      {KeyId::kPageDown, 0, 209, true},
      {KeyId::kInsert, 0, 210, true},
      {KeyId::kDelete, 0, 211, true},
      {KeyId::kLeft, kModCtrl, 243, true},
      {KeyId::kRight, kModCtrl, 244, true},
      {KeyId::kEnd, kModCtrl, 245, true},
      {KeyId::kPageDown, kModCtrl, 246, true},
      {KeyId::kHome, kModCtrl, 247, true},
      {KeyId::kPageUp, kModCtrl, 132, true},
      {KeyId::kLeft, kModCtrl | kModShift, 243, true},
      {KeyId::kBackTab, 0, 143, true},
      {KeyId::kTab, kModShift, 143, true},
      {KeyId::kTab, 0, 9, false},
      {KeyId::kEnter, 0, 13, false},
      {KeyId::kEnter, kModAlt, 156, true},
      {KeyId::kBackspace, 0, 8, false},
      {KeyId::kBackspace, kModAlt, 142, true},
      {KeyId::kEscape, 0, 27, false},
      // Keys whose PC code would be an Alt-letter's arrive unmodified.
      {KeyId::kDown, kModCtrl, 208, true},    // not Alt-W's 145
      {KeyId::kDelete, kModCtrl, 211, true},  // not Alt-R's 147
      {KeyId::kTab, kModCtrl, 9, false},      // not Alt-T's 148
      {KeyId::kEnd, kModAlt, 207, true},      // not Alt-S's 159
      {KeyId::kLeft, kModAlt | kModCtrl, 203, true},
      {KeyId::kUp, kModShift, 200, true},
  };
  for (const auto& c : kCases) {
    const Key k = ComposeKey(c.id, c.mods);
    // Both values are converted to int because a byte would be printed as a character, and an enum
    // class has no stream output of its own.
    EXPECT_EQ(k.code, c.code) << "id " << int(c.id) << " mods " << int(c.mods);
    EXPECT_EQ(k.extended, c.extended) << "id " << int(c.id) << " mods " << int(c.mods);
    // The expected flags come from the row's modifiers, so a key that arrives with an unmodified
    // code must still report Ctrl and Alt.
    EXPECT_EQ(k.ctrl, (c.mods & kModCtrl) != 0);
    EXPECT_EQ(k.alt, (c.mods & kModAlt) != 0);
  }
}

// 'x' and 'X' share 173, which shows that case is ignored. '8' and '9' sit on either side of the
// jump from 255 to 128.
TEST(AltCharKey, LettersDigitsAndPunctuationByScanCode) {
  const struct {
    char c;
    uint8_t code;
    bool extended;
  } kCases[] = {
      {'x', 173, true}, {'X', 173, true}, {'b', 176, true}, {'l', 166, true},
      {'m', 178, true}, {'r', 147, true}, {'v', 175, true}, {'z', 172, true},
      {'a', 158, true}, {'s', 159, true}, {'d', 160, true}, {'f', 161, true},
      {'g', 162, true}, {'h', 163, true}, {'j', 164, true}, {'k', 165, true},
      {'q', 144, true}, {'w', 145, true}, {'e', 146, true}, {'t', 148, true},
      {'y', 149, true}, {'u', 150, true}, {'i', 151, true}, {'o', 152, true},
      {'p', 153, true}, {'c', 174, true}, {'n', 177, true}, {'1', 248, true},
      {'8', 255, true}, {'9', 128, true}, {'0', 129, true}, {'-', 130, true},
      {'=', 131, true}, {';', 167, true}, {'/', 181, true},
      {'!', '!', false},  // no Alt form: the character, with the alt flag
      {' ', ' ', false},
  };
  for (const auto& c : kCases) {
    const Key k = AltCharKey(static_cast<uint8_t>(c.c));
    EXPECT_EQ(k.code, c.code) << c.c;
    EXPECT_EQ(k.extended, c.extended) << c.c;
    // The flag is expected in every row, including '!' and the space, where it is the only sign
    // that Alt was held.
    EXPECT_TRUE(k.alt) << c.c;
  }
}

// Every row is checked from code to name, but only some are parsed back.
TEST(KeyName, NamesAndParsingAgree) {
  const struct {
    const char* name;
    uint8_t code;
    bool extended;
  } kCases[] = {
      {"F1", 187, true},          {"F10", 196, true},       {"F11", 133, true},
      {"Shift-F1", 212, true},    {"Ctrl-F10", 231, true},  {"Alt-F3", 234, true},
      {"Alt-X", 173, true},       {"Alt-L", 166, true},     {"Alt-1", 248, true},
      {"Alt-9", 128, true},       {"Alt-0", 129, true},     {"Alt-Minus", 130, true},
      {"Ctrl-Left", 243, true},   {"Ctrl-PgUp", 132, true}, {"Shift-Tab", 143, true},
      {"Ins", 210, true},         {"Del", 211, true},       {"Home", 199, true},
      {"PgDn", 209, true},        {"Enter", 13, false},     {"Esc", 27, false},
      {"Tab", 9, false},          {"Backspace", 8, false},  {"Space", 32, false},
      {"Ctrl-C", 3, false},       {"Ctrl-S", 19, false},    {"Ctrl-Z", 26, false},
      {"A", 'A', false},          {"é", 130, false},        {"#x141", 141, true},
  };
  for (const auto& c : kCases) {
    Key k;
    k.code = c.code;
    k.extended = c.extended;
    EXPECT_EQ(KeyName(k), c.name);
    // ParseKeyName refuses numbered forms, single characters and é, so these rows stop after the
    // name check. The last test catches é by the high bit of its first UTF-8 byte.
    if (c.name[0] == '#' || c.name[1] == '\0' || (c.name[0] & 0x80)) continue;
    Key parsed;
    ASSERT_TRUE(ParseKeyName(c.name, &parsed)) << c.name;
    EXPECT_EQ(parsed.code, c.code) << c.name;
    EXPECT_EQ(parsed.extended, c.extended) << c.name;
  }
}

// Guards against a code whose shown name cannot be parsed, or parses to another code, as could
// happen when one table is changed and not the other.
TEST(KeyName, EveryExtendedCodeWithANameParsesBack) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 128; code < 256; ++code) {
    Key k;
    k.code = static_cast<uint8_t>(code);
    k.extended = true;
    const std::string name = KeyName(k);
    // Codes without a name, such as 141 and 157, are passed over, so a name that disappears from
    // the tables does not fail this test.
    if (name[0] == '#') continue;
    Key parsed;
    ASSERT_TRUE(ParseKeyName(name, &parsed)) << name;
    EXPECT_EQ(parsed.code, code) << name;
    EXPECT_TRUE(parsed.extended) << name;
  }
}

// Covers what the round trips leave out: synonyms, other letter cases, mouse names and refusals.
// "F13" is refused because computed function keys end at 10 and the tables add just F11 and F12;
// "Ctrl-" and "Alt-" have a prefix but no key after it.
TEST(ParseKeyName, SpellingsCaseAndMouse) {
  const struct {
    const char* name;
    bool ok;
    uint8_t code;
    bool extended;
    bool mouse;
  } kCases[] = {
      {"enter", true, 13, false, false},   {"ESCAPE", true, 27, false, false},
      {"Return", true, 13, false, false},  {"pageup", true, 201, true, false},
      {"Insert", true, 210, true, false},  {"delete", true, 211, true, false},
      {"alt-x", true, 173, true, false},   {"ctrl-left", true, 243, true, false},
      {"lt", true, '<', false, false},     {"MouseLeft", true, 13, false, true},
      {"MouseRight", true, 27, false, true}, {"MouseMiddle", true, 187, true, true},
      {"WheelUp", true, 200, true, true},  {"WheelDown", true, 208, true, true},
      {"F13", false, 0, false, false},     {"Ctrl-", false, 0, false, false},
      {"Alt-", false, 0, false, false},    {"Hyper-X", false, 0, false, false},
      {"", false, 0, false, false},
  };
  for (const auto& c : kCases) {
    Key k;
    EXPECT_EQ(ParseKeyName(c.name, &k), c.ok) << c.name;
    // For a refused name only the return value counts; the zeros in its row are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(k.code, c.code) << c.name;
    EXPECT_EQ(k.extended, c.extended) << c.name;
    // The mouse flag is all that tells "MouseLeft" from "Return", as both have the plain code 13.
    EXPECT_EQ(k.mouse, c.mouse) << c.name;
  }
}

}  // namespace
}  // namespace zr::platform
