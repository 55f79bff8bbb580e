// The small dialogs every program talks to the user through: the message
// box, the error message, the prompt (with the quit question), the keys hint
// of a form, and the line writer for output devices that lets the user retry
// or abort when the device fails.
//
// All are built from windows and read keys through the keyboard layer, with
// every wait on the program's clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/fields/context_help.h"
#include "runtime/fields/editor.h"
#include "runtime/foundation/ui_hooks.h"
#include "runtime/platform/device.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/screen/window.h"

namespace zr::fields {

inline constexpr uint8_t kMessageBoxAttribute = 0x4F;  // bright white on red

// A titled one-line box, 78 columns wide at column 2, two rows below the
// cursor row (below row 1 when the cursor stands on one of the last five
// rows). Waits: with seconds below 0.01 until a key is waiting (the key is
// left for the caller), otherwise up to that long or until a key, which is
// swallowed. When the box cannot be made, the text goes centred onto the
// screen's last row instead.
// The same box shown while fn runs, without waiting for a key: for a
// program that waits for something else (another station's lock) and says
// so meanwhile. The box goes when fn returns.
void MessageBoxDuring(const FieldContext& context, std::string_view title, std::string_view text,
                      const std::function<void()>& fn);
void MessageBox(const FieldContext& context, std::string_view title, std::string_view text,
                double seconds);

// The error tone, the box without a title, then one key read and thrown
// away.
void ErrorMessage(const FieldContext& context, std::string_view text);

// Checks an answer of a prompt; empty accepts everything.
using PromptValidator = std::function<bool(std::string_view answer)>;
// The validator of yes/no questions: true when the first character of the
// answer is "Y" or "N".
bool ValidateYesNo(std::string_view answer);
// Run when the prompt's edit ended with F1; empty does nothing.
using PromptHelp = std::function<void()>;

// Asks for one value of type letter type ('C', 'N', ...) under picture in a
// one-line box: " prompt : " then the field. The edit repeats until the
// answer is valid and the edit ended with Enter or F10, or until Esc, after
// which the starting answer (the default padded to the field's length) is
// returned. An invalid answer shows error_text (when not empty) through
// ErrorMessage. The editor state's last key tells how the prompt ended.
// When the box cannot be made, the default is returned at once.
std::string Prompt(const FieldContext& context, char type, std::string_view prompt,
                   std::string_view default_value, std::string_view picture,
                   std::string_view error_text, const PromptValidator& validator,
                   const PromptHelp& help);

// The keys of a form the user edits field by field, shown on the bottom row
// while it is edited, its last character in the last column, in a window
// without a frame. The hint is open and on top; the handle is empty when it
// cannot be made.
inline constexpr std::string_view kFormKeysHint = "Esc - Abort, F10 - Accept, F1 - Help";
inline constexpr uint8_t kFormKeysHintAttribute = 0x4F;  // bright white on red
screen::WindowHandle ShowFormKeysHint(screen::Screen& screen);

inline constexpr std::string_view kQuitQuestion = "Quit Database (Y/N)?";
// The data-entry program's quit question: true when the answer is "Y" and
// the prompt was not left with Esc.
bool AskQuit(const FieldContext& context);

// The screen saver's delay question answered through Prompt (type 'N').
screen::DelayPrompt MakeDelayPrompt(const FieldContext& context);


// The results of DeviceWriteLine besides the system's error codes.
inline constexpr int kDeviceWritten = 0;
inline constexpr int kDeviceAborted = 999;
inline constexpr std::string_view kDeviceFailureText = "OutPut Device Failure. [Abort/Retry]";
inline constexpr std::string_view kDeviceAbortQuestion =
    "Press <ESC> to Abort or <Enter> to Continue...";

// Opens the output device called name (CON, PRN, LPT1, LPT2 or a file; see
// runtime/platform/device.h) with the destinations of the program's
// environment; CON writes onto the screen from the cursor on, scrolling at
// the last row. Gives 0 or the system's error code.
int OpenOutputDevice(const FieldContext& context, std::string_view name,
                     const platform::Environment& environment, platform::OutputDevice* device);

// Writes text (followed by CR LF when line_end) to the device. A failed
// write shows the Abort/Retry bar on the last row: R tries again, A gives
// the error code. A key typed during printing asks whether to abort: Esc
// gives 999, Enter 0. The result is also kept in the editor state's device
// result.
int DeviceWriteLine(const FieldContext& context, platform::OutputDevice& device,
                    std::string_view text, bool line_end);

// The foundation's start-up dialogs (the invalid-path and must-enter-via-a-
// menu boxes) through this layer: Beep through the keyboard, MessageBox as
// above. Give it to Runtime::SetUiHooks once the layer has started.
class DialogUiHooks final : public foundation::UiHooks {
 public:
  explicit DialogUiHooks(const FieldContext& context) : context_(context) {}
  void Beep(int kind) override;
  void MessageBox(std::string_view title, std::string_view text, int seconds) override;

 private:
  FieldContext context_;
};

}  // namespace zr::fields
