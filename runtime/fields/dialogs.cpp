/*
 * Puts one-line boxes and bars on the screen and runs the key loops that close them. The message
 * boxes share one opening routine and differ in how they wait, while Prompt lays out a field, then
 * edits and checks it in a loop. How an edit ended travels in the editor state's last key, so a
 * caller that must tell Esc from an accepted default reads that key right after Prompt returns.
 * The device writer repeats its write for as long as the user answers the failure bar with a
 * retry.
 */
#include "runtime/fields/dialogs.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/fields/picture.h"
#include "runtime/screen/attributes.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::fields {
namespace {

namespace key = screen::key;
using platform::CursorKeeper;

// With the frame on both sides the box takes columns 1 to 80, so a box starting at column 2 fills
// an 80-column screen exactly.
constexpr int kBoxWidth = 78;

// text cut to width, or centred in it.
std::string Centred(std::string_view text, int width) {
  return screen::StrCentre(text.substr(0, static_cast<size_t>(width)), width);
}

// A bar without a frame over the whole last row, showing text centred.
class BottomBar {
 public:
  BottomBar(screen::Screen& screen, std::string_view text) {
    const int columns = screen.columns();
    // The bar lasts as long as this object: window_ owns the window, so leaving the scope takes
    // the bar down.
    window_ = screen.WinMake({.column = 1,
                              .row = screen.rows(),
                              .width = columns,
                              .height = 1,
                              .fill_attribute = kMessageBoxAttribute,
                              .border_attribute = kMessageBoxAttribute});
    if (!window_) {
      // Without a window the text goes to the screen itself, so the position is the screen's last
      // row; inside the window below the same text stands at 1, 1.
      screen.WinWrite(LiteralText(Centred(text, columns)), kMessageBoxAttribute, 1, screen.rows(),
                      nullptr);
      return;
    }
    screen.WinWrite(LiteralText(Centred(text, columns)), kMessageBoxAttribute, 1, 1, window_.get());
    screen.WinSetOpen(window_.get(), true);
  }

 private:
  screen::WindowHandle window_;
};

}  // namespace

namespace {

// Opens the message box; empty when it cannot be made (the text is then on
// the screen's last row).
screen::WindowHandle OpenMessageBox(const FieldContext& context, const CursorKeeper& cursor,
                                    std::string_view title, std::string_view text) {
  screen::Screen& screen = context.screen;
  // The blanks set the title off from the frame line. An empty title stays empty, so the top frame
  // runs unbroken.
  const std::string boxed_title = title.empty() ? std::string() : " " + std::string(title) + " ";
  // The + 2 applies to both choices. On 25 rows, cursor row 20 gives box row 22, while row 21
  // counts as row 1 and gives 3, which keeps the box and its lower frame on the screen.
  const int row = (cursor.row() > screen.rows() - 5 ? 1 : cursor.row()) + 2;
  screen::WindowHandle box = screen.WinMake({.column = 2,
                                             .row = row,
                                             .width = kBoxWidth,
                                             .height = 1,
                                             .fill_attribute = kMessageBoxAttribute,
                                             .border_attribute = kMessageBoxAttribute,
                                             .shadow_attribute = kBoxShadow,
                                             .border = screen::kSingleFrame,
                                             .title_position = 1,
                                             .title = boxed_title});
  if (!box) {
    screen.WinWrite(LiteralText(Centred(text, kBoxWidth)), kMessageBoxAttribute, 2, screen.rows(),
                    nullptr);
    // The empty handle tells the caller that no box stands and there is nothing to close.
    return box;
  }
  screen.WinSetOpen(box.get(), true);
  screen.WinWrite(LiteralText(Centred(text, kBoxWidth)), kMessageBoxAttribute, 1, 1, box.get());
  return box;
}

}  // namespace

void MessageBoxDuring(const FieldContext& context, std::string_view title, std::string_view text,
                      const std::function<void()>& fn) {
  // Made before the box, so it is destroyed after it: the cursor goes back to its old place once
  // the box has gone, also when fn throws.
  CursorKeeper cursor(context.screen.console());
  screen::WindowHandle box = OpenMessageBox(context, cursor, title, text);
  // No key is read here, so the box is brought to the display explicitly before fn takes over for
  // an unknown time.
  context.screen.console().Present();
  fn();
  box.reset();
}

void MessageBox(const FieldContext& context, std::string_view title, std::string_view text,
                double seconds) {
  CursorKeeper cursor(context.screen.console());
  screen::WindowHandle box = OpenMessageBox(context, cursor, title, text);
  // Without a box there is no wait at all; ErrorMessage still reads its key afterwards.
  if (!box) return;
  if (seconds < 0.01) {
    // Polls until a key is waiting but does not take it. ErrorMessage depends on this, since its
    // own KbdRead follows.
    while (!context.keyboard.KbdPoll()) {
    }
  } else {
    context.keyboard.PauseForKey(seconds);
  }
  box.reset();
}

