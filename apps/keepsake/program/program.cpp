/*
 * Runs the data-entry program from start to end. Run takes the catalogue's lock, opens the files,
 * hands over to MainLoop and closes the files again; the lock has to be held before the files are
 * opened. MainLoop loads the menu and the windows, then turns keys into menu items and menu items
 * into numbered procedures, which RunProcedure passes to the sequences, the record operations and
 * the collection windows. These work on one shared state and one set of files, so the index
 * position is restored after work that may have moved it.
 */
#include "apps/keepsake/program/program.h"

#include <algorithm>
#include <string>
#include <utility>

#include "apps/catalogue/lock_refusal.h"
#include "apps/keepsake/program/statistics_window.h"
#include "apps/salvo/file_table.h"
#include "apps/salvo/recovery.h"
#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"
#include "runtime/foundation/shared_mode.h"
#include "runtime/platform/cp437.h"
#include "runtime/platform/path.h"
#include "runtime/program/program_frame.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::keepsake {

using catalogue::BrowseKeyHook;
using catalogue::BrowseLayout;
using catalogue::BuildKey;
using catalogue::CatalogueLock;
using catalogue::CataloguePath;
using catalogue::CataloguePaths;
using catalogue::MemoChains;
using catalogue::MemoText;
using catalogue::ShowNoticeBox;
using catalogue::kCannotOpenText;
using catalogue::kCannotOpenTitle;
using catalogue::kClosingText;
using catalogue::kInitializingText;
using catalogue::kKeyCount;
using catalogue::kLockFileName;
using catalogue::kNeedsRecoveryText;

namespace key = screen::key;

// Places the submenus of main next to the item that opens them, or beside main when it is a
// column. Positions name a window's inner corner, so frames and shadows are added separately. It
// reads main's position, so it has to run again whenever main has moved.
void PlacePullDowns(const menus::MenuSet& set, const menus::MenuRecord& main, int columns,
                    int rows) {
  const screen::format::WindowRecord& m = main.record.window;
  const int main_frame = m.border[0] != 0 ? 1 : 0;
  const int main_shadow = m.shadow_attribute != 0 ? 1 : 0;
  for (const auto& item : main.items) {
    if (item->kind() != menus::kKindSubmenu) continue;
    menus::MenuRecord* sub = set.menu(menus::SubmenuNumber(*item));
    // A drawn submenu is passed over, so a caller that wants an open one moved has to erase it
    // first.
    if (sub == nullptr || sub == &main || sub->bar() || sub->drawn()) continue;
    screen::format::WindowRecord& w = sub->record.window;
    const int frame = w.border[0] != 0 ? 1 : 0;
    const int shadow = w.shadow_attribute != 0 ? 1 : 0;
    const int item_column = m.column + item->head.column - 1;  // on the screen
    const int item_row = m.row + item->head.row - 1;
    int column = item_column;
    int row = item_row;
    if (main.bar()) {
      // Below a bar in the upper half, above one in the lower half. Under a bar on row 1, a framed
      // menu starts at row 3. Over a bar on row 25, a framed menu with a shadow and 5 rows starts
      // at row 18: its frame ends on row 23 and its shadow on row 24.
      row = m.row <= rows / 2 ? m.row + 1 + frame : m.row - shadow - frame - w.height;
    } else if (m.column + m.width / 2 <= columns / 2) {
      // With main at column 2, 12 wide and with frame and shadow, a framed submenu starts at
      // column 17: 14 and 15 hold main's frame and shadow, 16 the submenu's frame.
      column = m.column + m.width + main_frame + main_shadow + frame;
    } else {
      column = m.column - main_frame - shadow - frame - w.width;
    }
    // Keeps frame and shadow on the screen. The inner maximum stops the upper bound from falling
    // below the lower one, which std::clamp does not allow; a window too large for the screen then
    // starts at its left or top edge.
    column = std::clamp(column, 1 + frame, std::max(1 + frame, columns - w.width + 1 - frame - shadow));
    row = std::clamp(row, 1 + frame, std::max(1 + frame, rows - w.height + 1 - frame - shadow));
    w.column = static_cast<int16_t>(column);
    w.row = static_cast<int16_t>(row);
  }
}

