/*
 * Translates between terminal keys with modifiers, one-byte key codes and written key names.
 * ComposeKey and AltCharKey build a Key from input, KeyName turns a Key into text, and
 * ParseKeyName turns text back into a Key. The extended flag decides how the byte is read: 130 is
 * Alt-Minus when extended and the character é when plain. The constant tables are shared by both
 * directions, so a change to a code or name affects showing and parsing together.
 */
#include "runtime/platform/console/key_codes.h"

#include <cctype>

#include "runtime/platform/cp437.h"

namespace zr::platform {
namespace {

Key Extended(uint8_t code) {
  Key k;
  k.code = code;
  k.extended = true;
  return k;
}

Key Plain(uint8_t code) {
  Key k;
  k.code = code;
  return k;
}

// Scan codes of the letter keys, 'A'..'Z'.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

struct AltPunct {
  char c;
  uint8_t code;
};
// These codes appear again in kNamedExtended, and the two tables must agree: ';' gives 167 here,
// and 167 is shown there as "Alt-;".
constexpr AltPunct kAltPunct[] = {
    {'-', 130}, {'=', 131}, {'[', 154}, {']', 155}, {';', 167}, {'\'', 168},
    {'`', 169}, {'\\', 171}, {',', 179}, {'.', 180}, {'/', 181},
};

// Named extended keys: the one name each code is shown by.
struct NamedKey {
  const char* name;
  uint8_t code;
};
// KeyName takes the first entry with a matching code, so a second name for a code belongs in the
// synonyms. F1 to F10 with their modified forms, Alt-1 to Alt-8 and the Alt-letters are absent
// because they are worked out from their codes.
constexpr NamedKey kNamedExtended[] = {
    {"Home", 199},        {"Up", 200},          {"PgUp", 201},
    {"Left", 203},        {"Center", 204},      {"Right", 205},
    {"End", 207},         {"Down", 208},        {"PgDn", 209},
    {"Ins", 210},         {"Del", 211},         {"Shift-Tab", 143},
    {"Ctrl-Left", 243},   {"Ctrl-Right", 244},  {"Ctrl-End", 245},
    {"Ctrl-PgDn", 246},   {"Ctrl-Home", 247},   {"Ctrl-PgUp", 132},
    {"F11", 133},         {"F12", 134},         {"Shift-F11", 135},
    {"Shift-F12", 136},   {"Ctrl-F11", 137},    {"Ctrl-F12", 138},
    {"Alt-F11", 139},     {"Alt-F12", 140},     {"Alt-Backspace", 142},
    {"Alt-Enter", 156},   {"Alt-Minus", 130},   {"Alt-Equals", 131},
    {"Alt-9", 128},       {"Alt-0", 129},       {"Alt-[", 154},
    {"Alt-]", 155},       {"Alt-;", 167},       {"Alt-'", 168},
    {"Alt-`", 169},       {"Alt-\\", 171},      {"Alt-,", 179},
    {"Alt-.", 180},       {"Alt-/", 181},
};

// Other spellings accepted when parsing.
constexpr NamedKey kSynonymsExtended[] = {
    {"PageUp", 201}, {"PageDown", 209}, {"Insert", 210}, {"Delete", 211},
    {"BackTab", 143}, {"Ctrl-PageUp", 132}, {"Ctrl-PageDown", 246},
    {"Alt--", 130}, {"Alt-=", 131},
};
// KeyName looks here before it tries Ctrl-letters, so 8, 9, 10 and 13 are shown as Backspace, Tab,
// Ctrl-Enter and Enter, not as Ctrl-H, Ctrl-I, Ctrl-J and Ctrl-M.
constexpr NamedKey kNamedPlain[] = {
    {"Enter", 13}, {"Esc", 27}, {"Tab", 9}, {"Backspace", 8}, {"Space", 32},
    {"Ctrl-Backspace", 127}, {"Ctrl-Enter", 10}, {"lt", '<'}, {"gt", '>'},
};
constexpr NamedKey kSynonymsPlain[] = {
    {"Escape", 27}, {"Return", 13}, {"BS", 8},
};

// An empty prefix matches any text, which the unmodified function keys in ParseKeyName rely on.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// "F1".."F10" -> 1..10; 0 otherwise.
int FunctionNumber(std::string_view name) {
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return 0;
  int n = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
    // Stopping past 99 keeps a long run of digits from overflowing n.
    if (n > 99) return 0;
  }
  return n >= 1 && n <= 10 ? n : 0;
}

// prefix followed by one character (built by appending: GCC 12 warns
// wrongly about string + char at high optimisation).
std::string WithSuffix(const char* prefix, char c) {
  std::string s = prefix;
  s.push_back(c);
  return s;
}

std::string WithNumber(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

}  // namespace

// For function keys Alt outranks Ctrl and Ctrl outranks Shift: Ctrl-Shift-F5 gives 222 + 4 = 226.
// Shift has no flag set here, so it shows only where it changes the code.
Key ComposeKey(KeyId id, uint8_t mods) {
  const bool shift = mods & kModShift;
  const bool alt = mods & kModAlt;
  const bool ctrl = mods & kModCtrl;
  Key k;
  // The flags record Ctrl and Alt even when the code already reflects them.
  auto with_flags = [&](Key key) {
    key.ctrl = ctrl;
    key.alt = alt;
    return key;
  };
  // The subtraction needs kF1 to kF10 to stay consecutive and in order in KeyId.
  if (id >= KeyId::kF1 && id <= KeyId::kF10) {
    const int n = static_cast<int>(id) - static_cast<int>(KeyId::kF1);
    uint8_t base = 187;
    if (alt) {
      base = 232;
    } else if (ctrl) {
      base = 222;
    } else if (shift) {
      base = 212;
    }
    return with_flags(Extended(static_cast<uint8_t>(base + n)));
  }
  // F11 and F12 have code pairs of their own that do not continue the F1 to F10 runs: Alt-F12 is
  // 139 + 1 = 140.
  if (id == KeyId::kF11 || id == KeyId::kF12) {
    const int n = id == KeyId::kF12 ? 1 : 0;
    uint8_t base = 133;
    if (alt) {
      base = 139;
    } else if (ctrl) {
      base = 137;
    } else if (shift) {
      base = 135;
    }
    return with_flags(Extended(static_cast<uint8_t>(base + n)));
  }
  switch (id) {
    case KeyId::kUp: return with_flags(Extended(kKeyUp));
    case KeyId::kDown: return with_flags(Extended(kKeyDown));
    case KeyId::kInsert: return with_flags(Extended(kKeyInsert));
    case KeyId::kDelete: return with_flags(Extended(kKeyDelete));
    case KeyId::kCenter: return with_flags(Extended(kKeyCenter));
    case KeyId::kLeft:
      // The Ctrl code is used only without Alt. Ctrl-Alt-Left stays 203 with both flags set, and
      // the other keys with Ctrl codes below follow the same rule.
      return with_flags(Extended(ctrl && !alt ? kKeyCtrlLeft : kKeyLeft));
    case KeyId::kRight:
      return with_flags(Extended(ctrl && !alt ? kKeyCtrlRight : kKeyRight));
    case KeyId::kHome:
      return with_flags(Extended(ctrl && !alt ? kKeyCtrlHome : kKeyHome));
    case KeyId::kEnd:
      return with_flags(Extended(ctrl && !alt ? kKeyCtrlEnd : kKeyEnd));
    case KeyId::kPageUp:
      return with_flags(Extended(ctrl && !alt ? kKeyCtrlPageUp : kKeyPageUp));
    case KeyId::kPageDown:
      return with_flags(
          Extended(ctrl && !alt ? kKeyCtrlPageDown : kKeyPageDown));
    case KeyId::kBackTab: return with_flags(Extended(kKeyShiftTab));
    case KeyId::kTab:
      // Shift must be the only modifier to give 143; with Ctrl or Alt as well, the key stays a
      // plain 9 with flags.
      return with_flags(shift && !ctrl && !alt ? Extended(kKeyShiftTab)
                                               : Plain(9));
    case KeyId::kEnter:
      // Alt is tested first, so Ctrl-Alt-Enter gives 156, not 10. Backspace below works alike.
      if (alt) return with_flags(Extended(156));
      return with_flags(Plain(ctrl ? 10 : 13));
    case KeyId::kBackspace:
      if (alt) return with_flags(Extended(142));
      return with_flags(Plain(ctrl ? 127 : 8));
    case KeyId::kEscape: return with_flags(Plain(27));
    default: break;
  }
  // An id without a case, such as kNone, gives a default Key without even the modifier flags.
  return k;
}

Key AltCharKey(uint8_t c) {
  Key k;
  k.alt = true;
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') {
    // Both cases reach this line as capitals. 'x' becomes 'X', whose scan code 0x2D is 45, giving
    // 128 + 45 = 173.
    k.code = static_cast<uint8_t>(128 + kLetterScan[c - 'A']);
    k.extended = true;
  } else if (c >= '1' && c <= '8') {
    // '8' takes 255, the last value a byte holds, so '9' and '0' have codes elsewhere.
    k.code = static_cast<uint8_t>(248 + (c - '1'));
    k.extended = true;
  } else if (c == '9') {
    k.code = 128;
    k.extended = true;
  } else if (c == '0') {
    k.code = 129;
    k.extended = true;
  } else {
    // The character itself stands, not extended, unless the table has an Alt code for it.
    k.code = c;
    for (const AltPunct& p : kAltPunct) {
      if (p.c == static_cast<char>(c)) {
        k.code = p.code;
        k.extended = true;
      }
    }
  }
  return k;
}