void ErrorMessage(const FieldContext& context, std::string_view text) {
  context.keyboard.Beep(1);
  MessageBox(context, "", text, 0);
  // Takes the key that MessageBox left waiting, so that it does not end up as input in the field
  // edited next.
  context.keyboard.KbdRead();
}

std::string Prompt(const FieldContext& context, char type, std::string_view prompt,
                   std::string_view default_value, std::string_view picture_in,
                   std::string_view error_text, const PromptValidator& validator,
                   const PromptHelp& help) {
  screen::Screen& screen = context.screen;
  FieldState& fields = context.fields;
  const char decimal = fields.dates.decimal_separator();
  // " prompt : " adds 4 characters to at most 70, giving 74 at the longest. A box of 78 columns
  // thus keeps at least 4 cells for the field.
  const std::string prompt_text =
      (" " + std::string(prompt.substr(0, 70)) + " : ").substr(0, 80);
  const int prompt_length = static_cast<int>(prompt_text.size());

  std::string picture(picture_in);
  const std::string expanded = ExpandPicture(picture);
  // The length comes from the positions the picture offers for this type, or from the default when
  // there are none. "3#" with type N gives 3; no picture with "DEFAULT" gives 7 and the picture
  // "7X". The clamp turns an empty default without a picture into a field of 1.
  int field_length = picture.empty() ? 0 : TemplateCount(expanded, type, decimal);
  if (field_length == 0) field_length = static_cast<int>(default_value.size());
  field_length = std::clamp(field_length, 1, screen::kMaxText);
  if (picture.empty()) picture = std::to_string(field_length) + "X";
  const int picture_width = PictureWidth(ExpandPicture(picture));

  // The field shows as wide as its picture; a box too wide for the screen
  // scrolls the field instead.
  int width = prompt_length + std::max(field_length, picture_width);
  int column = 2;
  int visible = 0;
  // A prompt text of 44 and a field of 46 need 90 columns, so the box becomes 78 wide with 34
  // visible cells. When visible stays 0, the field is shown whole.
  if (width > kBoxWidth) {
    width = kBoxWidth;
    visible = kBoxWidth - prompt_length;
  } else {
    // On 80 columns a box 25 wide leaves 55; half of that rounds up to 28, so the box starts at
    // column 29.
    column = static_cast<int>(std::lround((screen.columns() - width) / 2.0)) + 1;
  }

  std::string start;
  // A number is read and written anew with the picture's decimals, which aligns it right: "5"
  // under "3#" becomes "  5". Other types are padded on the right, so "ab" under "5X" becomes "ab
  // ".
  if (type == 'N') {
    start = screen::RealToStr(screen::StrToReal(default_value, decimal), field_length,
                              PictureDecimals(ExpandPicture(picture), decimal), decimal);
  } else {
    start = screen::StrPad(default_value.substr(0, static_cast<size_t>(field_length)),
                           field_length, true);
  }

  CursorKeeper cursor(screen.console());
  // The box goes below the cursor while there is room for its lower frame, otherwise above. On 25
  // rows, cursor row 22 gives 24 and row 23 gives 21.
  const int row = cursor.row() < screen.rows() - 2 ? cursor.row() + 2 : cursor.row() - 2;
  const screen::DisplayAttributes& colours = fields.attributes;
  // A plain pointer, unlike the handles used elsewhere in these dialogs, so the loop must be left
  // by break to reach WinDispose.
  screen::Window* box = screen.WinCreate({.column = column,
                                          .row = row,
                                          .width = width,
                                          .height = 1,
                                          .fill_attribute = colours.iv,
                                          .border_attribute = colours.av,
                                          .shadow_attribute = kBoxShadow,
                                          .border = screen::kSingleFrame,
                                          .title_position = 1});
  if (box == nullptr) return start;
  screen.WinWrite(LiteralText(prompt_text), colours.iv, 1, 1, box);
  ShowField(fields, screen, prompt_length + 1, 1, start, type, picture, visible > 0 ? 1 : 0,
            visible, colours.av, box);
  screen.WinSetOpen(box, true);

  // Cuts or pads an answer to exactly field_length, the same length start has.
  auto fit = [field_length](std::string answer) {
    answer.resize(static_cast<size_t>(field_length), ' ');
    return answer;
  };
  std::string answer = start;
  for (;;) {
    EditField(context, prompt_length + 1, 1, &answer, type, picture, visible, colours.av, box);
    const uint8_t last = context.editor().last_key;
    bool valid = false;
    // Esc and F1 leave valid false without asking the validator: Esc gives up the answer, and F1
    // goes back to the edit with the text typed so far.
    if (last != key::kEsc && last != key::kF1) {
      // The validator sees the answer as the editor left it, before it is fitted to the field.
      valid = !validator || validator(answer);
      answer = fit(answer);
      ShowField(fields, screen, prompt_length + 1, 1, answer, type, picture, visible > 0 ? 1 : 0,
                visible, colours.av, box);
    }
    if (last == key::kF1) {
      if (help) help();
    } else if (!valid && !error_text.empty() && last != key::kEsc) {
      // With an empty error_text an invalid answer brings no box and no tone; the field is simply
      // edited again.
      ErrorMessage(context, error_text);
    }
    if (last == key::kEsc) break;
    // A valid answer is not enough: an edit ended by another key starts again with the same
    // answer.
    if (valid && (last == key::kEnter || last == key::kF10)) break;
  }
  screen.WinDispose(box);
  if (context.editor().last_key == key::kEsc) return start;
  return answer;
}