// Moves the main menu one step along a cycle of four places: bar on the first row, column at the
// upper right, bar on the last row, column at the lower left. No step counter is passed in; the
// next place follows from the present shape and position, so the row and column values set here
// also serve as marks.
void StepMenuPlacement(menus::MenuRecord& menu, int columns, int rows) {
  screen::format::WindowRecord& w = menu.record.window;
  int row = 1;
  if (menu.bar()) {
    // Becoming a column: one item a row, framed.
    size_t longest = 0;
    for (const auto& item : menu.items) longest = std::max(longest, item->title.size());
    // One blank column on either side of the longest title, which is why the items start at column
    // 2.
    const int width = std::min(static_cast<int>(longest) + 2, columns);
    const int height = std::max(1, std::min(static_cast<int>(menu.items.size()), rows));
    for (const auto& item : menu.items) {
      item->head.column = 2;
      item->head.row = static_cast<uint8_t>(row++);
    }
    menu.record.bar = 0;
    if (w.row == 1) {
      w.row = 2;
      // With 80 columns and a width of 12 the menu covers columns 68 to 79, and its frame takes
      // column 80.
      w.column = static_cast<int16_t>(columns - width);
    } else {
      w.row = static_cast<int16_t>(rows - height);
      w.column = 2;
    }
    w.width = static_cast<uint8_t>(width);
    w.height = static_cast<uint8_t>(height);
    w.border = screen::kSingleFrame;
  } else {
    // Becoming a bar: the items on one row, two columns apart.
    int column = 2;
    for (const auto& item : menu.items) {
      item->head.column = static_cast<uint8_t>(std::min(column, 255));
      item->head.row = 1;
      // After a title of 6 characters at column 2, the next one starts at column 10.
      column += static_cast<int>(item->title.size()) + 2;
    }
    menu.record.bar = 1;
    // Column 2 marks the lower left place, from which the menu goes back to the first row. This
    // reads w.column, so it must come before the next line overwrites it.
    w.row = static_cast<int16_t>(w.column == 2 ? 1 : rows);
    w.column = 1;
    w.width = static_cast<uint8_t>(columns);
    w.height = 1;
    w.border[0] = 0;
  }
}

// The collection view keeps a reference to the help file, which is still empty here; MainLoop
// loads it later, and the view then finds its windows through that reference.
Program::Program(const ProgramLayers& layers)
    : layers_(layers),
      files_(layers.store),
      form_(layers.context, layers.store, files_, state_),
      sequences_(form_, layers.store, files_, state_, layers.choose,
                 [this](int key_number, std::string_view start, store::IndexFile& index,
                        BrowseLayout* layout) {
                   // The browser and the catalogue each have their own layout type. The values are
                   // copied in and, after the list closes, copied back, so that a changed place or
                   // size is kept for the next time.
                   menus::BrowseLayout shown{layout->column, layout->row, layout->width,
                                             layout->height};
                   const int32_t chosen =
                       layers_.browser.ListRecords(1, key_number, start, index, &shown);
                   *layout = BrowseLayout{shown.column, shown.row, shown.width, shown.height};
                   return chosen;
                 }),
      operations_(form_, sequences_, layers.store, files_, state_),
      collection_view_{layers.context, layers.store, files_, layers.screen.clock(), layers.manual,
                       help_file_},
      word_search_(collection_view_) {}

// Without a global block the operator has level 0, so Enter carries out just those items whose
// level is 0.
int Program::OperatorLevel() const {
  return layers_.runtime.global_block() != nullptr
             ? layers_.runtime.global_space().security_level()
             : 0;
}

std::string Program::DataDirectory() const {
  return screen::StrTrimLeft(screen::StrTrimRight(layers_.runtime.data_path()));
}

