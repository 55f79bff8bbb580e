/*
 * Decodes terminal input with a byte buffer, a sequence map and a queue of results. Feed appends
 * to pending_ and runs DecodeOne until it needs more bytes; Flush runs the same loop with final
 * set, which settles held bytes as they stand. Emit cuts the bytes of one item off the front of
 * pending_ and queues it for Next. The paste state lasts across calls and is looked at first,
 * since escape sequences in pasted text must not become keys. BuildKeyMap fills the map before
 * decoding, terminfo entries ahead of built-in ones, because the first meaning added wins.
 */
#include "runtime/platform/console/key_decoder.h"

#include <algorithm>

#include "runtime/platform/cp437.h"

namespace zr::platform {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteStart = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";
// No key sequence of any terminal is longer than this.
constexpr size_t kLongestSequence = 16;

struct CapKey {
  const char* name;
  KeyId id;
  uint8_t mods;
};

constexpr CapKey kStandardCaps[] = {
    {"kcuu1", KeyId::kUp, 0},        {"kcud1", KeyId::kDown, 0},
    {"kcub1", KeyId::kLeft, 0},      {"kcuf1", KeyId::kRight, 0},
    {"khome", KeyId::kHome, 0},      {"kend", KeyId::kEnd, 0},
    {"kpp", KeyId::kPageUp, 0},      {"knp", KeyId::kPageDown, 0},
    {"kich1", KeyId::kInsert, 0},    {"kdch1", KeyId::kDelete, 0},
    {"kb2", KeyId::kCenter, 0},      {"kcbt", KeyId::kBackTab, 0},
    {"kent", KeyId::kEnter, 0},      {"kri", KeyId::kUp, kModShift},
    {"kind", KeyId::kDown, kModShift}, {"kLFT", KeyId::kLeft, kModShift},
    {"kRIT", KeyId::kRight, kModShift}, {"kHOM", KeyId::kHome, kModShift},
    {"kEND", KeyId::kEnd, kModShift}, {"kPRV", KeyId::kPageUp, kModShift},
    {"kNXT", KeyId::kPageDown, kModShift}, {"kIC", KeyId::kInsert, kModShift},
    {"kDC", KeyId::kDelete, kModShift},
};

// Extended capabilities: the name with a digit 2..8 for the modifiers
// (2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt, 8 all).
struct ExtendedBase {
  const char* name;
  KeyId id;
};
constexpr ExtendedBase kExtendedBases[] = {
    {"kUP", KeyId::kUp},     {"kDN", KeyId::kDown},    {"kLFT", KeyId::kLeft},
    {"kRIT", KeyId::kRight}, {"kHOM", KeyId::kHome},   {"kEND", KeyId::kEnd},
    {"kPRV", KeyId::kPageUp}, {"kNXT", KeyId::kPageDown}, {"kIC", KeyId::kInsert},
    {"kDC", KeyId::kDelete},
};

// Relies on kF1 to kF12 being consecutive in KeyId. n is not checked, so callers must keep it in
// range.
KeyId FunctionKey(int n) {  // 1..12
  return static_cast<KeyId>(static_cast<int>(KeyId::kF1) + n - 1);
}

// The keys of the function-key capabilities kf1..kf63.
bool FunctionCap(int n, FunctionKeyStyle style, KeyMapEntry* entry) {
  if (n >= 1 && n <= 12) {
    *entry = {FunctionKey(n), 0};
    return true;
  }
  // Must come before the groups of twelve: kf13 is Shift-F3 here but Shift-F1 in the xterm style.
  // A false return leaves *entry untouched.
  if (style == FunctionKeyStyle::kLinuxConsole) {
    // F13..F20 are what Shift-F3..Shift-F10 send there.
    if (n >= 13 && n <= 20) {
      *entry = {FunctionKey(n - 10), kModShift};
      return true;
    }
    return false;
  }
  // One entry per group of twelve. The highest n, 63, gives group (63 - 13) / 12 = 4, the last
  // index; a limit above 72 would need another entry.
  static constexpr uint8_t kGroupMods[] = {kModShift, kModCtrl,
                                           kModCtrl | kModShift, kModAlt,
                                           kModAlt | kModShift};
  if (n >= 13 && n <= 63) {
    // For kf49, 49 - 13 = 36 gives group 3, Alt, and 36 % 12 + 1 = 1, so Alt-F1. kf22 gives group
    // 0 and F10, so Shift-F10.
    const int group = (n - 13) / 12;
    *entry = {FunctionKey((n - 13) % 12 + 1), kGroupMods[group]};
    return true;
  }
  return false;
}

// The built-in sequences of xterm-like terminals, vt220, rxvt and the
// Linux console.
void AddBuiltIn(KeyMap* map) {
  struct Final {
    char c;
    KeyId id;
  };
  const Final kFinals[] = {
      {'A', KeyId::kUp},   {'B', KeyId::kDown},  {'C', KeyId::kRight},
      {'D', KeyId::kLeft}, {'H', KeyId::kHome},  {'F', KeyId::kEnd},
      {'E', KeyId::kCenter}, {'P', KeyId::kF1}, {'Q', KeyId::kF2},
      {'R', KeyId::kF3},   {'S', KeyId::kF4},
  };
  const std::string csi = "\x1b[";
  const std::string ss3 = "\x1bO";
  for (const Final& f : kFinals) {
    map->Add(ss3 + f.c, f.id, 0);
    // F1 to F4 (P to S) have no plain ESC [ form here. The cursor letters need both forms, for
    // normal and application cursor mode.
    if (f.c < 'P') map->Add(csi + f.c, f.id, 0);
    // The modifier digit is one more than the bit mask: ESC [ 1;5D has mask 4, Ctrl. The kMod bits
    // must therefore be Shift 1, Alt 2 and Ctrl 4.
    for (int m = 2; m <= 8; ++m) {
      map->Add(csi + "1;" + std::to_string(m) + f.c, f.id,
               static_cast<uint8_t>(m - 1));
    }
  }
  struct Tilde {
    int n;
    KeyId id;
  };
  const Tilde kTildes[] = {
      {1, KeyId::kHome},    {2, KeyId::kInsert},  {3, KeyId::kDelete},
      {4, KeyId::kEnd},     {5, KeyId::kPageUp},  {6, KeyId::kPageDown},
      {7, KeyId::kHome},    {8, KeyId::kEnd},     {11, KeyId::kF1},
      {12, KeyId::kF2},     {13, KeyId::kF3},     {14, KeyId::kF4},
      {15, KeyId::kF5},     {17, KeyId::kF6},     {18, KeyId::kF7},
      {19, KeyId::kF8},     {20, KeyId::kF9},     {21, KeyId::kF10},
      {23, KeyId::kF11},    {24, KeyId::kF12},
  };
  for (const Tilde& t : kTildes) {
    const std::string n = std::to_string(t.n);
    map->Add(csi + n + "~", t.id, 0);
    for (int m = 2; m <= 8; ++m) {
      map->Add(csi + n + ";" + std::to_string(m) + "~", t.id,
               static_cast<uint8_t>(m - 1));
    }
  }
  map->Add(csi + "Z", KeyId::kBackTab, 0);
  map->Add(ss3 + "M", KeyId::kEnter, 0);
  // The Linux console's F1..F5.
  for (int i = 0; i < 5; ++i) {
    // Without these entries ESC [ [ would be skipped as a finished unknown sequence, because '['
    // counts as a final byte, and the letter after it would come out as typed text.
    map->Add(csi + "[" + char('A' + i), FunctionKey(i + 1), 0);
  }
  // rxvt's modified arrows.
  const char kArrows[] = {'a', 'b', 'c', 'd'};
  const KeyId kArrowIds[] = {KeyId::kUp, KeyId::kDown, KeyId::kRight,
                             KeyId::kLeft};
  for (int i = 0; i < 4; ++i) {
    map->Add(ss3 + kArrows[i], kArrowIds[i], kModCtrl);
    map->Add(csi + kArrows[i], kArrowIds[i], kModShift);
  }
}

Key CharKey(uint8_t code) {
  Key k;
  k.code = code;
  return k;
}

// The key of a mouse report's button value b (both report forms code it
// alike): a press of the left button is Enter, of the middle button F1, of
// the right button Esc; wheel up and down are Up and Down. False for
// releases and movements (bit 5) and for other buttons.
bool MouseButtonKey(int b, Key* k) {
  k->mouse = true;
  // A negative b comes from an X10 button byte below 32. The mouse flag is already set, even when
  // the result is false.
  if (b < 0 || (b & 32)) return false;
  // Modifier bits do not affect the choice: 16 gives button 0, left. 65 has bit 64 and button 1,
  // so wheel down.
  const int button = b & 3;
  if (b & 64) {
    if (button > 1) return false;
    k->code = button == 0 ? kKeyUp : kKeyDown;
    k->extended = true;
    return true;
  }
  if (button == 3) return false;
  static constexpr uint8_t kButtons[] = {13, kKeyF1, 27};
  k->code = kButtons[button];
  k->extended = button == 1;
  return true;
}

}  // namespace

