// The keyboard layer: every key of every program comes in through here.
//
// A key is one byte. Characters and control codes (1..255, code page 437)
// come as themselves with the extended flag clear; function, cursor and Alt
// keys come as 128 + their PC scan code (scan codes of 128 and more as
// themselves) with the extended flag set. A mouse, where the terminal reports
// one, arrives as keys too (left button Enter, right button Esc, middle
// button F1, wheel Up and Down) with the mouse flag set.
//
// One Keyboard object holds the layer's program-wide state: the flags of the
// last key read, the activity flag read by the screen saver, the idle hook
// with its in-hook flag, and the start switches. The program builds it once
// over its console and clock; a test builds a fresh one.
//
// Waiting never spins: a poll that finds nothing waits on the input for a
// short slice (kPollSliceMs), which is also what hands idle time to the
// system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"

namespace zr::screen {

// Key codes the programs use.
namespace key {
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kCtrlP = 16;
inline constexpr uint8_t kEsc = 27;

// Extended keys (the extended flag is set).
inline constexpr uint8_t kAlt9 = 128;
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
inline constexpr uint8_t kCtrlPgUp = 132;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kShiftTab = 143;
inline constexpr uint8_t kAltQ = 144;
inline constexpr uint8_t kAltW = 145;
inline constexpr uint8_t kAltE = 146;
inline constexpr uint8_t kAltR = 147;
inline constexpr uint8_t kAltT = 148;
inline constexpr uint8_t kAltY = 149;
inline constexpr uint8_t kAltU = 150;
inline constexpr uint8_t kAltI = 151;
inline constexpr uint8_t kAltO = 152;
inline constexpr uint8_t kAltP = 153;
inline constexpr uint8_t kAltA = 158;
inline constexpr uint8_t kAltS = 159;
inline constexpr uint8_t kAltD = 160;
inline constexpr uint8_t kAltF = 161;
inline constexpr uint8_t kAltG = 162;
inline constexpr uint8_t kAltH = 163;
inline constexpr uint8_t kAltJ = 164;
inline constexpr uint8_t kAltK = 165;
inline constexpr uint8_t kAltL = 166;
inline constexpr uint8_t kAltZ = 172;
inline constexpr uint8_t kAltX = 173;
inline constexpr uint8_t kAltC = 174;
inline constexpr uint8_t kAltV = 175;
inline constexpr uint8_t kAltB = 176;
inline constexpr uint8_t kAltN = 177;
inline constexpr uint8_t kAltM = 178;
inline constexpr uint8_t kF1 = 187;  // F2 .. F9 are 188 .. 195
inline constexpr uint8_t kF2 = 188;
inline constexpr uint8_t kF3 = 189;
inline constexpr uint8_t kF4 = 190;
inline constexpr uint8_t kF5 = 191;
inline constexpr uint8_t kF6 = 192;
inline constexpr uint8_t kF7 = 193;
inline constexpr uint8_t kF8 = 194;
inline constexpr uint8_t kF9 = 195;
inline constexpr uint8_t kF10 = 196;
inline constexpr uint8_t kHome = 199;
inline constexpr uint8_t kUp = 200;
inline constexpr uint8_t kPgUp = 201;
inline constexpr uint8_t kLeft = 203;
inline constexpr uint8_t kRight = 205;
inline constexpr uint8_t kEnd = 207;
inline constexpr uint8_t kDown = 208;
inline constexpr uint8_t kPgDn = 209;
inline constexpr uint8_t kIns = 210;
inline constexpr uint8_t kDel = 211;
inline constexpr uint8_t kShiftF1 = 212;  // Shift-F1 .. Shift-F10: 212 .. 221
inline constexpr uint8_t kCtrlF1 = 222;   // Ctrl-F1 .. Ctrl-F10: 222 .. 231
inline constexpr uint8_t kAltF1 = 232;    // Alt-F1 .. Alt-F10: 232 .. 241
inline constexpr uint8_t kCtrlLeft = 243;
inline constexpr uint8_t kCtrlRight = 244;
inline constexpr uint8_t kCtrlEnd = 245;
inline constexpr uint8_t kCtrlPgDn = 246;
inline constexpr uint8_t kCtrlHome = 247;
inline constexpr uint8_t kAlt1 = 248;  // Alt-1 .. Alt-8: 248 .. 255
}  // namespace key

// The wait of one poll that finds no key, in milliseconds.
inline constexpr int kPollSliceMs = 20;

// The case tables: identity except the letters and, for 128..255, the code
// page 437 pairs (accented letters map to their capitals, or to the plain
// capital where code page 437 has no accented capital).
uint8_t UpperCase(uint8_t c);
uint8_t LowerCase(uint8_t c);
// Every character of text through the upper-case table.
std::string UpperCaseText(std::string_view text);

// The name of a start-up switch, upper-cased: "-k" and "/K" give "K"; an
// argument that begins with neither '-' nor '/' gives "".
std::string SwitchName(std::string_view argument);

// The printable substitute of a character for printers without the box and
// block characters: '+', '|', '"', '-' or '=' for 179..223, 0 for the other
// characters of 128 and more (they have none), the character itself below 128.
uint8_t PrintSubstitute(uint8_t c);

// Prepares characters for a printer. Mode 0 and 1 turn characters below 32
// into blanks; mode 0 also turns characters of 128 and more into their print
// substitute, or a blank when they have none. Mode 2 (and any other mode)
// leaves everything unchanged.
uint8_t PrintFilter(uint8_t c, int mode);
std::string PrintFilter(std::string_view text, int mode);

class Keyboard {
 public:
  // The console and clock must outlive the keyboard.
  Keyboard(platform::Console& console, platform::Clock& clock);
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Start-up of the layer: clears the flags of the last key, the in-hook flag
  // and the idle hook, and reads the start switches from args (the
  // command-line arguments without the program name): an argument that,
  // upper-cased, is "-K" or "/K" clears the enhanced-keyboard flag, "-NOIDLE"
  // or "/NOIDLE" the idle-call flag. On Linux both flags are kept for what
  // the programs ask, and change nothing else: every terminal key arrives the
  // same way, and the wait of a poll is itself the idle call. Ctrl-C and
  // Ctrl-Break are plain keys in the console's raw mode, so there is no
  // break setting to save and the layer has no exit step.
  void KbdInit(const std::vector<std::string>& args);

