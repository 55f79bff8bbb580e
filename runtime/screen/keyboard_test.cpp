/*
 * Drives a keyboard layer with scripted keys on a virtual clock, so waits, polls, hooks and tones
 * can be checked to the millisecond without real time passing. Each fixture test calls Start
 * first, which builds a new console and keyboard, then reads keys or changes the console's shift
 * state and looks at the flags the keyboard keeps. Those flags carry over from one call to the
 * next, so the order of reads and checks within a test matters. The last tests need no fixture:
 * they check the case mapping and print filter functions against tables written out here.
 */
#include "runtime/screen/keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::screen {
namespace {

using platform::HeadlessConsole;
using platform::LocalTime;
using platform::VirtualClock;

// A fresh keyboard over a headless console fed by a key script, on a
// virtual clock.
class KeyboardTest : public ::testing::Test {
 protected:
  // May be called several times in one test. The keyboard was built on a reference to the console,
  // so the old keyboard goes before the console under it is replaced. The clock is not reset: time
  // used before a second Start still counts.
  void Start(const std::string& script, const std::vector<std::string>& args = {}) {
    keyboard_.reset();
    console_ = std::make_unique<HeadlessConsole>(&clock_, script);
    // A throw from here ends the test as a gtest failure when it asks for more keys than were
    // scripted.
    console_->OnScriptUsedUp([] { throw std::runtime_error("key script used up"); });
    keyboard_ = std::make_unique<Keyboard>(*console_, clock_);
    keyboard_->KbdInit(args);
  }