std::string KeyName(const Key& key) {
  // Mouse keys share codes with Enter, Esc, F1, Up and Down, so they must be named first. A mouse
  // key with another code falls through to the keyboard names.
  if (key.mouse) {
    if (!key.extended && key.code == 13) return "MouseLeft";
    if (!key.extended && key.code == 27) return "MouseRight";
    if (key.extended && key.code == kKeyF1) return "MouseMiddle";
    if (key.extended && key.code == kKeyUp) return "WheelUp";
    if (key.extended && key.code == kKeyDown) return "WheelDown";
  }
  if (key.extended) {
    const int c = key.code;
    // Each offset is one less than the run's first code, so numbering starts at 1: 187 - 186 gives
    // "F1".
    if (c >= 187 && c <= 196) return WithNumber("F", c - 186);
    if (c >= 212 && c <= 221) return WithNumber("Shift-F", c - 211);
    if (c >= 222 && c <= 231) return WithNumber("Ctrl-F", c - 221);
    if (c >= 232 && c <= 241) return WithNumber("Alt-F", c - 231);
    if (c >= 248) return WithNumber("Alt-", c - 247);
    for (int i = 0; i < 26; ++i) {
      if (c == 128 + kLetterScan[i]) return WithSuffix("Alt-", static_cast<char>('A' + i));
    }
    for (const NamedKey& n : kNamedExtended) {
      if (n.code == c) return n.name;
    }
    // The x marks an extended code; the number after it is decimal.
    return WithNumber("#x", c);
  }
  for (const NamedKey& n : kNamedPlain) {
    // These two are shown as the characters themselves; "lt" and "gt" serve parsing only.
    if (n.code == key.code && n.code != '<' && n.code != '>') return n.name;
  }
  if (key.code >= 1 && key.code <= 26) {
    return WithSuffix("Ctrl-", static_cast<char>('A' + key.code - 1));
  }
  if (key.code == 0 || key.code == 127 || (key.code > 27 && key.code < 32)) {
    return WithNumber("#", key.code);
  }
  return Cp437ToUtf8(key.code);
}