bool ValidateYesNo(std::string_view answer) {
  // Lower case fails here. AskQuit accepts a typed "y" because its picture "U" has already turned
  // it into "Y".
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'N');
}

screen::WindowHandle ShowFormKeysHint(screen::Screen& screen) {
  const int width = static_cast<int>(kFormKeysHint.size());
  // The hint has 36 characters, so on 80 columns it starts at column 45 and ends in column 80.
  screen::WindowHandle hint = screen.WinMake({.column = screen.columns() - width + 1,
                                              .row = screen.rows(),
                                              .width = width,
                                              .height = 1,
                                              .fill_attribute = kFormKeysHintAttribute,
                                              .border_attribute = kFormKeysHintAttribute});
  if (!hint) return hint;
  screen.WinWrite(kFormKeysHint, kFormKeysHintAttribute, 1, 1, hint.get());
  screen.WinSetOpen(hint.get(), true);
  return hint;
}

bool AskQuit(const FieldContext& context) {
  const std::string answer =
      Prompt(context, 'C', kQuitQuestion, "Y", "U", "",
             ValidateYesNo, nullptr);
  // Esc returns the default, which is "Y" here, so the answer alone would read as a yes; the last
  // key decides first.
  return context.editor().last_key != key::kEsc && !answer.empty() && answer[0] == 'Y';
}

screen::DelayPrompt MakeDelayPrompt(const FieldContext& context) {
  // The context is copied into the function, but its screen is a reference, so the screen must
  // outlive the returned function.
  return [context](std::string_view question, int, std::string_view default_answer,
                   std::string_view picture,
                   const std::function<bool(std::string_view)>& validate, std::string* answer) {
    *answer = Prompt(context, 'N', question, default_answer, picture, screen::kScreenSaveDelayError,
                     validate, nullptr);
    // After Esc the answer holds the default, and false tells the caller not to take it.
    return context.editor().last_key != key::kEsc;
  };
}

int OpenOutputDevice(const FieldContext& context, std::string_view name,
                     const platform::Environment& environment, platform::OutputDevice* device) {
  screen::Screen& screen = context.screen;
  return device->Open(name, environment,
                      [&screen](std::string_view text) {
                        // DeviceWriteLine ends lines with CR LF. The CR is dropped, and the LF
                        // alone moves to the next screen line.
                        std::string lines;
                        for (char c : text) {
                          if (c != '\r') lines.push_back(c);
                        }
                        screen.video().ConsoleWrite(lines);
                        // This writer reports success whatever the text, so it never causes the
                        // failure bar itself.
                        return 0;
                      });
}

int DeviceWriteLine(const FieldContext& context, platform::OutputDevice& device,
                    std::string_view text, bool line_end) {
  std::string line(text);
  if (line_end) line += "\r\n";
  int result = 0;
  // Inside the loop a negative result means write the same line again; R sets it to -1. Zero and
  // the positive results end the loop.
  do {
    result = device.Write(line);
    if (result != 0) {
      const int error = result;
      BottomBar bar(context.screen, kDeviceFailureText);
      for (;;) {
        const uint8_t k = context.keyboard.KeyUpper(context.keyboard.KbdRead());
        // A function key such as F1 must not pass for a letter, so it is skipped before k is
        // compared.
        if (context.keyboard.extended() != 0) continue;
        if (k == 'R') {
          result = -1;
          break;
        }
        if (k == 'A') {
          result = error;
          break;
        }
      }
    } else if (context.keyboard.KbdPeek()) {
      // The key pressed during printing is the first one read: Esc typed
      // while printing aborts at once, Enter goes on.
      BottomBar bar(context.screen, kDeviceAbortQuestion);
      for (;;) {
        const uint8_t k = context.keyboard.KbdRead();
        if (context.keyboard.extended() != 0) continue;
        if (k == key::kEsc) {
          result = kDeviceAborted;
          break;
        }
        if (k == key::kEnter) {
          result = kDeviceWritten;
          break;
        }
      }
    }
  } while (result < 0);
  // Stored after the loop, so the -1 of a retry never shows up in the editor state.
  context.editor().device_result = result;
  return result;
}

void DialogUiHooks::Beep(int kind) { context_.keyboard.Beep(kind); }

void DialogUiHooks::MessageBox(std::string_view title, std::string_view text, int seconds) {
  // The fields:: is needed because this method's own name hides the free function. Zero seconds
  // waits until a key is there and leaves it unread.
  fields::MessageBox(context_, title, text, seconds);
}

}  // namespace zr::fields