DecodedKey ApplyConsoleShiftState(DecodedKey decoded, uint8_t shift_state) {
  // Typed characters and Alt-letters carry kNone and leave here unchanged.
  if (decoded.kind != DecodedKey::Kind::kKey || decoded.id == KeyId::kNone) return decoded;
  const bool shift = (shift_state & kConsoleShiftBit) != 0;
  uint8_t mods = decoded.mods;
  if (shift) mods |= kModShift;
  if (shift_state & kConsoleCtrlBit) mods |= kModCtrl;
  if (shift_state & kConsoleAltBit) mods |= kModAlt;
  KeyId id = decoded.id;
  // Shift-F1 and Shift-F2 arrive as F11 and F12 there.
  if (shift && (id == KeyId::kF11 || id == KeyId::kF12) && !(decoded.mods & kModShift)) {
    // F11 becomes F1 while mods keeps Shift, which composes to Shift-F1. If the bytes themselves
    // already said Shift, the key is a real Shift-F11 and stays.
    id = id == KeyId::kF11 ? KeyId::kF1 : KeyId::kF2;
  }
  if (id == KeyId::kEscape || id == KeyId::kEnter || id == KeyId::kBackspace) {
    mods = decoded.mods;  // keep what the bytes said
  }
  decoded.key = ComposeKey(id, mods);
  decoded.id = id;
  decoded.mods = mods;
  return decoded;
}

