#include "runtime/screen/keyboard.h"

#include <array>
#include <cmath>
#include <utility>

#include "runtime/platform/console/tone_policy.h"

namespace zr::screen {
namespace {

// Upper-case table: identity, a..z to A..Z, and the code page 437 letters
// of 128..255 that have a capital (or a plain capital standing in for one).
constexpr std::array<uint8_t, 256> MakeUpperTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
  constexpr std::pair<uint8_t, uint8_t> kPairs[] = {
      {129, 154}, {130, 144}, {131, 65}, {132, 142}, {133, 65},  {134, 143}, {135, 128},
      {136, 69},  {137, 69},  {138, 69}, {139, 73},  {140, 73},  {141, 73},  {145, 146},
      {147, 79},  {148, 153}, {149, 79}, {150, 85},  {151, 85},  {152, 89},  {160, 65},
      {161, 73},  {162, 79},  {163, 85}, {164, 165},
  };
  for (const auto& [from, to] : kPairs) t[from] = to;
  return t;
}

// Lower-case table: identity, A..Z to a..z, and the capitals of code page
// 437 to their small letters.
constexpr std::array<uint8_t, 256> MakeLowerTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<uint8_t>(c - 'A' + 'a');
  constexpr std::pair<uint8_t, uint8_t> kPairs[] = {
      {128, 135}, {142, 132}, {143, 134}, {144, 130}, {146, 145}, {153, 148}, {154, 129}, {165, 164},
  };
  for (const auto& [from, to] : kPairs) t[from] = to;
  return t;
}

constexpr std::array<uint8_t, 256> kUpperTable = MakeUpperTable();
constexpr std::array<uint8_t, 256> kLowerTable = MakeLowerTable();

// Box-drawing and block characters that print as something other than '+'.
constexpr std::pair<uint8_t, char> kPrintSubstitutes[] = {
    {179, '|'}, {186, '"'}, {196, '-'}, {205, '='}, {219, '|'},
    {220, '-'}, {221, '|'}, {222, '|'}, {223, '-'},
};

// A flag set for the life of one object, cleared on every way out.
class FlagGuard {
 public:
  explicit FlagGuard(bool* flag) : flag_(flag) { *flag_ = true; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;
  ~FlagGuard() { *flag_ = false; }

 private:
  bool* flag_;
};

}  // namespace

uint8_t UpperCase(uint8_t c) { return kUpperTable[c]; }

uint8_t LowerCase(uint8_t c) { return kLowerTable[c]; }

std::string UpperCaseText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpperCase(static_cast<uint8_t>(c)));
  return out;
}

std::string SwitchName(std::string_view argument) {
  if (argument.empty() || (argument[0] != '-' && argument[0] != '/')) return "";
  return UpperCaseText(argument.substr(1));
}

uint8_t PrintSubstitute(uint8_t c) {
  if (c < 128) return c;
  if (c < 179 || c > 223) return 0;
  for (const auto& [from, to] : kPrintSubstitutes) {
    if (from == c) return static_cast<uint8_t>(to);
  }
  return '+';
}

uint8_t PrintFilter(uint8_t c, int mode) {
  if (mode != 0 && mode != 1) return c;
  if (c < 32) return ' ';
  if (mode == 0 && c >= 128) {
    const uint8_t sub = PrintSubstitute(c);
    return sub != 0 ? sub : ' ';
  }
  return c;
}

std::string PrintFilter(std::string_view text, int mode) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(PrintFilter(static_cast<uint8_t>(c), mode));
  return out;
}

Keyboard::Keyboard(platform::Console& console, platform::Clock& clock)
    : console_(console), clock_(clock) {}

void Keyboard::KbdInit(const std::vector<std::string>& args) {
  extended_ = 0;
  mouse_ = false;
  ctrl_ = false;
  alt_ = false;
  in_hook_ = false;
  idle_hook_ = nullptr;
  enhanced_keyboard_ = true;
  idle_call_ = true;
  for (const std::string& arg : args) {
    const std::string name = SwitchName(arg);
    if (name == "K") enhanced_keyboard_ = false;
    if (name == "NOIDLE") idle_call_ = false;
  }
}