// Gives true when the program may go on to open the files. A refusal is told twice: in a message
// box for the operator and through ReportFailure.
bool Program::TakeCatalogue(const std::string& dir) {
  const fields::FieldContext& context = layers_.context;
  // Stations of a shared catalogue hold the lock file together; without
  // the switch the program has the catalogue to itself.
  const CatalogueLock::Outcome taken =
      lock_.Take(dir, shared_ ? platform::LockMode::kShared : platform::LockMode::kExclusive);
  switch (taken) {
    case CatalogueLock::Outcome::kTaken:
      break;
    case CatalogueLock::Outcome::kInUse:
      layers_.keyboard.Beep(1);
      fields::MessageBox(context, "ERROR", lock_.InUseText() + std::string(kInUseTail), 5);
      layers_.runtime.ReportFailure(catalogue::LockRefusalText(lock_, taken, dir));
      return false;
    case CatalogueLock::Outcome::kFailed:
      layers_.keyboard.Beep(1);
      fields::MessageBox(context, "ERROR",
                         "Cannot take " + std::string(kLockFileName) + ": " +
                             std::string(store::CodeText(lock_.error())),
                         5);
      layers_.runtime.ReportFailure(catalogue::LockRefusalText(lock_, taken, dir));
      return false;
  }
  if (lock_.not_closed_properly()) {
    // The rebuild needs the catalogue to itself; a station leaves it to the
    // recovery program.
    if (shared_) {
      layers_.keyboard.Beep(1);
      fields::MessageBox(context, "ERROR", kNeedsRecoveryText, 5);
      layers_.runtime.ReportFailure(catalogue::LockRefusalText(lock_, taken, dir));
      lock_.Release();
      return false;
    }
    // The answer does not decide whether the program goes on: with the rebuild done, declined or
    // broken off, the lock stays taken and the files are opened next.
    OfferRebuild(dir);
  }
  return true;
}

void Program::OfferRebuild(const std::string& dir) {
  const fields::FieldContext& context = layers_.context;
  const std::string answer =
      fields::Prompt(context, 'C', lock_.marked() ? kMarkedQuestion : kNotClosedQuestion, "Y", "U",
                     "", fields::ValidateYesNo, nullptr);
  // Esc, an empty answer and anything other than Y decline the rebuild.
  if (context.editor().last_key == key::kEsc || answer.empty() || answer[0] != 'Y') {
    lock_.MarkForRecovery();  // asked again next time
    return;
  }
  // The recovery program's own rebuild: the index files made anew from the
  // data file, which stays as it is.
  salvo::Recovery recovery(salvo::RecoveryLayers{layers_.store, context, layers_.saver},
                           salvo::CatalogueFileTable(), dir);
  recovery.Preselect('N');
  recovery.Run();
  // A rebuild that stopped halfway leaves the catalogue marked, so the question comes again at the
  // next start.
  if (recovery.completed()) {
    lock_.ClearRecoveryMark();
  } else {
    lock_.MarkForRecovery();
  }
}

// A nonzero result from BeginSetUp means the turn was not obtained, and no file is touched. Once
// it is obtained, EndSetUp follows whether or not the opening worked, so that the next station is
// not kept waiting.
bool Program::OpenFiles() {
  // Stations open their files one at a time: of two started together in an
  // empty directory one makes the catalogue and the other opens it.
  if (lock_.BeginSetUp() != 0) return false;
  const bool opened = files_.Open(CataloguePaths::In(DataDirectory()));
  lock_.EndSetUp();
  return opened;
}

// Reached from the normal end, from a failed opening and from the two hooks set in Run, so the
// files may or may not be open at this point.
void Program::CloseFiles() {
  if (files_.is_open()) files_.Close();
  // Only a close that wrote everything is a clean end; otherwise the lock
  // file stays to tell the next program.
  if (layers_.store.pending_failure() == 0) {
    lock_.Release();
  } else {
    lock_.Abandon();
  }
}

// Warns once per run when the data file or an index reports a stale chain, and marks the catalogue
// so that the next start offers the rebuild. Called after the editing procedures.
void Program::NoticeStaleChain() {
  if (told_stale_chain_ || !files_.is_open()) return;
  bool stale = files_.data().stale_chain();
  for (int j = 1; j <= kKeyCount; ++j) stale = stale || files_.index(j).data().stale_chain();
  if (!stale) return;
  told_stale_chain_ = true;
  lock_.MarkForRecovery();
  layers_.keyboard.Beep(1);
  fields::MessageBox(layers_.context, kWarningTitle, kStaleChainText, 0);
  layers_.keyboard.KbdRead();
}