void KeyMap::Add(std::string sequence, KeyId id, uint8_t mods) {
  // FindLongest tries no more than this many bytes. A longer entry could not match there, yet
  // IsPrefix would still hold input for it.
  if (sequence.empty() || sequence.size() > kLongestSequence) return;
  map_.emplace(std::move(sequence), KeyMapEntry{id, mods});
}

const KeyMapEntry* KeyMap::Find(std::string_view sequence) const {
  auto it = map_.find(sequence);
  return it == map_.end() ? nullptr : &it->second;
}

const KeyMapEntry* KeyMap::FindLongest(std::string_view text, size_t* length) const {
  // Goes from long to short so that a sequence beginning with a shorter known one is not cut.
  // Stopping at 2 leaves a lone Esc to DecodeEscape, and *length is set only on success.
  for (size_t n = std::min(text.size(), kLongestSequence); n >= 2; --n) {
    if (const KeyMapEntry* e = Find(text.substr(0, n))) {
      *length = n;
      return e;
    }
  }
  return nullptr;
}

bool KeyMap::IsPrefix(std::string_view prefix) const {
  // In sorted order the keys that begin with prefix stand right after it, so the first key greater
  // than prefix settles the question. For ESC [ 1 the built-in table gives ESC [ 11;2~.
  auto it = map_.upper_bound(prefix);
  return it != map_.end() && it->first.size() > prefix.size() &&
         std::string_view(it->first).substr(0, prefix.size()) == prefix;
}

std::vector<std::string> KeyCapabilityNames() {
  std::vector<std::string> names;
  for (const CapKey& c : kStandardCaps) names.emplace_back(c.name);
  for (const ExtendedBase& b : kExtendedBases) {
    for (int m = 2; m <= 8; ++m) names.push_back(b.name + std::to_string(m));
  }
  for (int n = 1; n <= 63; ++n) names.push_back("kf" + std::to_string(n));
  return names;
}

