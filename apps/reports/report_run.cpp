/*
 * Runs a catalogue report from start to finish: it takes the catalogue lock, opens the files, asks
 * for the options, orders the items through a temporary index and prints them. PageEngine drives
 * the printing, taking items from Records and handing lines to Output; both work on the files,
 * index and device that ReportRun holds. Once the files are open, the ways out of Run lead through
 * Closing, while refusals before that return directly. Run gives 0 even after a failure, which it
 * tells to the operator and to the runtime.
 */
#include "apps/reports/report_run.h"

#include <algorithm>
#include <string>
#include <utility>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/lock_refusal.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/catalogue/memo_text.h"
#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"
#include "runtime/foundation/shared_mode.h"
#include "runtime/platform/settings_dir.h"
#include "runtime/program/program_frame.h"
#include "runtime/screen/strings.h"

namespace zr::reports {

namespace {

constexpr std::string_view kUsageLine =
    "usage: %s [DATADIR] [ZRGVxxxxxxxx] [-LCD] [-CS] [-K] [-NOIDLE] [-SHARED]\n\n";
constexpr std::string_view kUsageText =
    "The items are printed in order of type of item to the screen (CON) or a\n"
    "printer (PRN, LPT1, LPT2), chosen in the options window with the page\n"
    "length. DATADIR holds KEEPSK1.DAT, KEEPSK1.K1 and KEEPSK1.K2 (the current\n"
    "directory when none is given); the run's temporary index (TEMP1.IDX) is\n"
    "made in the user's private work directory and deleted at the end. The\n"
    "printers go to the destinations in ZRPRN, ZRLPT1 and ZRLPT2 (a file, or\n"
    "|command). -SHARED (or ZRSHARED=1 in the environment) reads a catalogue\n"
    "that stations started with -SHARED are changing; without it the report\n"
    "reads beside other programs that only read.\n";

std::string Usage(LayoutKind kind) {
  const bool sheet = kind == LayoutKind::kRecordSheet;
  std::string text(kUsageLine);
  text.replace(text.find("%s"), 2, sheet ? "ksheet" : "kcolumn");
  text += sheet ? "The record-sheet report: one block of 18 lines for each item.\n"
                : "The column report: three lines for each item under column headings.\n";
  text += kUsageText;
  return text;
}

}  // namespace

// The records in report order: the walk of the temporary index, each record
// read from the data file with its memo.
class ReportRun::Records final : public RecordSource {
 public:
  Records(store::Store& store, catalogue::CatalogueFiles& files, TempIndex& temp,
          const fields::FieldContext& context)
      : store_(store), files_(files), temp_(temp), context_(context) {}

  // Reads one index entry ahead so that HasNext can answer without moving the walk. With records 7
  // and 3 in the index, the first call reads 7 and sets next_ to 3; the second reads 3 and sets
  // next_ to 0, so HasNext turns false; the third returns false. An empty index gives 0 from First
  // and ends at once.
  bool Next() override {
    const int32_t number = started_ ? next_ : temp_.First();
    started_ = true;
    if (number <= 0) return false;
    store_.GetRecord(files_.data(), number, record_.bytes().data());
    next_ = temp_.Next();
    return true;
  }
  bool HasNext() override { return started_ && next_ > 0; }
  std::string Text(catalogue::Field field) override { return record_.Text(field); }
  // The field argument plays no part: the text comes from the current record's memo link, and is
  // copied out because memo ends with the call.
  std::string Memo(catalogue::Field) override {
    catalogue::MemoText memo;
    catalogue::MemoChains chains(store_, files_.data());
    chains.Read(record_.memo_link(), &memo);
    return std::string(memo.Text());
  }
  bool AfterRecord() override { return context_.editor().device_result == fields::kDeviceWritten; }

 private:
  store::Store& store_;
  catalogue::CatalogueFiles& files_;
  TempIndex& temp_;
  fields::FieldContext context_;
  catalogue::ItemRecord record_;
  bool started_ = false;
  int32_t next_ = 0;
};

// Printed pages onto the open device through the line writer; on the
// screen each page starts at the top of a cleared screen and ends with the
// pause.
class ReportRun::Output final : public PageOutput {
 public:
  Output(ReportRun& run, bool to_screen) : run_(run), to_screen_(to_screen) {}