// Returns 0 even after a refusal or a failed opening; those are passed on through ReportFailure
// instead.
int Program::Run() {
  foundation::Runtime& rt = layers_.runtime;
  store::Store& store = layers_.store;
  screen::Screen& screen = layers_.screen;
  shared_ = foundation::SharedModeAsked(rt.args(), rt.environment());
  store.switches().shared_mode = shared_;
  store.switches().wait_for_locks = shared_;
  // Typed search in the List of Records: both keys are upper-cased, so
  // what is typed is upper-cased too (through the case tables).
  layers_.browser.SetKeyHook([this](int file, int key_number, std::string_view text) {
    return BrowseKeyHook(file, key_number, text,
                         [this](uint8_t c) { return layers_.keyboard.KeyUpper(c); });
  });
  layers_.browser.SetReadHook([this](int, int32_t record) { return sequences_.ReadForList(record); });
  layers_.browser.SetLineHook(
      [this](char kind, int, int) { return sequences_.LineForList(kind); });
  screen.ScrClearBackground();
  screen.ScrRedraw();

  // The data path is checked first, so that no lock is taken in a directory that was refused.
  if (rt.CheckDataPathArgument() && TakeCatalogue(DataDirectory())) {
    screen::WindowHandle box = ShowNoticeBox(screen, 21, 12, 37, kInitializingText, 8);
    const bool opened = OpenFiles();
    box.reset();
    // Looked at before the result of the opening, because an interrupted replacement can leave a
    // message in either case.
    if (!files_.replacement().message.empty()) {
      // An interrupted replacement was finished (or cannot be): said once.
      layers_.keyboard.Beep(1);
      fields::MessageBox(layers_.context, opened ? "Warning !!" : "ERROR",
                         opened ? "An Interrupted Replacement Of The Files Was Finished"
                                : "An Interrupted Replacement Of The Files Cannot Be Finished",
                         5);
    }
    if (!opened) {
      layers_.keyboard.Beep(1);
      fields::MessageBox(layers_.context, kCannotOpenTitle, kCannotOpenText, 5);
      rt.ReportFailure("cannot open or create the catalogue files in " + DataDirectory() +
                       (files_.replacement().message.empty()
                            ? std::string()
                            : ": " + files_.replacement().message));
      // The lock was already taken, so it has to be given up here although the opening failed.
      CloseFiles();
    } else {
      // From here on, an end that does not pass through the lines below can still close the files
      // and settle the lock.
      store.RegisterFatalHook([this] { CloseFiles(); });
      rt.SetCloseFilesHook([this] { CloseFiles(); });
      settings_path_ = foundation::SettingsFilePath(rt.environment(), kProgramName);
      // Starts from the encoded present settings. When the file cannot be loaded, decoding is
      // skipped and settings_ keeps its values.
      std::vector<uint8_t> bytes = foundation::EncodeKeepsakeSettings(settings_);
      if (foundation::KeepsakeSettingsFile(settings_path_).Load(bytes)) {
        foundation::DecodeKeepsakeSettings(bytes, &settings_);
      }
      layers_.saver.set_delay(static_cast<int16_t>(settings_.screen_save_delay));
      // Assigned in place, since the form, the sequences and the operations were given this very
      // object when the program was built.
      state_ = CatalogueState{};
      state_.has_current = form_.UsedRecords() > 0;
      layers_.manual.Load(manual::kManualFileName);
      MainLoop();
      screen::WindowHandle closing = ShowNoticeBox(screen, 22, 12, 35, kClosingText, 8);
      CloseFiles();
      closing.reset();
    }
  }
  // Also reached when the catalogue was refused or could not be opened, so the screen is left
  // blank in those cases too.
  screen.WinDisposeAll();
  screen.ScrClearBackground();
  screen.ScrRedraw();
  return 0;
}

// Tries the current directory, then its parent, and leaves the rest of the search to MenuLoad. A
// file that exists but yields no menu does not end the search: what it left behind is freed and
// the next place is tried.
bool Program::LoadMenu() {
  screen::Screen& screen = layers_.screen;
  const std::string name(kMenuFileName);
  const std::string here = CataloguePath(layers_.runtime.current_directory(), name);
  const std::string parent = CataloguePath(layers_.runtime.current_directory(), "../" + name);
  for (const std::string& path : {here, parent}) {
    if (!platform::IsRegularFile(path)) continue;
    if (auto source = screen::OpenFileSource(path)) {
      menu_.set().name = name;
      menus::MenuLoadFrom(screen, menu_.set(), std::move(source), path, 0, 0, false);
      if (menu_.menu() != nullptr) return true;
      menu_.Free();
    }
  }
  menu_.set().name = name;
  menus::MenuLoad(screen, menu_.set(), 0, 0, false);
  return menu_.menu() != nullptr;
}