KeyMap BuildKeyMap(const KeyCapabilities& caps, FunctionKeyStyle style) {
  KeyMap map;
  for (const auto& [name, value] : caps) {
    // Only escape sequences: single control bytes (kbs is ^H or ^?) are
    // decoded as characters.
    if (value.size() < 2 || value[0] != kEsc) continue;
    bool found = false;
    for (const CapKey& c : kStandardCaps) {
      if (name == c.name) {
        map.Add(value, c.id, c.mods);
        found = true;
      }
    }
    if (found) continue;
    for (const ExtendedBase& b : kExtendedBases) {
      const std::string base = b.name;
      // The length test keeps plain kLFT, a standard name, out. For kLFT5 the digit gives '5' -
      // '1' = 4, the Ctrl bit.
      if (name.size() == base.size() + 1 && name.compare(0, base.size(), base) == 0 &&
          name.back() >= '2' && name.back() <= '8') {
        map.Add(value, b.id, static_cast<uint8_t>(name.back() - '1'));
        found = true;
      }
    }
    if (found) continue;
    if (name.size() >= 3 && name.compare(0, 2, "kf") == 0) {
      int n = 0;
      bool digits = true;
      for (size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') digits = false;
        else n = n * 10 + (name[i] - '0');
      }
      KeyMapEntry entry;
      if (digits && n <= 99 && FunctionCap(n, style, &entry)) {
        map.Add(value, entry.id, entry.mods);
      }
    }
  }
  // Comes last, since Add ignores a sequence that is already present.
  AddBuiltIn(&map);
  return map;
}

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Decode(false);
}

// With final set no path of DecodeOne waits, so pending_ is empty afterwards. The paste state
// stays.
void KeyDecoder::Flush() { Decode(true); }

bool KeyDecoder::Next(DecodedKey* out) {
  if (out_.empty()) return false;
  *out = std::move(out_.front());
  out_.pop_front();
  return true;
}

bool KeyDecoder::KeyReady() const {
  return std::any_of(out_.begin(), out_.end(), [](const DecodedKey& d) {
    return d.kind == DecodedKey::Kind::kKey;
  });
}

void KeyDecoder::Clear() {
  // After a Clear in the middle of a paste, further bytes still count as pasted text until the end
  // bracket comes.
  pending_.clear();
  out_.clear();
}

void KeyDecoder::Decode(bool final) {
  // The loop ends because a step that returns true has consumed at least one byte.
  while (!pending_.empty()) {
    if (!DecodeOne(final)) break;
  }
}

void KeyDecoder::Emit(DecodedKey::Kind kind, Key key, size_t length, KeyId id,
                      uint8_t mods) {
  DecodedKey d;
  d.kind = kind;
  d.key = key;
  d.id = id;
  d.mods = mods;
  // Emit changes pending_, so views into it are stale afterwards: callers work out lengths before
  // the call and return without using the view again. Joined in order, the bytes fields give back
  // the consumed input.
  length = std::min(length, pending_.size());
  d.bytes = pending_.substr(0, length);
  pending_.erase(0, length);
  out_.push_back(std::move(d));
}

bool KeyDecoder::DecodeOne(bool final) {
  if (in_paste_) return DecodePaste(final);
  const auto b = static_cast<uint8_t>(pending_[0]);
  if (b == 0x1b) return DecodeEscape(final);
  if (b < 0x80) {
    paste_last_cr_ = false;
    switch (b) {
      case 0: Emit(DecodedKey::Kind::kDropped, Key(), 1); return true;
      case 8:
      case 127: Emit(DecodedKey::Kind::kKey, CharKey(8), 1, KeyId::kBackspace); return true;
      case 9: Emit(DecodedKey::Kind::kKey, CharKey(9), 1, KeyId::kTab); return true;
      case 13: Emit(DecodedKey::Kind::kKey, CharKey(13), 1, KeyId::kEnter); return true;
      default: Emit(DecodedKey::Kind::kKey, CharKey(b), 1); return true;
    }
  }
  char32_t ch = 0;
  const int length = DecodeUtf8(pending_.data(), pending_.size(), &ch);
  // Zero is taken as a character cut off by the end of the buffer, which waits for more. On Flush
  // it costs one byte, as a negative result does, and decoding goes on at the next byte.
  if (length == 0 && !final) return false;
  if (length <= 0) {
    Emit(DecodedKey::Kind::kDropped, Key(), 1);
    return true;
  }
  DecodeCharacter(static_cast<size_t>(length), ch);
  return true;
}

void KeyDecoder::DecodeCharacter(size_t length, char32_t ch) {
  uint8_t byte = 0;
  if (ch >= 0x80 && UnicodeToCp437(ch, &byte)) {
    Emit(DecodedKey::Kind::kKey, CharKey(byte), length);
  } else {
    Emit(DecodedKey::Kind::kDropped, Key(), length);
  }
}

