// The screen saver.
//
// When no key has been pressed for more than `delay` seconds, the screen is
// saved and cleared, and a small window wanders over the empty screen
// showing the time until a key is pressed; that key is thrown away and the
// screen is put back exactly as it was, cursor included. The check runs as
// the keyboard's idle hook, on every poll; the keyboard's in-hook flag keeps
// the polls the saver itself makes from starting it again. Every wait goes
// through the clock, so a virtual clock drives it in tests.
//
// Idle time is measured on the time of day (seconds since midnight, with
// hundredths). A wait that crosses midnight counts the day's wrap, so the
// saver does not start early then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::screen {

inline constexpr int16_t kDefaultScreenSaveDelay = 150;
inline constexpr int kSaverWidth = 27;  // max(11, 21, 25) + 2
inline constexpr int kSaverHeight = 3;
inline constexpr std::string_view kSaverTitleText = "Screen Save Activated";
inline constexpr std::string_view kSaverPressKeyText = "Press Any Key to Continue";
inline constexpr std::string_view kScreenSaveDelayQuestion =
    "Delay Before Screen Save, 5..600 secs. [0 == Disable Screen Save]";
// Shown when the answer is out of range; the question is then asked again.
inline constexpr std::string_view kScreenSaveDelayError =
    "Please enter 0 (no screen save) or a delay of 5 to 600 seconds.";

// The question of AskScreenSaveDelay, answered through the field layer's
// prompt: shows question in a field of the given width with the default
// answer and picture; the answer is accepted only when validate gives true.
// Gives false when the prompt was left with Esc.
using DelayPrompt = std::function<bool(std::string_view question, int width,
                                       std::string_view default_answer, std::string_view picture,
                                       const std::function<bool(std::string_view)>& validate,
                                       std::string* answer)>;

// True for the answers AskScreenSaveDelay accepts: 0, or 5 to 600.
bool ValidScreenSaveDelay(std::string_view answer);

class ScreenSaver {
 public:
  // screen and keyboard must outlive the saver.
  ScreenSaver(Screen& screen, Keyboard& keyboard);
  ~ScreenSaver();
  ScreenSaver(const ScreenSaver&) = delete;
  ScreenSaver& operator=(const ScreenSaver&) = delete;

  // The field-unit start-up part: delay 150, the activity flag set, the
  // saver procedure installed, and ScreenSaveCheck made the keyboard's idle
  // hook. time_text gives the time the saver window shows (clock format 2).
  void Start(std::function<std::string()> time_text);

  // The idle hook (see the header comment).
  void ScreenSaveCheck();

  // Asks for a new delay through prompt; unless it was left with Esc, the
  // delay becomes the answer.
  void AskScreenSaveDelay(const DelayPrompt& prompt);

  // Seconds without a key before the saver starts; 0 or less: never.
  int16_t delay() const { return delay_; }
  void set_delay(int16_t delay) { delay_ = delay; }

  // The procedure run while the screen is saved (the wandering window by
  // default); empty means no saver.
  void SetProcedure(std::function<void()> procedure) { procedure_ = std::move(procedure); }

 private:
  // The wandering window: runs until a key is waiting.
  void WanderingWindow();
  double SecondsNow() const;

  Screen& screen_;
  Keyboard& keyboard_;
  int16_t delay_ = kDefaultScreenSaveDelay;
  double last_activity_ = 0;
  std::function<void()> procedure_;
  std::function<std::string()> time_text_;
  bool started_ = false;
};

}  // namespace zr::screen