// Tells apart a file that exists but is unusable ("cannot be loaded") from one that was not found;
// only the second names the places searched. beside_data adds the current directory and its
// parent, where the menu file is looked for.
std::string Program::MissingSupportFileText(std::string_view name, bool beside_data) const {
  const foundation::Runtime& rt = layers_.runtime;
  const bool found = rt.FindSupportFile(name).has_value();
  std::string text = std::string(name) + (found ? " cannot be loaded" : " was not found");
  if (!found) {
    text += beside_data ? " in the current directory, its parent or along " : " along ";
    text += foundation::kSupportPathWords;
  }
  return text;
}

// Writes the texts that stay the same during a run. A position with column 0 means that the screen
// file has no place for that text.
void Program::WriteStatusTexts() {
  screen::Window* main = screen_file_.main_window.get();
  const screen::format::StatusPositions& at = layers_.screen.status_positions();
  const fields::Dates& dates = layers_.context.fields.dates;
  if (at.date.column != 0) {
    const std::string today = dates.Today();
    const std::string text = at.date.extra == 0 ? dates.DateInWords(today) : dates.DateInFigures(today);
    layers_.screen.WinWrite(fields::LiteralText(text), 0, at.date.column, at.date.row, main);
  }
  if (at.path.column != 0) {
    std::string path = layers_.runtime.data_path();
    if (path.empty() || path.back() != '/') path += '/';
    path += kProgramName;
    // A path longer than its row's room is shown shortened in the middle,
    // never spilling into the next row.
    const int room = main != nullptr ? main->width - at.path.column + 1 : screen::kColumns;
    const std::string shown = platform::Utf8ToCp437(path);
    layers_.screen.WinWrite(fields::LiteralText(screen::StrShortenMiddle(shown, room)), 0,
                            at.path.column, at.path.row, main);
  }
}

// Called over and over while a key is awaited, in the menu and in the form. The clock and the lock
// status are therefore written just when their text has changed, and the cursor is looked after by
// the keeper for the whole call.
void Program::IdleDisplay() {
  const platform::CursorKeeper keep(layers_.screen.console());
  screen::Window* main = screen_file_.main_window.get();
  const screen::format::StatusPositions& at = layers_.screen.status_positions();
  if (at.time.column != 0) {
    std::string clock = layers_.context.fields.dates.ClockText(at.time.extra);
    if (clock != shown_clock_) {
      shown_clock_ = clock;
      layers_.screen.WinWrite(fields::LiteralText(clock), 0, at.time.column, at.time.row, main);
    }
  }
  if (at.lock_status.column != 0) {
    std::string lock = layers_.keyboard.LockStatusText();
    if (lock != shown_lock_) {
      shown_lock_ = lock;
      layers_.screen.WinWrite(fields::LiteralText(lock), 0, at.lock_status.column, at.lock_status.row,
                              main);
    }
  }
}

uint8_t Program::WaitForKey() {
  screen::Keyboard& keyboard = layers_.keyboard;
  // Brings the display up to date once even when a key is already waiting.
  IdleDisplay();
  while (!keyboard.KbdPoll()) IdleDisplay();
  return keyboard.KeyUpper(keyboard.KbdRead());
}