bool KeyDecoder::DecodePaste(bool final) {
  if (pending_.compare(0, kPasteEnd.size(), kPasteEnd) == 0) {
    in_paste_ = false;
    paste_last_cr_ = false;
    Emit(DecodedKey::Kind::kIgnored, Key(), kPasteEnd.size());
    return true;
  }
  // A held ESC [ 20 may still become the end bracket. With final set it is decoded as text: Esc is
  // dropped and "[20" is typed.
  if (!final && pending_.size() < kPasteEnd.size() &&
      kPasteEnd.substr(0, pending_.size()) == pending_) {
    return false;  // perhaps the start of the end bracket
  }
  const auto b = static_cast<uint8_t>(pending_[0]);
  if (b == '\r' || b == '\n') {
    // Must be worked out before the flag is overwritten. CR LF gives one Enter and LF LF two; as
    // the flag is a member, the pair may be split across reads.
    const bool skip = b == '\n' && paste_last_cr_;
    paste_last_cr_ = b == '\r';
    if (skip) {
      Emit(DecodedKey::Kind::kIgnored, Key(), 1);
    } else {
      Emit(DecodedKey::Kind::kKey, CharKey(13), 1, KeyId::kEnter);
    }
    return true;
  }
  paste_last_cr_ = false;
  if (b == '\t') {
    Emit(DecodedKey::Kind::kKey, CharKey(9), 1, KeyId::kTab);
  } else if (b < 0x20 || b == 0x7f) {
    Emit(DecodedKey::Kind::kDropped, Key(), 1);
  } else if (b < 0x80) {
    Emit(DecodedKey::Kind::kKey, CharKey(b), 1);
  } else {
    char32_t ch = 0;
    const int length = DecodeUtf8(pending_.data(), pending_.size(), &ch);
    if (length == 0 && !final) return false;
    if (length <= 0) {
      Emit(DecodedKey::Kind::kDropped, Key(), 1);
    } else {
      DecodeCharacter(static_cast<size_t>(length), ch);
    }
  }
  return true;
}

bool KeyDecoder::DecodeMouseSgr(bool final) {
  // ESC [ < b ; x ; y (M|m)
  int fields[3] = {0, 0, 0};
  int field = 0;
  for (size_t i = 3; i < pending_.size(); ++i) {
    const char c = pending_[i];
    if (c >= '0' && c <= '9') {
      // Digits after the sixth are consumed but not added, which keeps the int from overflowing.
      if (fields[field] < 100000) fields[field] = fields[field] * 10 + (c - '0');
    } else if (c == ';' && field < 2) {
      ++field;
    } else if ((c == 'M' || c == 'm') && field == 2) {
      // 'm' ends the report of a release.
      Key k;
      k.mouse = true;
      const bool is_key = c == 'M' && MouseButtonKey(fields[0], &k);
      Emit(is_key ? DecodedKey::Kind::kKey : DecodedKey::Kind::kIgnored, k,
           i + 1);
      return true;
    } else {
      // Drops what came before the bad byte and leaves that byte for the next step, so an Esc
      // there can still begin a key.
      Emit(DecodedKey::Kind::kUnknown, Key(), i);
      return true;
    }
  }
  if (!final) return false;
  Emit(DecodedKey::Kind::kUnknown, Key(), pending_.size());
  return true;
}

bool KeyDecoder::DecodeMouseX10(bool final) {
  // ESC [ M b x y, each byte 32 + the value.
  if (pending_.size() < 6) {
    if (!final) return false;
    Emit(DecodedKey::Kind::kUnknown, Key(), pending_.size());
    return true;
  }
  Key k;
  // A space (32) gives 0, the left button, and '`' (96) gives 64, wheel up. The cast keeps bytes
  // from 0x80 on positive where char is signed.
  const bool is_key = MouseButtonKey(static_cast<uint8_t>(pending_[3]) - 32, &k);
  Emit(is_key ? DecodedKey::Kind::kKey : DecodedKey::Kind::kIgnored, k, 6);
  return true;
}