  // True when a key is waiting. Runs the signal check and the idle hook
  // first (the hook not from inside itself); when no key is there, waits for
  // one up to kPollSliceMs. Sets the activity flag when a key is waiting.
  bool KbdPoll();
  // As KbdPoll, but only looks and never waits: for work loops (a pass over
  // a file) that check for an abort key between steps.
  bool KbdPeek();

  // Waits for the next key (polling, so the idle hook keeps running) and
  // gives its code. Sets the extended flag (the code of an extended key, 0
  // for a character), the mouse flag, and, for a keyboard key, the Ctrl and
  // Alt flags as the shift state was when it was read. A plain code 0 (what
  // the console gives when a signal cut its wait short) is not a key: the
  // read goes on waiting, and its polls run the signal check.
  uint8_t KbdRead();

  // Throws away every key typed ahead.
  void KbdFlush();

  // The shift state masked with mask: 04h Ctrl, 08h Alt, 10h Scroll Lock,
  // 20h Num Lock, 40h Caps Lock (0 for what the terminal does not tell).
  uint8_t KbdShift(uint8_t mask);

  // 15 characters: "CAPS" or 4 blanks, " NUM " or 5 blanks, "SCROLL" or 6
  // blanks, by the lock states now.
  std::string LockStatusText();

  // The key unchanged when the last key read was an extended key, else its
  // case-table entry.
  uint8_t KeyUpper(uint8_t key) const;
  uint8_t KeyLower(uint8_t key) const;
  // Clears the extended flag and upper-cases every character of text.
  std::string TextUpper(std::string_view text);

  // Sounds a tone: kind 0 or 1 897 Hz for 500 ms (the error tone), 2 200 Hz
  // for 50 ms, 3 3500 Hz for 25 ms, 4 30 Hz for 25 ms; other kinds are
  // silent.
  void Beep(int kind);

  // Waits in steps of 100 ms (on the clock) until a key is waiting or
  // seconds x 10 steps have passed; a waiting key is read and thrown away.
  void PauseForKey(double seconds);

  // The idle hook run by every poll (the screen saver's check); empty clears
  // it. A poll made while the hook runs does not run it again.
  void SetIdleHook(std::function<void()> hook);
  // Run first by every poll, so that a termination signal that has arrived
  // can end the program cleanly while it waits for keys (the start-up sets a
  // check that ends the program when such a signal is pending). A poll made
  // by the check itself does not run it again. Empty clears it.
  void SetSignalCheck(std::function<void()> check);

  // The activity flag: set by every poll that finds a key waiting; the
  // screen saver reads and clears it, and sets it itself.
  bool activity() const { return activity_; }
  void SetActivity() { activity_ = true; }
  void ClearActivity() { activity_ = false; }

  // The flags of the last key read.
  uint8_t extended() const { return extended_; }  // its code when extended, else 0
  bool mouse() const { return mouse_; }
  bool ctrl() const { return ctrl_; }
  bool alt() const { return alt_; }

  // The start switches' flags (see KbdInit).
  bool enhanced_keyboard() const { return enhanced_keyboard_; }
  bool idle_call() const { return idle_call_; }

  // True while the idle hook runs.
  bool in_hook() const { return in_hook_; }

 private:
  // One poll: signal check, idle hook, then a look at the input waiting up
  // to wait_ms.
  bool Poll(int wait_ms);

  platform::Console& console_;
  platform::Clock& clock_;

  uint8_t extended_ = 0;
  bool mouse_ = false;
  bool ctrl_ = false;
  bool alt_ = false;
  bool enhanced_keyboard_ = true;
  bool idle_call_ = true;
  bool activity_ = false;

  std::function<void()> idle_hook_;
  bool in_hook_ = false;
  std::function<void()> signal_check_;
  bool in_signal_check_ = false;
};

}  // namespace zr::screen