// Loads what the screen needs and runs the key loop until quit_ is set. The early returns for a
// missing menu or screen file lead back to Run, which closes the files as after a normal end.
void Program::MainLoop() {
  screen::Screen& screen = layers_.screen;
  const fields::FieldContext& context = layers_.context;
  context.editor().leaving_keys.set(key::kAltX);

  if (!LoadMenu()) {
    fields::ErrorMessage(context, screen::StrCentre("*** No Files Found *** [" +
                                                        std::string(kMenuFileName) + "]",
                                                    80));
    layers_.runtime.ReportFailure(MissingSupportFileText(kMenuFileName, true));
    return;
  }
  main_menu_ = menu_.menu();
  // Replays the saved number of steps instead of storing a position. With a menu delivered as a
  // bar on row 1, a count of 2 passes the upper right column and ends as a bar on the last row.
  for (int i = 0; i < settings_.menu_layout_count; ++i) PlaceMenu();

  screen_file_.name = std::string(kProgramName) + ".ZRW";
  if (screen::ScreenFileLoad(screen, &screen_file_) != screen::kScreenFileLoaded) {
    fields::ErrorMessage(context, "NOT ENOUGH MEMORY [" + std::string(kProgramName) + ".ZRW]");
    layers_.runtime.ReportFailure(MissingSupportFileText(screen_file_.name, false));
    menu_.Free();
    return;
  }
  // A menu made for the last row of a 25-row screen follows the last row of a taller one. This
  // comes before PlacePullDowns, which computes from that row.
  if (main_menu_->record.window.row == 25 && screen.rows() > 25) {
    main_menu_->record.window.row = static_cast<int16_t>(screen.rows());
  }
  PlacePullDowns(menu_.set(), *main_menu_, screen.columns(), screen.rows());
  screen.WinSetOpen(screen_file_.main_window.get(), true);
  WriteStatusTexts();

  help_file_.name = std::string(kProgramName) + ".ZRH";
  // The result is not tested: the program also runs without its help windows.
  screen::ScreenFileLoad(screen, &help_file_);
  screen::Window* page = screen_file_.window(1);
  screen.WinSetOpen(page, true);
  form_.set_window(screen_file_.windows[1]);
  form_.set_idle_display([this] { IdleDisplay(); });
  // The first record is read before the menu is drawn, so the menu comes to lie over the form.
  sequences_.First();
  menu_.Draw();

  while (!quit_) {
    // Read anew for each key, so a changed level counts from the next key on.
    const int level = OperatorLevel();
    menu_.SkipProtected(level);
    menu_.Highlight();
    const uint8_t k = WaitForKey();
    const bool extended = layers_.keyboard.extended() != 0;
    // The message alone does not stop the key; HandleKey still receives it and checks the level
    // itself for Enter.
    if (menu_.Refuses(k, extended, level)) fields::ErrorMessage(context, menus::kProtectedText);
    HandleKey(k, extended);
  }

  SaveSettings();
  menu_.Free();
  // The pointer led into the menu set just freed. OpenPullDown, PlaceMenu and RaiseMenus compare
  // with it or test it.
  main_menu_ = nullptr;
  form_.set_window({});
  screen.WinDisposeAll();
}

// Enter and Esc are settled first, then the extended keys; what remains is tried as the letter of
// a menu item.
void Program::HandleKey(uint8_t k, bool extended) {
  menus::MenuItem* item = menu_.item();
  if (!extended) {
    if (k == key::kEnter) {
      if (item != nullptr && OperatorLevel() >= item->head.level) CarryOut(*item);
      return;
    }
    if (k == key::kEsc) {
      // Back gives false when there is no submenu left to close, and Esc then means leaving the
      // program.
      if (!menu_.Back(true)) AskQuit();
      return;
    }
  } else {
    switch (k) {
      case key::kAltX:
        AskQuit();
        return;
      case key::kAltV:
        layers_.saver.AskScreenSaveDelay(fields::MakeDelayPrompt(layers_.context));
        return;
      case key::kF1:
        // A help window read with the menu file was made before the screen
        // file's windows; it comes to the front so the form does not hide it.
        if (item != nullptr && item->help_window) {
          layers_.screen.WinToFront(item->help_window.get());
        }
        // From the help of the collection items, F1 opens the manual at
        // their page.
        if (item != nullptr && item->kind() == 'P') {
          const int procedure = screen::StrToInt(item->argument);
          if (procedure == 14 || procedure == 15) PointManualAtCollection(layers_.manual);
        }
        menu_.Help();
        return;
      default:
        if (menu_.MoveKey(k)) return;
        if (menu_.IsHotKey(k)) {
          menu_.HotKey(k, [this](menus::MenuItem& chosen) { CarryOut(chosen); });
          return;
        }
        break;
    }
  }
  // Asks the menu for its item again, because the letter has just changed the choice and the item
  // fetched above may be another one.
  if (menu_.HotLetter(k)) CarryOut(*menu_.item());
}

// Carries out an item by its kind: 'P' runs the procedure whose number is the argument, 'M' opens
// a submenu, 'Q' asks about leaving. Other kinds do nothing.
void Program::CarryOut(menus::MenuItem& item) {
  switch (item.kind()) {
    case 'P':
      RunProcedure(screen::StrToInt(item.argument));
      break;
    case 'M':
      menu_.OpenSubmenu(item);
      break;
    case 'Q':
      AskQuit();
      break;
    default:
      break;
  }
}