bool KeyDecoder::DecodeEscape(bool final) {
  paste_last_cr_ = false;
  const std::string_view p = pending_;
  if (p.size() == 1) {
    if (!final) return false;
    Emit(DecodedKey::Kind::kKey, ComposeKey(KeyId::kEscape, 0), 1, KeyId::kEscape);
    return true;
  }
  if (p.compare(0, kPasteStart.size(), kPasteStart) == 0) {
    in_paste_ = true;
    Emit(DecodedKey::Kind::kIgnored, Key(), kPasteStart.size());
    return true;
  }
  // The bracket is not in map_, so the IsPrefix test below would not hold ESC [ 200.
  if (!final && p.size() < kPasteStart.size() &&
      kPasteStart.substr(0, p.size()) == p) {
    return false;
  }
  if (p.size() >= 3 && p.compare(0, 3, "\x1b[<") == 0) return DecodeMouseSgr(final);
  // Where ESC [ M is itself a key in the map, the key wins over the mouse report.
  if (p.size() >= 3 && p.compare(0, 3, "\x1b[M") == 0 && !map_.Find("\x1b[M")) {
    return DecodeMouseX10(final);
  }
  // Waits even when p is already a known key, as long as a longer one may follow; Flush then
  // settles for the longest match.
  if (!final && map_.IsPrefix(p)) return false;
  size_t n = 0;
  if (const KeyMapEntry* e = map_.FindLongest(p, &n)) {
    Emit(DecodedKey::Kind::kKey, ComposeKey(e->id, e->mods), n, e->id, e->mods);
    return true;
  }
  if (p[1] == kEsc) {
    // Esc before a key sequence: that key with Alt (as some terminals send
    // Alt-cursor keys); otherwise the first Esc is the Esc key.
    const std::string_view rest = p.substr(1);
    if (!final && (rest.size() == 1 || map_.IsPrefix(rest))) return false;
    if (const KeyMapEntry* e = map_.FindLongest(rest, &n)) {
      // For ESC ESC [ A, n is 3, counted within rest, so n + 1 = 4 bytes are consumed and Up gains
      // Alt.
      const uint8_t mods = e->mods | kModAlt;
      Emit(DecodedKey::Kind::kKey, ComposeKey(e->id, mods), n + 1, e->id, mods);
      return true;
    }
    Emit(DecodedKey::Kind::kKey, ComposeKey(KeyId::kEscape, 0), 1, KeyId::kEscape);
    return true;
  }
  // On Flush a bare ESC [ or ESC O has only two bytes and falls through to become Alt-[ or Alt-O.
  if ((p[1] == '[' || p[1] == 'O') && p.size() >= 3) {
    // A control sequence of no known key: skip all of it.
    size_t end = 2;
    if (p[1] == '[') {
      // Passes over parameter and intermediate bytes. In ESC [ 99~ end stops at '~', a final byte,
      // so all five bytes are skipped.
      while (end < p.size() && static_cast<uint8_t>(p[end]) >= 0x20 &&
             static_cast<uint8_t>(p[end]) <= 0x3f) {
        ++end;
      }
      if (end == p.size()) {
        if (!final) return false;
        Emit(DecodedKey::Kind::kUnknown, Key(), end);
        return true;
      }
      const auto f = static_cast<uint8_t>(p[end]);
      // A byte that cannot end the sequence, such as a new Esc, stays in pending_ for the next
      // step.
      Emit(DecodedKey::Kind::kUnknown, Key(), f >= 0x40 && f <= 0x7e ? end + 1 : end);
      return true;
    }
    Emit(DecodedKey::Kind::kUnknown, Key(), 3);
    return true;
  }
  const auto c = static_cast<uint8_t>(p[1]);
  if (c == '\r') {
    Emit(DecodedKey::Kind::kKey, ComposeKey(KeyId::kEnter, kModAlt), 2, KeyId::kEnter, kModAlt);
  } else if (c == 127 || c == 8) {
    Emit(DecodedKey::Kind::kKey, ComposeKey(KeyId::kBackspace, kModAlt), 2,
         KeyId::kBackspace, kModAlt);
  } else if (c == '\t') {
    Emit(DecodedKey::Kind::kKey, ComposeKey(KeyId::kTab, kModAlt), 2, KeyId::kTab, kModAlt);
  } else if (c < 0x20) {
    // The control character keeps its code; the alt flag alone records the Esc before it.
    Key k = CharKey(c);
    k.alt = true;
    Emit(DecodedKey::Kind::kKey, k, 2);
  } else if (c < 0x80) {
    Emit(DecodedKey::Kind::kKey, AltCharKey(c), 2);
  } else {
    // Alt with a non-ASCII character: the character alone.
    Emit(DecodedKey::Kind::kIgnored, Key(), 1);
  }
  return true;
}

}  // namespace zr::platform