  // The screen is cleared when a new page's first line arrives, not when the old page ends, so no
  // empty screen follows the last page. result_ keeps the device's answer, by which Run tells an
  // abort from a write error once the engine has stopped.
  bool WriteLine(std::string_view text, char code) override {
    if (to_screen_ && first_line_of_page_) {
      run_.ClearScreen();
      run_.layers_.context.screen.console().SetCursor(1, 1);
    }
    first_line_of_page_ = false;
    const std::string line = run_.printer_.Decorate(text, code, to_screen_);
    result_ = fields::DeviceWriteLine(run_.layers_.context, run_.device_, line, true);
    return result_ == fields::kDeviceWritten;
  }
  bool EndOfPage() override {
    first_line_of_page_ = true;
    if (to_screen_) run_.WaitOnLastLine(kNextPageText);
    return true;
  }
  int result() const { return result_; }

 private:
  ReportRun& run_;
  bool to_screen_;
  bool first_line_of_page_ = true;
  int result_ = fields::kDeviceWritten;
};

ReportRun::ReportRun(const ReportLayers& layers, LayoutKind kind)
    : layers_(layers), kind_(kind), files_(layers.store), temp_(layers.store) {}

// Both hooks capture this, while the store and the runtime live on in the frame; left in place,
// they could call into a destroyed object.
ReportRun::~ReportRun() {
  layers_.store.RegisterFatalHook(nullptr);
  layers_.runtime.SetCloseFilesHook(nullptr);
}

void ReportRun::ErrorBox(std::string_view text) {
  layers_.context.keyboard.Beep(1);
  fields::MessageBox(layers_.context, kErrorTitle, text, 4);
}

void ReportRun::ClearScreen() {
  screen::Screen& screen = layers_.context.screen;
  screen.ScrClearBackground();
  screen.ScrRedraw();
}

void ReportRun::WaitOnLastLine(std::string_view text) {
  screen::Screen& screen = layers_.context.screen;
  const int row = std::min(screen.rows(), 25);
  screen.WinWrite(fields::LiteralText(screen::StrCentre(text, screen.columns())), kBoxAttribute, 1, row,
                  nullptr);
  layers_.context.keyboard.KbdRead();
  screen.WinWrite(std::string(static_cast<size_t>(screen.columns()), ' '), 0x0F, 1, row, nullptr);
}

bool ReportRun::OpenFiles(std::string* problem) {
  const std::string dir =
      screen::StrTrimLeft(screen::StrTrimRight(layers_.runtime.data_path()));
  // The reports only read the catalogue: a user who may only read it can
  // print it.
  store::Store& store = layers_.store;
  // The switch is put back before the result is looked at, so a failed opening does not leave it
  // set, and the temporary index below is made under the earlier setting.
  const bool was = store.switches().read_only;
  store.switches().read_only = true;
  const bool opened = files_.OpenExisting(catalogue::CataloguePaths::In(dir));
  store.switches().read_only = was;
  if (!opened) {
    *problem = "cannot open the catalogue files in " + dir;
    return false;
  }
  // The temporary index is the run's own, in the user's private work
  // directory: never in the current directory, which two runs (or other
  // users) may share.
  const std::string work = platform::WorkDirectory(layers_.runtime.environment());
  if (!platform::EnsureDirectory(work) || !temp_.Create(work)) {
    // Closed again here because Run returns on this failure without calling Closing, and the hooks
    // that close the catalogue are not yet registered.
    files_.Close();
    *problem = "cannot make the temporary index in " + work;
    return false;
  }
  return true;
}

bool ReportRun::BuildIndex() {
  ClearScreen();
  screen::Screen& screen = layers_.context.screen;
  screen.WinWrite(kCreatingIndexText, 0x0F, 23, 15, nullptr);
  screen.WinWrite(kPressToAbortText, 0x0F, 23, 17, nullptr);
  screen::Keyboard& keyboard = layers_.context.keyboard;
  // The function is asked after each record. KbdPeek comes first because KbdRead alone would hold
  // up the build until a key came; the key is then read so that it does not stay waiting in the
  // keyboard.
  return temp_.Build(files_.data(), [&keyboard] {
    if (!keyboard.KbdPeek()) return false;
    keyboard.KbdRead();
    return true;
  });
}

// Load receives the paths in this order. The first two are listed without a look whether the file
// is there, the third only when it was found.
std::vector<std::string> ReportRun::PrinterFileCandidates() const {
  const foundation::Runtime& rt = layers_.runtime;
  const std::string name(kPrinterFileName);
  std::vector<std::string> paths = {catalogue::CataloguePath(rt.current_directory(), name),
                                    catalogue::CataloguePath(rt.program_directory(), name)};
  if (std::optional<std::string> found = rt.FindSupportFile(name)) paths.push_back(*found);
  return paths;
}

screen::WindowHandle ReportRun::OpenProgressWindow() {
  const std::string first = std::string(kPrintingText) + options_.device + " ***";
  // The longer text plus two sets the width. For LPT1 the first text has 39 characters and the
  // hint 41, so the width is 43, and on 80 columns the window starts at column 18.
  const int width =
      static_cast<int>(std::max(first.size(), kAbortHintText.size())) + 2;
  screen::Screen& screen = layers_.context.screen;
  screen::WindowHandle box = screen.WinMake({.column = (screen.columns() - width) / 2,
                                             .row = 12,
                                             .width = width,
                                             .height = 2,
                                             .fill_attribute = kBoxAttribute,
                                             .border_attribute = kBoxAttribute,
                                             .border = screen::kSingleFrame,
                                             .title_position = 1});
  screen::Window* w = box.get();
  if (w == nullptr) return box;
  screen.WinWrite(fields::LiteralText(screen::StrCentre(first, width)), kBoxAttribute, 1, 1, w);
  screen.WinWrite(fields::LiteralText(screen::StrCentre(kAbortHintText, width)), kBoxAttribute, 1, 2, w);
  screen.WinSetOpen(w, true);
  return box;
}

// The abort line must go out before Closing closes the device. by_operator is false for a key
// pressed during the index build, when no device is open yet, and for a write error, after which
// nothing more is sent.
void ReportRun::AbortSteps(bool by_operator) {
  ClearScreen();
  if (by_operator && device_.is_open()) {
    device_.Write(std::string(kAbortedLine) + "\r\n");
  }
  progress_.reset();
  Closing();
}

// Can run at any stage once the files are open: the guards skip a device or catalogue that is not
// open, and Remove does nothing without an open index.
void ReportRun::Closing() {
  screen::Screen& screen = layers_.context.screen;
  ClearScreen();
  screen::WindowHandle box =
      catalogue::ShowNoticeBox(screen, 22, 12, 35, catalogue::kClosingText, 0);
  if (device_.is_open()) device_.Close();
  if (files_.is_open()) files_.Close();
  temp_.Remove();
  box.reset();
  screen.WinDisposeAll();
  progress_ = {};
  ClearScreen();
}

int ReportRun::Run() {
  foundation::Runtime& rt = layers_.runtime;
  store::Store& store = layers_.store;
  screen::Screen& screen = layers_.context.screen;
  const fields::FieldContext& context = layers_.context;
  // With the switch a report reads beside the stations at work (shared
  // mode, the lock file held with them); without it the catalogue is its
  // alone while it reads.
  const bool shared = foundation::SharedModeAsked(rt.args(), rt.environment());
  store.switches().shared_mode = shared;
  store.switches().wait_for_locks = shared;
  ClearScreen();

  // 1 and 2: the data path, then the files under the "Initializing" box.
  if (!rt.CheckDataPathArgument()) {
    ClearScreen();
    return 0;
  }
  // A catalogue that another program changes, or that was left half
  // written, is not reported on.
  const std::string dir = screen::StrTrimLeft(screen::StrTrimRight(rt.data_path()));
  const catalogue::CatalogueLock::Outcome taken = lock_.TakeToRead(dir, shared);
  // A lock that was taken can still refuse the run: kTaken with not_closed_properly passes both
  // tests below and ends at the recovery text.
  if (taken != catalogue::CatalogueLock::Outcome::kTaken || lock_.not_closed_properly()) {
    ErrorBox(taken == catalogue::CatalogueLock::Outcome::kInUse ? lock_.InUseText()
             : taken == catalogue::CatalogueLock::Outcome::kFailed
                 ? "Cannot take " + std::string(catalogue::kLockFileName) + "."
                 : std::string(catalogue::kNeedsRecoveryText));
    rt.ReportFailure(catalogue::LockRefusalText(lock_, taken, dir));
    ClearScreen();
    return 0;
  }
  screen::WindowHandle box =
      catalogue::ShowNoticeBox(screen, 21, 12, 37, catalogue::kInitializingText, 0);
  std::string problem;
  const bool opened = OpenFiles(&problem);
  box.reset();
  if (!opened) {
    ErrorBox(catalogue::kCannotOpenTitle);
    rt.ReportFailure(problem);
    ClearScreen();
    return 0;
  }
  // Closing is not reached when a store failure ends the program, so the hook closes the catalogue
  // and deletes the index. After Closing has run it finds nothing open and does nothing.
  store.RegisterFatalHook([this] {
    if (files_.is_open()) files_.Close();
    temp_.Remove();
  });
  rt.SetCloseFilesHook([this] {
    if (files_.is_open()) files_.Close();
    temp_.Remove();
  });

  // 3 to 5: the options.
  options_ = ReportOptions{};
  options_file_.name = std::string(kOptionsFileName);
  if (screen::ScreenFileLoad(screen, &options_file_) != screen::kScreenFileLoaded ||
      options_file_.window(1) == nullptr) {
    fields::ErrorMessage(context, std::string(kNoOptionsWindowText) + std::string(kOptionsFileName));
    rt.ReportFailure(std::string(kOptionsFileName) +
                     (rt.FindSupportFile(kOptionsFileName)
                          ? std::string(" cannot be loaded")
                          : " was not found along " + std::string(foundation::kSupportPathWords)));
    Closing();
    return 0;
  }
  help_file_.name = std::string(kOptionsHelpFileName);
  // The help file is optional: without it the form gets a null pointer and still runs.
  const bool have_help = screen::ScreenFileLoad(screen, &help_file_) == screen::kScreenFileLoaded;
  screen::Window* window = options_file_.window(1);
  screen.WinSetOpen(window, true);
  OptionsForm form(context, layers_.choose, options_file_.windows[1],
                   have_help ? &help_file_ : nullptr);
  if (!form.Run(&options_)) {
    Closing();
    return 0;
  }
  screen.WinSetOpen(window, false);

  // 6 to 9: the page length, the layout, the index, the device check.
  const bool to_screen = IsScreenDevice(options_.device);
  const int page_length = to_screen ? kScreenPageLength : options_.page_length;
  const Layout layout = MakeLayout(kind_);
  PageEngine engine(context.fields, layout, page_length, to_screen,
                    context.fields.dates.DateInFigures(context.fields.dates.Today()));
  if (!BuildIndex()) {
    AbortSteps(false);
    return 0;
  }
  ClearScreen();
  if (!CheckDevice(context, rt.environment(), options_.device)) {
    Closing();
    return 0;
  }
  printer_.Load(PrinterFileCandidates());

  // 10 to 14: open the device, print, the end.
  if (fields::OpenOutputDevice(context, options_.device, rt.environment(), &device_) != 0) {
    ErrorBox(kDeviceFailureText);
    rt.ReportFailure("cannot open the output device " + options_.device);
    Closing();
    return 0;
  }
  if (!to_screen) progress_ = OpenProgressWindow();
  // AfterRecord compares this value with kDeviceWritten after a record, so it must start from
  // there and not from an earlier result.
  context.editor().device_result = fields::kDeviceWritten;
  Records records(store, files_, temp_, context);
  Output output(*this, to_screen);
  if (!engine.Run(records, output)) {
    // Left after a write error of the device (the operator chose Abort):
    // the report is not complete.
    if (output.result() != fields::kDeviceWritten && output.result() != fields::kDeviceAborted) {
      rt.ReportFailure("the report could not be written to " + options_.device);
    }
    // Only kDeviceAborted adds the abort line. Another write error was reported above and closes
    // without it, as does a stop where the last write succeeded.
    AbortSteps(output.result() == fields::kDeviceAborted);
    return 0;
  }
  WaitOnLastLine(kNoMoreDataText);
  progress_.reset();
  Closing();
  return 0;
}

void RunReportProgram(int argc, char** argv, LayoutKind kind) {
  program::FrameOptions options = program::FrameOptions::For(
      kind == LayoutKind::kRecordSheet ? "ksheet" : "kcolumn", Usage(kind));
  options.layers.choose = true;
  program::ProgramFrame frame(foundation::StartupInput::FromProcess(argc, argv), std::move(options));
  frame.Start();
  int code = 0;
  {
    // The inner block ends the run before frame.End, which does not return: the destructor thus
    // takes back the hooks and releases the members while the store and the runtime still exist.
    ReportRun run(ReportLayers{frame.runtime(), frame.store(), frame.context(), frame.choose()},
                  kind);
    code = run.Run();
  }
  frame.End(code);
}

}  // namespace zr::reports