void Program::AskQuit() {
  // Sets a flag only; the key loop ends at its next test, so settings and windows are still dealt
  // with in order.
  if (fields::AskQuit(layers_.context)) quit_ = true;
}

// Gives null when the main menu itself is the current one, or when the current submenu has been
// erased.
menus::MenuRecord* Program::OpenPullDown() const {
  menus::MenuRecord* current = menu_.menu();
  return current != nullptr && current != main_menu_ && current->drawn() ? current : nullptr;
}

// Moves the main menu one place on, at start-up before anything is drawn or later by the
// operator's choice. What was drawn is erased at its old place before the positions change.
void Program::PlaceMenu() {
  if (main_menu_ == nullptr) return;
  const bool drawn = main_menu_->drawn();
  // An open pull-down (the one the move was chosen from) moves along. Both
  // are drawn anew, so the main loop draws the highlight again.
  menus::MenuRecord* pull_down = OpenPullDown();
  // Erasing also keeps PlacePullDowns from skipping this menu, since it leaves drawn ones where
  // they are.
  if (pull_down != nullptr) menu_.Erase(*pull_down);
  if (drawn) menu_.Erase(*main_menu_);
  StepMenuPlacement(*main_menu_, layers_.screen.columns(), layers_.screen.rows());
  PlacePullDowns(menu_.set(), *main_menu_, layers_.screen.columns(), layers_.screen.rows());
  if (drawn) menu_.Draw(*main_menu_);
  // Drawn after the main menu, so that it lies on top.
  if (pull_down != nullptr) menu_.Draw(*pull_down);
  // Four steps bring the menu back to where it began, so the count stays between 0 and 3.
  layout_count_ = (layout_count_ + 1) % 4;
}

// Writes the file when the menu's place or the delay differs from what was loaded. A negative
// delay is stored as 0, and settings_ takes the new values after a successful write.
void Program::SaveSettings() {
  const uint16_t delay = static_cast<uint16_t>(std::max<int16_t>(layers_.saver.delay(), 0));
  if (layout_count_ == settings_.menu_layout_count && delay == settings_.screen_save_delay) return;
  foundation::KeepsakeSettings changed{static_cast<uint8_t>(layout_count_), delay};
  foundation::SettingsFile file = foundation::KeepsakeSettingsFile(settings_path_);
  if (file.Save(foundation::EncodeKeepsakeSettings(changed))) settings_ = changed;
}

// Puts the main index back on the current record, using the key built from the buffer as it is
// now, since an edit may have changed it. When that entry is not found, the first record is shown.
void Program::Reposition() {
  if (!sequences_.PositionMainIndex(state_.current, BuildKey(state_.record, 1))) {
    sequences_.First();
  }
}

// Takes the result of a collection window. Even with nothing chosen the index must be
// repositioned, because listing a group leaves it where the walk ended.
void Program::ShowChosen(int32_t record) {
  if (record > 0) {
    sequences_.GoToRecord(record);
  } else {
    Reposition();
  }
}

