// The report run shared by both report programs: start-up over the program
// frame, the opening of the catalogue and of the temporary index under the
// "Initializing" box, the options window, the building of the temporary
// index, the device check and opening, printing with the progress window,
// abort and the closing steps. The programs differ only in their layout.
//
// Every way out (Esc in the options form, N to the printer question, an
// abort by a key or a failed device) goes through the closing steps: the
// "Closing Files" box, the device, the data file and index files closed, the
// temporary index closed and deleted; the program ends with exit code 0.
//
// On the screen (CON) each page is written from the top of a cleared
// screen, line 25 staying free for the pause after the page.
//
// The catalogue is opened, never created: a report of a data directory
// without a catalogue is the "Cannot Open or Create" error.
#pragma once

#include <string>
#include <string_view>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/notice_box.h"
#include "apps/reports/layouts.h"
#include "apps/reports/page_engine.h"
#include "apps/reports/printer_definitions.h"
#include "apps/reports/report_options.h"
#include "apps/reports/temp_index.h"
#include "runtime/fields/editor.h"
#include "runtime/foundation/runtime.h"
#include "runtime/menus/choose.h"
#include "runtime/platform/device.h"
#include "runtime/screen/screen_file.h"
#include "runtime/store/store.h"

namespace zr::reports {

inline constexpr std::string_view kErrorTitle = "ERROR";
inline constexpr std::string_view kOptionsFileName = "BASIC.DSW";
inline constexpr std::string_view kOptionsHelpFileName = "BASIC.DSH";
inline constexpr std::string_view kNoOptionsWindowText = "Cannot open Filter Window ";
inline constexpr std::string_view kPrinterFileName = "ZRPRINT.DEF";
inline constexpr std::string_view kDeviceFailureText =
    "Cannot Access Report Output Device, Process Terminated";
inline constexpr std::string_view kPrintingText = "*** Printing Report To Device: ";
inline constexpr std::string_view kAbortHintText = "Press Any Key to Abort During Processing.";
inline constexpr std::string_view kNoMoreDataText = "No More Data - Press any key to continue";
inline constexpr std::string_view kNextPageText = "Press Any Key to Continue";
inline constexpr std::string_view kAbortedLine = "Report Aborted by System Operator";
inline constexpr std::string_view kCreatingIndexText = "Creating Index File : TEMP1.IDX";
inline constexpr std::string_view kPressToAbortText = "Press any key to abort ...";
inline constexpr uint8_t kBoxAttribute = 31;

// The layers a report runs on.
struct ReportLayers {
  foundation::Runtime& runtime;
  store::Store& store;
  fields::FieldContext context;
  menus::ChooseBox& choose;
};

class ReportRun {
 public:
  ReportRun(const ReportLayers& layers, LayoutKind kind);
  // Takes its close-files hooks back from the store and the runtime.
  ~ReportRun();
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;

  // The whole run after the layers started; gives the exit code (0).
  int Run();

  const ReportOptions& options() const { return options_; }

 private:
  class Records;
  class Output;

  void ErrorBox(std::string_view text);
  bool OpenFiles();
  bool BuildIndex();
  std::vector<std::string> PrinterFileCandidates() const;
  screen::WindowHandle OpenProgressWindow();
  // Text centred on the last screen line in the box attribute, a key, the
  // line cleared again.
  void WaitOnLastLine(std::string_view text);
  void ClearScreen();
  void AbortSteps(bool by_operator);
  void Closing();

  ReportLayers layers_;
  LayoutKind kind_;
  // Held shared while the report reads: no program changes the catalogue
  // under it.
  catalogue::CatalogueLock lock_{"report"};
  catalogue::CatalogueFiles files_;
  TempIndex temp_;
  ReportOptions options_;
  PrinterDefinitions printer_;
  platform::OutputDevice device_;
  screen::ScreenFile options_file_;
  screen::ScreenFile help_file_;
  screen::WindowHandle progress_;
};

// The whole program: starts the layers (the program frame with the Choose
// box) over the process's command line and environment, runs the report of
// the layout and ends with its exit code.
[[noreturn]] void RunReportProgram(int argc, char** argv, LayoutKind kind);

}  // namespace zr::reports
