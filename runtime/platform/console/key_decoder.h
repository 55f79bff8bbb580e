// Turns the bytes a terminal sends into keys.
//
// The decoder knows nothing of the terminal itself: it is built from the
// key sequences of a terminfo entry (capability name and value, standard
// names such as kcuu1 and kf10, extended names such as kLFT5 and kNXT3)
// completed by the usual xterm sequences where the entry lacks them. Bytes
// go in; keys come out, each with the bytes it was made of. A lone Esc, or
// an Esc that may begin a longer sequence, is held until more bytes come or
// the caller's Esc delay passes (Flush()).
//
// Also decoded: Esc-prefixed characters (Alt), UTF-8 characters (to code
// page 437, dropped when they have no form there), bracketed paste (the
// pasted text as typed characters, line ends as Enter), and mouse reports in
// the SGR form (ESC [ < b ; x ; y M) and the older ESC [ M b x y form: left
// button Enter, right button Esc, middle button F1, wheel Up and Down;
// releases and movements are ignored.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/console/key_codes.h"

namespace zr::platform {

struct KeyMapEntry {
  KeyId id = KeyId::kNone;
  uint8_t mods = 0;
};

// Terminal key sequences and the keys they stand for.
class KeyMap {
 public:
  // Adds a sequence; a sequence already known keeps its first meaning.
  void Add(std::string sequence, KeyId id, uint8_t mods);
  const KeyMapEntry* Find(std::string_view sequence) const;
  // The longest known sequence text begins with (at least 2 bytes), its
  // length in *length; nullptr when text begins with none.
  const KeyMapEntry* FindLongest(std::string_view text, size_t* length) const;
  // True when some longer known sequence begins with prefix.
  bool IsPrefix(std::string_view prefix) const;
  size_t size() const { return map_.size(); }

 private:
  std::map<std::string, KeyMapEntry, std::less<>> map_;
};

// Terminfo key capabilities: name and value.
using KeyCapabilities = std::vector<std::pair<std::string, std::string>>;

// The meaning of the function keys kf11..kf20 in the entry: the Linux
// console sends F11..F20 for Shift-F1..F10; xterm-like terminals number
// modified function keys kf13..kf60 in groups of twelve.
enum class FunctionKeyStyle { kXterm, kLinuxConsole };

// The key map of a terminal: its terminfo keys first, then the built-in
// xterm, vt220 and Linux-console sequences it does not define.
KeyMap BuildKeyMap(const KeyCapabilities& caps, FunctionKeyStyle style);

// The capability names BuildKeyMap looks at (for reading them from
// terminfo).
std::vector<std::string> KeyCapabilityNames();

struct DecodedKey {
  enum class Kind {
    kKey,      // key is the key
    kUnknown,  // an escape sequence of no known key (dropped)
    kDropped,  // a character without a code page 437 form, or a stray byte
    kIgnored,  // a mouse release or movement, a paste bracket
  };
  Kind kind = Kind::kKey;
  Key key;
  KeyId id = KeyId::kNone;  // the terminal key, when it was one
  uint8_t mods = 0;         // its modifiers
  std::string bytes;        // what the terminal sent for it
};

// The Linux console sends the same bytes for Ctrl-Left as for Left (and for
// Shift-F1 as for F11): the console's shift state read at the key, as
// TIOCLINUX subcode 6 gives it (bit 0 Shift, bit 2 Ctrl, bit 3 Alt), tells
// them apart. Gives the key with those modifiers added; characters, Esc,
// Enter and Backspace keep what their bytes said.
inline constexpr uint8_t kConsoleShiftBit = 1 << 0;
inline constexpr uint8_t kConsoleCtrlBit = 1 << 2;
inline constexpr uint8_t kConsoleAltBit = 1 << 3;
DecodedKey ApplyConsoleShiftState(DecodedKey decoded, uint8_t shift_state);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyMap map) : map_(std::move(map)) {}

  // Adds bytes read from the terminal and decodes what is complete.
  void Feed(std::string_view bytes);
  // True when bytes are held that may begin a longer sequence.
  bool Holding() const { return !pending_.empty(); }
  // The Esc delay passed without more bytes: decodes the held bytes as
  // they stand (a lone Esc is the Esc key).
  void Flush();
  // Takes the next decoded item; false when there is none.
  bool Next(DecodedKey* out);
  // True when a decoded item of kind kKey is waiting.
  bool KeyReady() const;
  // Forgets held bytes and decoded items (not the paste state).
  void Clear();

 private:
  // Decodes from the front of pending_; with final set nothing is held.
  void Decode(bool final);
  // One step; returns false when it must wait for more bytes.
  bool DecodeOne(bool final);
  bool DecodePaste(bool final);
  bool DecodeEscape(bool final);
  bool DecodeMouseSgr(bool final);
  bool DecodeMouseX10(bool final);
  void DecodeCharacter(size_t length, char32_t ch);
  void Emit(DecodedKey::Kind kind, Key key, size_t length, KeyId id = KeyId::kNone,
            uint8_t mods = 0);

  KeyMap map_;
  std::string pending_;
  std::deque<DecodedKey> out_;
  bool in_paste_ = false;
  bool paste_last_cr_ = false;
};

}  // namespace zr::platform