// Carries out a procedure by the number in a menu item's argument; unknown numbers do nothing.
void Program::RunProcedure(int n) {
  const bool empty = form_.UsedRecords() == 0;
  // In an empty catalogue, adding (7), moving the menu (13) and the collection windows (14 and 15)
  // remain available; what needs an existing record beeps.
  if (empty && ((n >= 1 && n <= 6) || n == 8 || n == 9 || n == kPhotosProcedure)) {
    layers_.keyboard.Beep(2);
    return;
  }
  // The form comes to the front while a record is edited, so that no menu
  // hides a field; the menus come back over it afterwards.
  const bool edits = n >= 6 && n <= 9;
  menus::MenuRecord* pull_down = nullptr;
  if (edits) {
    // The open pull-down is closed first, so no part of it (its frame on
    // the rows above the form) stays on the screen during the edit.
    pull_down = OpenPullDown();
    if (pull_down != nullptr) menu_.Erase(*pull_down);
    layers_.screen.WinToFront(form_.window());
  }
  switch (n) {
    case 1:
      sequences_.Next();
      break;
    case 2:
      sequences_.Previous();
      break;
    case 3:
      sequences_.Find();
      break;
    case 4:
      sequences_.First();
      break;
    case 5:
      sequences_.Last();
      break;
    case 6:
      operations_.Edit();
      // Adding, copying and editing can move the index or change the key, so the main index is
      // found again afterwards.
      Reposition();
      break;
    case 7:
      operations_.Add('A');
      Reposition();
      break;
    case 8:
      operations_.Add('C');
      Reposition();
      break;
    case 9:
      operations_.Delete();
      break;
    case 10:
    case 11:
      layers_.keyboard.Beep(2);
      form_.Paint();
      break;
    case 13:
      PlaceMenu();
      break;
    case 14:
      ShowChosen(ShowStatistics(collection_view_));
      break;
    case 15:
      ShowChosen(word_search_.Run());
      break;
    case kPhotosProcedure:
      ShowPhotos();
      break;
    default:
      break;
  }
  if (edits) {
    NoticeStaleChain();
    RaiseMenus();
    // RaiseMenus passes over this menu because it was erased above. It is drawn again if it is
    // still the current one.
    if (pull_down != nullptr && menu_.menu() == pull_down) menu_.Draw(*pull_down);
  }
}

// Needs a record that is really in the buffer, because the memo is found through that record's
// link. The memo is read afresh on each call.
void Program::ShowPhotos() {
  if (!state_.has_current) {
    layers_.keyboard.Beep(2);
    return;
  }
  MemoText memo;
  MemoChains(layers_.store, files_.data()).Read(state_.record.memo_link(), &memo);
  PhotoView view(layers_.context, layers_.screen, layers_.keyboard);
  view.Show(screen::StrTrimLeft(screen::StrTrimRight(layers_.runtime.data_path())), state_.record,
            memo);
}

// The main menu is drawn first, so that an open pull-down stays on top of it.
void Program::RaiseMenus() {
  if (main_menu_ != nullptr && main_menu_->drawn()) menu_.Draw(*main_menu_);
  if (menus::MenuRecord* pull_down = OpenPullDown()) menu_.Draw(*pull_down);
}

namespace {

constexpr std::string_view kUsage =
    "usage: keepsake [DATADIR] [ZRGVxxxxxxxx] [-LCD] [-CS] [-K] [-NOIDLE] [-SHARED]\n"
    "\n"
    "The data-entry program of the catalogue: add, copy, find, browse, edit and\n"
    "delete items through a full-screen form in the terminal.\n"
    "\n"
    "DATADIR holds KEEPSK1.DAT, KEEPSK1.K1 and KEEPSK1.K2 (the current directory\n"
    "when none is given); a directory without a data file gets a new, empty\n"
    "catalogue. ZRGVxxxxxxxx names the shared logon block of the menu program.\n"
    "Switches: -LCD a display without colours, -CS snow checking (no effect\n"
    "here), -K no enhanced keyboard, -NOIDLE no idle call while waiting for keys,\n"
    "-SHARED (or ZRSHARED=1 in the environment) one of several stations working\n"
    "on the catalogue at once (every program on it needs the switch then).\n"
    "The menu file CUSMENU.DMU is looked for in the current directory, its\n"
    "parent, then among the delivered support files.\n"
    "Browse, Photos of Item (Alt-H) shows the photos that the item's memo\n"
    "names (lines \"Photo: NAME\", files in DATADIR/PHOTOS).\n";

}  // namespace

int RunKeepsake(int argc, char** argv) {
  program::FrameOptions options = program::FrameOptions::For("keepsake", kUsage);
  // The program takes references to these four layers from the frame below, so they have to be
  // asked for here.
  options.layers = program::UpperLayers{.menu_engine = true, .choose = true, .browser = true,
                                        .manual = true};
  options.durable_changes = true;
  program::ProgramFrame frame(foundation::StartupInput::FromProcess(argc, argv), std::move(options));
  // The frame is started before the program is built from its layers.
  frame.Start();
  Program data_entry(ProgramLayers{frame.runtime(), frame.store(), frame.screen(), frame.keyboard(),
                                   frame.saver(), frame.context(), frame.engine(), frame.choose(),
                                   frame.browser(), frame.manual()});
  // No return follows, so End has to finish the process itself with the result of Run.
  frame.End(data_entry.Run());
}

}  // namespace zr::keepsake
