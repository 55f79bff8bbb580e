/*
 * Lets the operator choose a report's device and page length, then checks that a printer can take
 * it. OptionsForm works on text copies of the two options: Run alternates Edit and Validate until
 * Esc or F10 ends the loop, and copies the values back only after F10. The device-name tests are
 * shared with the later steps: CheckDevice asks about printers alone, and the report run picks its
 * screen handling by IsScreenDevice.
 */
#include "apps/reports/report_options.h"

#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"
#include "runtime/platform/device.h"
#include "runtime/screen/screen_file.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::reports {

namespace key = screen::key;

namespace {

// Blanks go first, inner ones too, so "l pt2" becomes "LPT2"; only the ASCII letters a to z are
// changed.
std::string Upper(std::string_view text) {
  std::string out = screen::StrNoSpaces(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

bool IsReportDevice(std::string_view entry) { return menus::ChoiceValid(kDeviceChoices, entry); }

bool IsPageLength(int lines) { return lines >= 6 && lines <= 100; }

// rfind from position 0 can match only at the start, so this is a prefix test. "LPT3" counts as a
// printer here although IsReportDevice refuses it.
bool IsPrinterDevice(std::string_view device) {
  const std::string name = Upper(device);
  return name.rfind("LPT", 0) == 0 || name.rfind("PRN", 0) == 0;
}

bool IsScreenDevice(std::string_view device) {
  return Upper(device).find("CON") != std::string::npos;
}

void OptionsForm::Show(int f) {
  if (f == 1) {
    fields::ShowField(context_.fields, context_.screen, kOptionsValueColumn, 1, device_, 'C',
                      kDevicePicture, 1, 4, 0, window_.get());
  } else {
    fields::ShowField(context_.fields, context_.screen, kOptionsValueColumn, 2, length_, 'N',
                      kPageLengthPicture, 1, 3, 0, window_.get());
  }
}

void OptionsForm::Edit(int f) {
  fields::EditorState& editor = context_.editor();
  for (;;) {
    editor.field_number = f;
    if (f == 1) {
      fields::EditField(context_, kOptionsValueColumn, 1, &device_, 'C', kDevicePicture, 0, 0,
                        window_.get());
    } else {
      fields::EditField(context_, kOptionsValueColumn, 2, &length_, 'N', kPageLengthPicture, 0, 0,
                        window_.get());
    }
    if (editor.last_key != key::kF1) return;
    fields::ContextHelp(context_, help_ != nullptr ? help_->window(f) : nullptr);
  }
}

// A wrong device gives false even after a name was chosen, so the operator sees the new entry in
// the field and leaves it once more.
bool OptionsForm::Validate(int f) {
  if (f == 1) {
    if (IsReportDevice(device_)) return true;
    std::string chosen;
    if (choose_.Choose(kDeviceChoices, "", &chosen) > 0) device_ = chosen;
    Show(1);
    return false;
  }
  if (IsPageLength(screen::StrToInt(screen::StrTrimLeft(length_)))) return true;
  fields::ErrorMessage(context_, kPageLengthError);
  return false;
}

bool OptionsForm::Run(ReportOptions* options) {
  screen::Screen& screen = context_.screen;
  screen::WindowHandle hint = fields::ShowFormKeysHint(screen);
  // IsReportDevice compares the blanks too, so "CON" must stand as "CON " to be found.
  device_ = screen::StrPad(options->device, 4, true);
  length_ = screen::IntToStr(options->page_length, 3);
  Show(1);
  Show(2);

  fields::EditorState& editor = context_.editor();
  bool accepted = false;
  int f = 1;
  for (;;) {
    Edit(f);
    // Kept before Validate opens its dialogs, so the steps below go by the key that ended the
    // edit.
    const uint8_t last = editor.last_key;
    if (last == key::kEsc) break;
    if (!Validate(f)) continue;
    if (last == key::kF10) {
      bool all = true;
      // The other field may never have been visited. F10 on the device with a starting page length
      // of 120 passes field 1, fails field 2 and moves the editing there.
      for (int g = 1; g <= 2 && all; ++g) {
        if (!Validate(g)) {
          f = g;
          all = false;
        }
      }
      if (!all) continue;
      accepted = true;
      break;
    }
    if (last == key::kUp) {
      f = f > 1 ? f - 1 : 1;
    } else {
      f = f < 2 ? f + 1 : 1;
    }
  }
  hint.reset();
  if (accepted) {
    options->device = screen::StrNoSpaces(device_);
    options->page_length = screen::StrToInt(screen::StrTrimLeft(length_));
  }
  return accepted;
}

bool CheckDevice(const fields::FieldContext& context, const platform::Environment& environment,
                 std::string_view device) {
  if (!IsPrinterDevice(device)) return true;
  // The printer is tested anew on each pass, so R, or another answer that is none of Y, I, N and
  // A, leads to the question that fits its present state.
  for (;;) {
    std::string answer;
    if (platform::DeviceReady(device, environment)) {
      answer = fields::Prompt(context, 'C', kPrinterReadyQuestion, "Y", "U", "", nullptr, nullptr);
    } else {
      context.keyboard.Beep(1);
      answer = fields::Prompt(
          context, 'C', kPrinterOfflineQuestion, "R", "U", "",
          [](std::string_view a) { return a == "R" || a == "I" || a == "A"; }, nullptr);
    }
    if (context.editor().last_key == key::kEsc) return false;
    const char a = answer.empty() ? ' ' : answer[0];
    if (a == 'A' || a == 'N') return false;
    if (a == 'Y' || a == 'I') return true;
  }
}

}  // namespace zr::reports