  // The declaration order matters: members are destroyed in reverse, so the keyboard goes first,
  // then the console, then the clock they were both given.
  VirtualClock clock_{LocalTime{}};
  std::unique_ptr<HeadlessConsole> console_;
  std::unique_ptr<Keyboard> keyboard_;
};

// Keys as typed: the code, the extended flag and what KeyUpper / KeyLower
// make of the code right after it was read. Extended codes that share their
// byte with a code page 437 letter must not be case-mapped.
TEST_F(KeyboardTest, ReadsCodesWithExtendedFlagAndMapsCaseOnlyForCharacters) {
  struct Case {
    const char* script;
    uint8_t code;
    bool extended;
    uint8_t upper;
    uint8_t lower;
  };
  // Several rows come in pairs that share one byte. Alt-D and a typed small a with acute are both
  // 160: the first must stay 160 in both directions, the second becomes 'A' in upper case and
  // stays 160 in lower case.
  const Case cases[] = {
      {"<F1>", key::kF1, true, 187, 187},
      {"<#187>", 187, false, 187, 187},  // the typed box character
      {"<Alt-D>", key::kAltD, true, 160, 160},
      {"<#160>", 160, false, 'A', 160},  // a typed small a with acute
      {"<Alt-Q>", key::kAltQ, true, 144, 144},
      {"<#144>", 144, false, 144, 130},  // a typed capital E with acute
      {"\xC3\xA9", 130, false, 144, 130},  // UTF-8 small e with acute
      {"a", 'a', false, 'A', 'a'},
      {"Z", 'Z', false, 'Z', 'z'},
      {"<F10>", key::kF10, true, 196, 196},
      {"<Alt-X>", key::kAltX, true, 173, 173},
      {"<Ctrl-Left>", key::kCtrlLeft, true, 243, 243},
      {"<Shift-Tab>", key::kShiftTab, true, 143, 143},
      {"<Ins>", key::kIns, true, 210, 210},
      {"<Up>", key::kUp, true, 200, 200},
      {"<Enter>", key::kEnter, false, 13, 13},
      {"<Esc>", key::kEsc, false, 27, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // A new keyboard for each row keeps the flags of one key from reaching the next.
    Start(c.script);
    const uint8_t code = keyboard_->KbdRead();
    EXPECT_EQ(code, c.code);
    // The flag holds the code itself, not just true: 160 after Alt-D, 0 after a typed 160.
    EXPECT_EQ(keyboard_->extended(), c.extended ? c.code : 0);
    EXPECT_FALSE(keyboard_->mouse());
    // The mapping depends on the flag left by the read above, so another read in between would
    // change what is tested.
    EXPECT_EQ(keyboard_->KeyUpper(code), c.upper);
    EXPECT_EQ(keyboard_->KeyLower(code), c.lower);
  }
}

// The same call, KeyUpper(160), is made before and after TextUpper. While the flag from Alt-D
// stands it gives 160; once TextUpper has cleared the flag it gives 'A'.
TEST_F(KeyboardTest, TextUpperClearsTheExtendedFlag) {
  Start("<Alt-D>");
  ASSERT_EQ(keyboard_->KbdRead(), key::kAltD);
  EXPECT_EQ(keyboard_->KeyUpper(160), 160);
  // 0x82 (130) becomes 0x90 (144) and 0xA4 (164) becomes 0xA5 (165); the dash and the digit have
  // no capital and stay.
  EXPECT_EQ(keyboard_->TextUpper("ab\x82\xA4-1"), "AB\x90\xA5-1");
  EXPECT_EQ(keyboard_->extended(), 0);
  EXPECT_EQ(keyboard_->KeyUpper(160), 'A');
}

TEST_F(KeyboardTest, MouseKeysSetTheMouseFlagAndKeepTheShiftFlags) {
  Start("a<MouseLeft><MouseRight><MouseMiddle><WheelUp><WheelDown>b");
  console_->SetShiftState(platform::kShiftCtrl | platform::kShiftAlt);
  EXPECT_EQ(keyboard_->KbdRead(), 'a');
  // The console now reports no shift keys, so Ctrl and Alt can only still be true below because
  // they were remembered when 'a' was read.
  console_->SetShiftState(0);
  EXPECT_TRUE(keyboard_->ctrl());
  EXPECT_TRUE(keyboard_->alt());
  struct Mouse {
    uint8_t code;
    bool extended;
  };
  // The expected codes follow the script's order: left, right and middle button, then wheel up and
  // wheel down. They equal ordinary key codes, so only mouse() tells them from typed keys.
  for (const Mouse m : {Mouse{key::kEnter, false}, Mouse{key::kEsc, false}, Mouse{key::kF1, true},
                        Mouse{key::kUp, true}, Mouse{key::kDown, true}}) {
    SCOPED_TRACE(m.code);
    EXPECT_EQ(keyboard_->KbdRead(), m.code);
    EXPECT_TRUE(keyboard_->mouse());
    EXPECT_EQ(keyboard_->extended() != 0, m.extended);
    // The Ctrl and Alt flags tell about the last keyboard key only.
    EXPECT_TRUE(keyboard_->ctrl());
    EXPECT_TRUE(keyboard_->alt());
  }
  // A typed key takes the shift state anew. It is 0 by now, so both flags drop, and the mouse flag
  // with them.
  EXPECT_EQ(keyboard_->KbdRead(), 'b');
  EXPECT_FALSE(keyboard_->mouse());
  EXPECT_FALSE(keyboard_->ctrl());
  EXPECT_FALSE(keyboard_->alt());
}

// The text has fixed columns: CAPS in 4, NUM with a blank on each side in 5, SCROLL in 6, which
// makes 15. A lock that is off leaves its columns blank, so the others do not move.
TEST_F(KeyboardTest, LockStatusTextAndShiftFollowTheLockState) {
  struct Case {
    uint8_t state;
    const char* text;
  };
  const Case cases[] = {
      {0x00, "               "},
      {0x20, "     NUM       "},
      {0x40, "CAPS           "},
      {0x10, "         SCROLL"},
      {0x70, "CAPS NUM SCROLL"},
      {0x0C, "               "},  // Ctrl and Alt are not locks
  };
  // One start serves all rows because the lock state is read from the console at each call; no key
  // has to be read in between.
  Start("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    console_->SetShiftState(c.state);
    const std::string text = keyboard_->LockStatusText();
    EXPECT_EQ(text.size(), 15u);
    EXPECT_EQ(text, c.text);
    // The result is the masked bits and not 0 or 1: state 0x70 with mask 0x20 gives 0x20, and
    // state 0x0C with mask 0x0C gives 0x0C.
    EXPECT_EQ(keyboard_->KbdShift(0x20), c.state & 0x20);
    EXPECT_EQ(keyboard_->KbdShift(0x0C), c.state & 0x0C);
  }
}

// Built without the fixture and without KbdInit, so the status text must not depend on the start
// switches having been read.
TEST(LockStatusText, OnlyNumLockIsFourBlanksNumSixBlanks) {
  VirtualClock clock{LocalTime{}};
  HeadlessConsole console(&clock, "");
  console.SetShiftState(platform::kLockNum);
  Keyboard keyboard(console, clock);
  EXPECT_EQ(keyboard.LockStatusText(), std::string(4, ' ') + " NUM " + std::string(6, ' '));
}

TEST_F(KeyboardTest, StartSwitchesKAndNoIdle) {
  struct Case {
    std::vector<std::string> args;
    bool enhanced;
    bool idle;
  };
  // A switch needs "-" or "/" in front, ignores case and must match as a whole word, so "-KX" is
  // not "-K". The last row makes sure that an empty argument and a lone switch character are
  // passed over.
  const Case cases[] = {
      {{}, true, true},
      {{"-K"}, false, true},
      {{"/k"}, false, true},
      {{"-noidle"}, true, false},
      {{"/NoIdle", "-k"}, false, false},
      {{"K", "NOIDLE"}, true, true},    // no switch character
      {{"-KX", "/NOIDLES"}, true, true},  // other switches
      {{"", "-", "/"}, true, true},
  };
  for (const Case& c : cases) {
    // Each row gets a new keyboard, so a switch turned off by one row is back at its default for
    // the next.
    Start("", c.args);
    EXPECT_EQ(keyboard_->enhanced_keyboard(), c.enhanced);
    EXPECT_EQ(keyboard_->idle_call(), c.idle);
  }
}

TEST_F(KeyboardTest, PauseForKeyWaitsItsStepsOnTheClock) {
  Start("");
  // The argument is in seconds: with no key scripted the pause runs its full length, and 1.5 moves
  // the clock by 1500 ms.
  keyboard_->PauseForKey(1.5);
  EXPECT_EQ(clock_.MonotonicMs(), 1500);
  // Zero and negative lengths return without moving the clock, which is why it still reads 1500
  // below.
  keyboard_->PauseForKey(0);
  keyboard_->PauseForKey(-3);
  EXPECT_EQ(clock_.MonotonicMs(), 1500);
}

TEST_F(KeyboardTest, PauseForKeyEndsAtAKeyAndThrowsItAway) {
  Start("<wait 350>xy");
  // The limit of 5 s lies far behind the arrival of x at 350 ms, so a clock at 400 shows that the
  // key ended the pause.
  keyboard_->PauseForKey(5);
  // The key is seen at the first step after it arrived.
  EXPECT_EQ(clock_.MonotonicMs(), 400);
  // Only the key that ended the pause is dropped; the one typed after it is still there to be
  // read.
  EXPECT_EQ(keyboard_->KbdRead(), 'y');
}

TEST_F(KeyboardTest, IdleHookRunsOnEveryPollButNeverInsideItself) {
  Start("<wait 100>x");
  int runs = 0;
  int depth = 0;
  int deepest = 0;
  // The hook polls the keyboard from within itself. If that inner poll ran the hook again, depth
  // would reach 2 and deepest would keep it.
  keyboard_->SetIdleHook([&] {
    ++runs;
    ++depth;
    deepest = std::max(deepest, depth);
    EXPECT_TRUE(keyboard_->in_hook());
    keyboard_->KbdPeek();  // the screen saver polls while it runs
    --depth;
  });
  // The key is due at 100 ms, so this first poll finds nothing and runs the hook exactly once.
  EXPECT_FALSE(keyboard_->KbdPeek());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(deepest, 1);
  EXPECT_FALSE(keyboard_->in_hook());
  EXPECT_EQ(keyboard_->KbdRead(), 'x');
  EXPECT_GT(runs, 1);
  EXPECT_EQ(deepest, 1);
}

TEST_F(KeyboardTest, ReadingWaitsInSlicesInsteadOfSpinning) {
  Start("<wait 2s>x");
  int polls = 0;
  keyboard_->SetIdleHook([&] { ++polls; });
  EXPECT_EQ(keyboard_->KbdRead(), 'x');
  // The wait ends when the key arrives and does not overshoot it.
  EXPECT_EQ(clock_.MonotonicMs(), 2000);
  // Each empty poll waited a whole slice.
  EXPECT_LE(polls, 2000 / kPollSliceMs + 1);
}

TEST_F(KeyboardTest, ActivityFlagIsSetByAPollThatFindsAKey) {
  Start("<wait 40>x");
  EXPECT_FALSE(keyboard_->activity());
  // An empty poll leaves the flag alone. Once a key has set it, it stays set until ClearActivity.
  EXPECT_FALSE(keyboard_->KbdPeek());
  EXPECT_FALSE(keyboard_->activity());
  EXPECT_EQ(keyboard_->KbdRead(), 'x');
  EXPECT_TRUE(keyboard_->activity());
  keyboard_->ClearActivity();
  EXPECT_FALSE(keyboard_->activity());
  keyboard_->SetActivity();
  EXPECT_TRUE(keyboard_->activity());
}

TEST_F(KeyboardTest, SignalCheckRunsBeforeTheIdleHookAndNotInsideItself) {
  Start("<wait 1s>x");
  std::vector<std::string> order;
  keyboard_->SetIdleHook([&] { order.push_back("hook"); });
  keyboard_->SetSignalCheck([&] {
    order.push_back("check");
    keyboard_->KbdPeek();  // an ending program may still wait for a key
  });
  keyboard_->KbdPeek();
  // The outer poll runs the check first. The poll inside the check skips the check but still runs
  // the hook, giving the first "hook"; the outer poll then goes on to its own hook, giving the
  // second.
  EXPECT_EQ(order, (std::vector<std::string>{"check", "hook", "hook"}));
}

TEST_F(KeyboardTest, SignalCheckCanEndAWaitingRead) {
  Start("<wait 10s>x");
  // A type of its own, so the runtime_error thrown for a used-up script cannot pass for the
  // expected exception.
  struct Ended {};
  keyboard_->SetSignalCheck([&] {
    if (clock_.MonotonicMs() >= 300) throw Ended{};
  });
  EXPECT_THROW(keyboard_->KbdRead(), Ended);
  // The check throws from 300 ms on, so the 100 ms of slack bounds how far apart the checks may be
  // during a wait.
  EXPECT_LT(clock_.MonotonicMs(), 400);
}

TEST_F(KeyboardTest, ACodeZeroFromAnInterruptedWaitIsNoKey) {
  Start("");
  console_->AddKey(platform::Key{});  // what an interrupted read gives
  console_->AddKeys("x");
  std::vector<int> keys_read_at_check;
  // Notes how many keys the console had handed out at each check. A 1 in the list means a check
  // ran after the zero code was taken and before x was.
  keyboard_->SetSignalCheck([&] { keys_read_at_check.push_back(console_->keys_read()); });
  EXPECT_EQ(keyboard_->KbdRead(), 'x');
  // The signal check had its chance after the empty read.
  EXPECT_NE(std::find(keys_read_at_check.begin(), keys_read_at_check.end(), 1),
            keys_read_at_check.end());
}

TEST_F(KeyboardTest, BeepSoundsTheToneOfItsKind) {
  struct Case {
    int kind;
    int frequency;
    int ms;
  };
  // Kinds 0 and 1 share a tone. Kinds outside 0 to 4 must be silent, which a frequency of 0 marks
  // in this table.
  const Case cases[] = {
      {0, 897, 500}, {1, 897, 500}, {2, 200, 50}, {3, 3500, 25}, {4, 30, 25},
      {5, 0, 0},     {-1, 0, 0},
  };
  Start("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The console is shared by all rows, so earlier tones are removed before counting.
    console_->ClearTones();
    keyboard_->Beep(c.kind);
    if (c.frequency == 0) {
      EXPECT_TRUE(console_->Tones().empty());
    } else {
      ASSERT_EQ(console_->Tones().size(), 1u);
      EXPECT_EQ(console_->Tones()[0].frequency_hz, c.frequency);
      EXPECT_EQ(console_->Tones()[0].duration_ms, c.ms);
    }
  }
}

// The case tables as the code page 437 pairs give them.
TEST(CaseTables, LettersAndCodePage437Pairs) {
  std::array<int, 256> upper{};
  std::array<int, 256> lower{};
  // Starting from identity makes every code not listed below a check too: it must map to itself.
  for (int i = 0; i < 256; ++i) upper[i] = lower[i] = i;
  for (int c = 'a'; c <= 'z'; ++c) upper[c] = c - 32;
  for (int c = 'A'; c <= 'Z'; ++c) lower[c] = c + 32;
  // Several accented letters have no capital of their own and fall back to the plain one: 131 and
  // 133 both give 65, 'A'. Upper-casing therefore cannot be undone in general, and the lower-case
  // table below is shorter.
  const int upper_pairs[][2] = {
      {129, 154}, {130, 144}, {131, 65}, {132, 142}, {133, 65},  {134, 143}, {135, 128},
      {136, 69},  {137, 69},  {138, 69}, {139, 73},  {140, 73},  {141, 73},  {145, 146},
      {147, 79},  {148, 153}, {149, 79}, {150, 85},  {151, 85},  {152, 89},  {160, 65},
      {161, 73},  {162, 79},  {163, 85}, {164, 165},
  };
  for (const auto& p : upper_pairs) upper[p[0]] = p[1];
  const int lower_pairs[][2] = {{128, 135}, {142, 132}, {143, 134}, {144, 130},
                                {146, 145}, {153, 148}, {154, 129}, {165, 164}};
  for (const auto& p : lower_pairs) lower[p[0]] = p[1];
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(UpperCase(static_cast<uint8_t>(c)), upper[c]);
    EXPECT_EQ(LowerCase(static_cast<uint8_t>(c)), lower[c]);
  }
  // Every capital of the lower-case table goes back to itself.
  for (const auto& p : lower_pairs) {
    // The other direction would not hold: 133 goes up to 65 and comes down as 97.
    EXPECT_EQ(UpperCase(LowerCase(static_cast<uint8_t>(p[0]))), p[0]) << p[0];
  }
  EXPECT_EQ(UpperCaseText("k\x81\x87\x94z!"), "K\x9A\x80\x99Z!");
}

TEST(PrintFilter, CharactersByMode) {
  struct Case {
    int c;
    int mode;
    int out;
  };
  // Mode 0 blanks control codes and turns box characters into plain look-alikes, other high codes
  // into blanks. Mode 1 blanks control codes only, and the modes from 2 on tried here change
  // nothing.
  const Case cases[] = {
      {0, 0, ' '},     {10, 0, ' '},    {31, 1, ' '},    {10, 2, 10},     {'A', 0, 'A'},
      {127, 0, 127},   {179, 0, '|'},   {186, 0, '"'},   {196, 0, '-'},   {205, 0, '='},
      {219, 0, '|'},   {220, 0, '-'},   {221, 0, '|'},   {222, 0, '|'},   {223, 0, '-'},
      {180, 0, '+'},   {201, 0, '+'},   {218, 0, '+'},   {178, 0, ' '},   {224, 0, ' '},
      {130, 0, ' '},   {255, 0, ' '},   {179, 1, 179},   {130, 1, 130},   {179, 2, 179},
      {5, 3, 5},       {200, 7, 200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintFilter(static_cast<uint8_t>(c.c), c.mode), c.out) << c.c << " mode " << c.mode;
  }
  // The literal is split because A and B are hex digits and would be read as part of the \x01
  // escape. 0xC4 becomes "-", 0xE0 a blank, 0xCD "=" and 0xC9 "+".
  EXPECT_EQ(PrintFilter(std::string_view("\x01" "AB\xC4\xE0\xCD\xC9"), 0), " AB- =+");
  EXPECT_EQ(PrintFilter(std::string_view("\x01" "AB\xC4"), 1), " AB\xC4");
  EXPECT_EQ(PrintFilter(std::string_view("\x01" "AB\xC4"), 2), "\x01" "AB\xC4");
}

}  // namespace
}  // namespace zr::screen
