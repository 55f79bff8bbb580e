// The report options: the output device and the page length, edited in
// window 1 of BASIC.DSW (values at column 18 of rows 1 and 2) with the help
// windows 1 and 2 of BASIC.DSH, and the check of the chosen device.
//
// The form: Enter or Down goes to the next field, Up to the previous, and
// after the last field editing starts again at the first; F1 shows the
// field's help; F10 validates every field in turn and accepts; Esc abandons
// at once. A device entry that is not one of the four entries of
// kDeviceChoices (upper-cased, with the blanks that pad it: " PRN" or "P RN"
// is none of them) opens the Choose box on the four names; a page length
// outside 6..100 gives the error message; either field is then edited again.
// The device accepted is the entry without its blanks.
//
// The device check: for a printer (PRN, LPT...) the first printer port is
// asked; ready gives the question "... online and ready - Continue (Y/N)?"
// (default Y), not ready the error tone and the Retry/Ignore/Abort question
// (default R). Y or I prints, R asks again, A, N or Esc prints nothing. The
// screen is not asked about.
#pragma once

#include <string>
#include <string_view>

#include "runtime/fields/editor.h"
#include "runtime/menus/choose.h"
#include "runtime/platform/env.h"
#include "runtime/screen/screen_file.h"
#include "runtime/screen/window.h"

namespace zr::reports {

inline constexpr std::string_view kDeviceChoices = "CON |PRN |LPT1|LPT2";
inline constexpr std::string_view kDevicePicture = "4U";
inline constexpr std::string_view kPageLengthPicture = "3#";
inline constexpr int kOptionsValueColumn = 18;
inline constexpr int kDefaultPageLength = 60;
inline constexpr int kScreenPageLength = 24;
inline constexpr std::string_view kPageLengthError =
    "Please enter a Page Length of between 6 and 100 Lines.";
inline constexpr std::string_view kPrinterReadyQuestion =
    "The printer is online and ready - Continue (Y/N)?";
inline constexpr std::string_view kPrinterOfflineQuestion =
    "Printer is Offline, Out Of Paper, or Disconnected - Retry/Ignore/Abort";

struct ReportOptions {
  std::string device = "CON";
  int page_length = kDefaultPageLength;
};

// True when entry, upper-cased, is one of the entries of kDeviceChoices
// with its padding blanks ("PRN ", "lpt1"): the Choose box's check.
bool IsReportDevice(std::string_view entry);
bool IsPageLength(int lines);
// The device names that go to a printer port (PRN and LPT...), compared
// upper-cased without blanks; the screen is any name holding CON.
bool IsPrinterDevice(std::string_view device);
bool IsScreenDevice(std::string_view device);

class OptionsForm {
 public:
  // window is the options file's form window, which that file keeps; help,
  // when not null, must outlive the form.
  OptionsForm(const fields::FieldContext& context, menus::ChooseBox& choose,
              const screen::WindowRef& window, const screen::ScreenFile* help)
      : context_(context), choose_(choose), window_(window), help_(help) {}

  // Runs the form over *options (its defaults shown first). True when it
  // ended with F10; *options then holds the accepted values.
  bool Run(ReportOptions* options);

 private:
  // Edits field f (1 device, 2 page length) once, F1 showing its help.
  void Edit(int f);
  // Validates field f; false when it must be edited again.
  bool Validate(int f);
  void Show(int f);

  fields::FieldContext context_;
  menus::ChooseBox& choose_;
  screen::WindowRef window_;
  const screen::ScreenFile* help_;
  std::string device_;
  std::string length_;
};

// The device check above. True when the report may be printed.
bool CheckDevice(const fields::FieldContext& context, const platform::Environment& environment,
                 std::string_view device);

}  // namespace zr::reports
