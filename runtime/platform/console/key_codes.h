// The system's key codes and how terminal keys with modifiers become them.
//
// A key code is one byte: characters as themselves, extended keys as 128 +
// the PC scan code (scan codes of 128 and more as themselves). A terminal
// reports a key and its modifiers; ComposeKey turns that pair into the code
// the PC keyboard gives for it. Where the PC code of a modified key would be
// the code of an Alt-letter (Ctrl-Down is Alt-W's 145, Alt-End is Alt-S's
// 159, Ctrl-Tab is Alt-T's 148), the key arrives unmodified, with its ctrl
// or alt flag set, so that no cursor key can start an Alt-letter command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform/console.h"

namespace zr::platform {

// A key of the terminal's keyboard, before its modifiers are applied.
enum class KeyId : uint8_t {
  kNone,
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPageUp, kPageDown,
  kInsert, kDelete, kCenter,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kTab, kBackTab, kEnter, kBackspace, kEscape,
};

inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModAlt = 2;
inline constexpr uint8_t kModCtrl = 4;

// Extended key codes the programs use.
inline constexpr uint8_t kKeyF1 = 187;
inline constexpr uint8_t kKeyF10 = 196;
inline constexpr uint8_t kKeyF11 = 133;
inline constexpr uint8_t kKeyF12 = 134;
inline constexpr uint8_t kKeyHome = 199;
inline constexpr uint8_t kKeyUp = 200;
inline constexpr uint8_t kKeyPageUp = 201;
inline constexpr uint8_t kKeyLeft = 203;
inline constexpr uint8_t kKeyCenter = 204;
inline constexpr uint8_t kKeyRight = 205;
inline constexpr uint8_t kKeyEnd = 207;
inline constexpr uint8_t kKeyDown = 208;
inline constexpr uint8_t kKeyPageDown = 209;
inline constexpr uint8_t kKeyInsert = 210;
inline constexpr uint8_t kKeyDelete = 211;
inline constexpr uint8_t kKeyShiftTab = 143;
inline constexpr uint8_t kKeyCtrlLeft = 243;
inline constexpr uint8_t kKeyCtrlRight = 244;
inline constexpr uint8_t kKeyCtrlEnd = 245;
inline constexpr uint8_t kKeyCtrlPageDown = 246;
inline constexpr uint8_t kKeyCtrlHome = 247;
inline constexpr uint8_t kKeyCtrlPageUp = 132;

// The key for a terminal key with modifiers (kMod* bits).
Key ComposeKey(KeyId id, uint8_t mods);

// The key for Alt held with the ASCII character c (an Esc-prefixed
// character): Alt-letters by scan code (either case), Alt-1..8 248..255,
// Alt-9 128, Alt-0 129, Alt-minus 130, Alt-equals 131 and the Alt
// punctuation keys. Enter, Backspace and Tab give their Alt forms through
// ComposeKey. Other characters give the character with the alt flag set.
Key AltCharKey(uint8_t c);

// The name of a key as the key script writes it and zrkeys shows it:
// "F10", "Alt-X", "Ctrl-Left", "Shift-Tab", "Enter", "Ctrl-C", "A", "é",
// "#129" (a character without a name), "#x141" (an extended code without
// a name).
std::string KeyName(const Key& key);

// The key for a name as KeyName gives it (case-insensitive, with the
// spellings "Escape", "Return", "PageUp", "PgUp", "Insert", "Delete",
// "Space", "Backspace", "BS" and the mouse names "MouseLeft",
// "MouseRight", "MouseMiddle", "WheelUp", "WheelDown" also accepted).
bool ParseKeyName(std::string_view name, Key* key);

// True when a and b are the same text but for the case of ASCII letters, as
// key names and key-script words are compared.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zr::platform