// Tries the tables, then mouse names, function keys, Alt and Ctrl combinations. *key is written
// only on success, and its ctrl and alt flags are not set even for names such as "Alt-X". Single
// characters such as "A" and the "#" forms of KeyName are refused.
bool ParseKeyName(std::string_view name, Key* key) {
  for (const NamedKey* table : {kNamedExtended, kSynonymsExtended}) {
    // The loop variable is a bare pointer that has lost its array's length, so the length is found
    // by asking which table it is.
    const size_t count = table == kNamedExtended
                             ? std::size(kNamedExtended)
                             : std::size(kSynonymsExtended);
    for (size_t i = 0; i < count; ++i) {
      if (SameIgnoringCase(name, table[i].name)) {
        *key = Extended(table[i].code);
        return true;
      }
    }
  }
  for (const NamedKey* table : {kNamedPlain, kSynonymsPlain}) {
    const size_t count = table == kNamedPlain ? std::size(kNamedPlain)
                                              : std::size(kSynonymsPlain);
    for (size_t i = 0; i < count; ++i) {
      if (SameIgnoringCase(name, table[i].name)) {
        *key = Plain(table[i].code);
        return true;
      }
    }
  }
  const struct {
    const char* name;
    uint8_t code;
    bool extended;
  } kMouse[] = {{"MouseLeft", 13, false}, {"MouseRight", 27, false},
                {"MouseMiddle", kKeyF1, true}, {"WheelUp", kKeyUp, true},
                {"WheelDown", kKeyDown, true}};
  for (const auto& m : kMouse) {
    if (SameIgnoringCase(name, m.name)) {
      *key = m.extended ? Extended(m.code) : Plain(m.code);
      key->mouse = true;
      return true;
    }
  }
  struct Prefix {
    const char* text;
    uint8_t base;
  };
  const Prefix kFunctionPrefixes[] = {
      {"Shift-", 212}, {"Ctrl-", 222}, {"Alt-", 232}, {"", 187}};
  for (const Prefix& p : kFunctionPrefixes) {
    if (StartsWith(name, p.text)) {
      const int n = FunctionNumber(name.substr(std::string_view(p.text).size()));
      if (n > 0) {
        *key = Extended(static_cast<uint8_t>(p.base + n - 1));
        return true;
      }
    }
  }
  if (name.size() == 5 && StartsWith(name, "Alt-")) {
    const auto c = static_cast<unsigned char>(name[4]);
    if (std::isalnum(c)) {
      *key = AltCharKey(c);
      // AltCharKey sets the flag for a key really held with Alt; clearing it makes the result like
      // those from the tables.
      key->alt = false;
      return true;
    }
  }
  if (name.size() == 6 && StartsWith(name, "Ctrl-")) {
    const auto c = static_cast<unsigned char>(std::toupper(
        static_cast<unsigned char>(name[5])));
    if (c >= 'A' && c <= 'Z') {
      *key = Plain(static_cast<uint8_t>(c - 'A' + 1));
      return true;
    }
  }
  return false;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative values other than EOF, and bytes
    // beyond ASCII can be negative as char.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace zr::platform