bool Keyboard::Poll(int wait_ms) {
  if (signal_check_ && !in_signal_check_) {
    FlagGuard guard(&in_signal_check_);
    // A copy, so that the check may replace itself while it runs.
    const std::function<void()> check = signal_check_;
    check();
  }
  if (idle_hook_ && !in_hook_) {
    FlagGuard guard(&in_hook_);
    const platform::CursorKeeper keep(console_);
    const std::function<void()> hook = idle_hook_;
    hook();
  }
  const bool waiting = console_.KeyWaiting(wait_ms);
  if (waiting) activity_ = true;
  return waiting;
}

bool Keyboard::KbdPoll() { return Poll(kPollSliceMs); }

bool Keyboard::KbdPeek() { return Poll(0); }

uint8_t Keyboard::KbdRead() {
  platform::Key k;
  for (;;) {
    while (!KbdPoll()) {
    }
    k = console_.ReadKey();
    // A plain code 0 is what the console gives when a signal cut its wait
    // short: not a key. The next poll's signal check lets the program end.
    if (k.code != 0 || k.extended) break;
  }
  extended_ = k.extended ? k.code : 0;
  mouse_ = k.mouse;
  if (!k.mouse) {
    const uint8_t shift = console_.ShiftState();
    ctrl_ = k.ctrl || (shift & platform::kShiftCtrl) != 0;
    alt_ = k.alt || (shift & platform::kShiftAlt) != 0;
  }
  return k.code;
}

void Keyboard::KbdFlush() { console_.FlushKeys(); }

uint8_t Keyboard::KbdShift(uint8_t mask) { return console_.ShiftState() & mask; }

std::string Keyboard::LockStatusText() {
  const uint8_t locks = console_.ShiftState();
  std::string text;
  text += (locks & platform::kLockCaps) ? "CAPS" : "    ";
  text += (locks & platform::kLockNum) ? " NUM " : "     ";
  text += (locks & platform::kLockScroll) ? "SCROLL" : "      ";
  return text;
}

uint8_t Keyboard::KeyUpper(uint8_t key) const { return extended_ != 0 ? key : UpperCase(key); }

uint8_t Keyboard::KeyLower(uint8_t key) const { return extended_ != 0 ? key : LowerCase(key); }

std::string Keyboard::TextUpper(std::string_view text) {
  extended_ = 0;
  return UpperCaseText(text);
}

void Keyboard::Beep(int kind) {
  switch (kind) {
    case 0:
    case 1:
      console_.Tone(897, 500);
      break;
    case 2:
      console_.Tone(platform::kNothingMoreToneHz, platform::kNothingMoreToneMs);
      break;
    case 3:
      console_.Tone(3500, 25);
      break;
    case 4:
      console_.Tone(30, 25);
      break;
    default:
      break;
  }
}

void Keyboard::PauseForKey(double seconds) {
  // seconds x 10 steps, to the nearest whole count; a negative, zero or non-number
  // time gives none, a huge one is held to what a 32-bit count can hold.
  const double steps_wanted = std::round(seconds * 10.0);
  int64_t steps = 0;
  if (steps_wanted > 0.0) {
    steps = steps_wanted >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(steps_wanted);
  }
  for (int64_t i = 0; i < steps; ++i) {
    if (KbdPeek()) {
      KbdRead();
      return;
    }
    clock_.SleepMs(100);
  }
  if (KbdPeek()) KbdRead();
}

void Keyboard::SetIdleHook(std::function<void()> hook) { idle_hook_ = std::move(hook); }

void Keyboard::SetSignalCheck(std::function<void()> check) { signal_check_ = std::move(check); }

}  // namespace zr::screen
