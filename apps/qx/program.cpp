/*
 * Runs the menu program from its start to the exit code: Run reads the settings and the chain
 * file, loads a menu file and enters MainLoop, which passes each key to HandleKey and from there
 * to CarryOut. Programs are not run here; HandOver leaves a launch request in the shared block
 * plus small files on disk, and the process ends with an exit code for the launcher. What must
 * outlast that gap travels in the chain file, which the next start reads back. The members end_
 * and quit_ steer the loop, while current_directory_, data_path_, return_directory_ and returns_
 * hold the places to work in and to go back to.
 */
#include "apps/qx/program.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>

#include "apps/qx/file_picker.h"
#include "apps/qx/launch_request.h"
#include "apps/qx/loop_batch.h"
#include "apps/qx/macros.h"
#include "runtime/fields/dialogs.h"
#include "runtime/fields/picture.h"
#include "runtime/platform/file.h"
#include "runtime/platform/path.h"
#include "runtime/platform/settings_dir.h"
#include "runtime/program/program_frame.h"
#include "runtime/screen/strings.h"

namespace zr::qx {

namespace key = screen::key;

namespace {

std::string Trim(std::string_view text) {
  return screen::StrTrimLeft(screen::StrTrimRight(text));
}

// The macros' questions through the dialogs of the field layer.
class DialogMacroHost final : public MacroHost {
 public:
  // Holds references to the context, the choose box and the environment, so a host must not
  // outlive them. The directory is a copy; ExpandParameters and ExpandCommand build a new host for
  // each line and so pass the directory then in force.
  DialogMacroHost(const fields::FieldContext& context, menus::ChooseBox& choose,
                  const platform::Environment& environment, std::string cwd, bool lcd)
      : context_(context), choose_(choose), environment_(environment), cwd_(std::move(cwd)),
        lcd_(lcd) {}

  bool lcd() const override { return lcd_; }
  bool enhanced_keyboard() const override { return context_.keyboard.enhanced_keyboard(); }
  std::string Environment(std::string_view name) const override {
    return environment_.Get(std::string(name));
  }
  // Esc gives no value, while Enter on a blank field gives an empty string, and callers can tell
  // the two apart. Leading blanks of the answer are kept.
  std::optional<std::string> Ask(std::string_view prompt) override {
    const std::string answer = fields::Prompt(context_, 'C', prompt, "", "80X", "", nullptr, nullptr);
    if (context_.editor().last_key == key::kEsc) return std::nullopt;
    return screen::StrTrimRight(answer);
  }
  std::optional<std::string> Choose(std::string_view title, std::string_view choices) override {
    // Esc leaves the box, and with it the item.
    const bool had_abort = choose_.abort_flag();
    choose_.set_abort_flag(true);
    std::string result;
    const int chosen = choose_.Choose(choices, "", &result, title.empty() ? menus::kChooseTitle : title);
    choose_.set_abort_flag(had_abort);
    if (chosen == 0) return std::nullopt;
    return Trim(result);
  }
  // Edits a file name in a window of its own, with F2 opening the file picker from inside the
  // field. Enter and F10 give the trimmed text, Esc gives no value, and a window that cannot be
  // made counts as Esc.
  std::optional<std::string> AskFile(std::string_view prompt, std::string_view mask) override {
    screen::Screen& screen = context_.screen;
    const std::string shown = " " + std::string(prompt) + " : ";
    const int width = std::min<int>(78, static_cast<int>(shown.size()) + 80);
    screen::Window* window = screen.WinCreate({.column = 2,
                                               .row = 12,
                                               .width = width,
                                               .height = 1,
                                               .fill_attribute = fields::kMessageBoxAttribute,
                                               .border_attribute = fields::kMessageBoxAttribute,
                                               .shadow_attribute = fields::kBoxShadow,
                                               .border = screen::kSingleFrame,
                                               .title_position = 1});
    if (window == nullptr) return std::nullopt;
    screen.WinWrite(fields::LiteralText(shown), 0, 1, 1, window);
    screen.WinSetOpen(window, true);
    fields::EditorState& editor = context_.editor();
    // The editor state is shared with the other dialogs, so F2 becomes a leaving key just for this
    // window and is taken back afterwards, unless it was one before.
    const bool had_f2 = editor.leaving_keys.test(key::kF2);
    editor.leaving_keys.set(key::kF2);
    // The field takes what the prompt leaves of the window. For the prompt "File" the shown text "
    // File : " has 8 characters, so the field starts at column 9 and is 78 - 9 + 1 = 70 cells
    // wide.
    const int column = static_cast<int>(shown.size()) + 1;
    const int field = std::max(1, width - column + 1);
    std::string value(static_cast<size_t>(field), ' ');
    std::optional<std::string> result;
    while (true) {
      fields::EditField(context_, column, 1, &value, 'C', std::to_string(field) + "X", 0, 0, window);
      const uint8_t last = editor.last_key;
      if (last == key::kF2) {
        // A picked path replaces the typed text and is filled with blanks to the field width; a
        // path longer than the field keeps its full length. Leaving the picker without a choice
        // keeps what was typed, and editing goes on in both cases.
        if (std::optional<PickedFile> picked = qx::PickFile(context_, mask, cwd_, 0)) {
          value = picked->path;
          value.resize(std::max(value.size(), static_cast<size_t>(field)), ' ');
        }
        continue;
      }
      if (last == key::kEsc) break;
      // Other leaving keys, such as the Alt-X that Run adds, match none of these tests and lead
      // back into the field.
      if (last == key::kEnter || last == key::kF10) {
        result = Trim(value);
        break;
      }
    }
    if (!had_f2) editor.leaving_keys.reset(key::kF2);
    screen.WinDispose(window);
    return result;
  }
  std::optional<std::string> PickFile(std::string_view mask) override {
    std::optional<PickedFile> picked = qx::PickFile(context_, mask, cwd_, 0);
    if (!picked) return std::nullopt;
    return picked->path;
  }

 private:
  const fields::FieldContext& context_;
  menus::ChooseBox& choose_;
  const platform::Environment& environment_;
  std::string cwd_;
  bool lcd_;
};

}  // namespace

QxProgram::QxProgram(const QxLayers& layers) : layers_(layers) {}

// Without an attached block the level is 0, so items that ask for a higher level stay closed.
int QxProgram::OperatorLevel() const {
  return layers_.runtime.global_block() != nullptr
             ? layers_.runtime.global_space().security_level()
             : 0;
}

int QxProgram::CurrentMenuNumber() const { return menu_.menu_number(); }

std::string QxProgram::CurrentTitle() const {
  return menu_.item() != nullptr ? menu_.item()->title : std::string();
}

void QxProgram::ShowError(std::string_view text) {
  fields::ErrorMessage(layers_.context, text);
}

// Moves the process itself, not just the member, and sets the data path to the new directory as
// well. On failure nothing is changed, so callers can show their message and stay where they are.
// The path is read back from the system, which makes current_directory_ absolute even if dir was
// not.
bool QxProgram::ChangeDirectory(const std::string& dir) {
  std::error_code error;
  std::filesystem::current_path(dir, error);
  if (error) return false;
  current_directory_ = WithoutClosingSlash(std::filesystem::current_path(error).string());
  data_path_ = current_directory_;
  redisplay_ = true;
  return true;
}

// The order of the steps counts: the start arguments set the data path, the chain file may then
// replace it, and ChooseMenuFile searches the directory that results. The exit code comes from
// whichever step ended the loop.
int QxProgram::Run() {
  foundation::Runtime& rt = layers_.runtime;
  const platform::Environment& env = rt.environment();
  screen::Screen& screen = layers_.screen;

  settings_path_ = foundation::SettingsFilePath(env, kProgramName);
  password_path_ = PasswordFilePath(platform::SettingsDirectory(env), rt.global_space().system_name());
  // The buffer starts as the encoded defaults, and settings_ is overwritten just when the load
  // succeeds; a missing settings file leaves the defaults in force.
  std::vector<uint8_t> bytes = foundation::EncodeMenuSettings(settings_);
  if (foundation::MenuSettingsFile(settings_path_).Load(bytes)) {
    foundation::DecodeMenuSettings(bytes, &settings_);
  }
  // The saver takes a signed 16-bit delay, so a stored 40000 is cut to 32767 and does not turn
  // negative.
  layers_.saver.set_delay(static_cast<int16_t>(std::min<int>(settings_.screen_save_delay, 32767)));
  redisplay_ = true;
  return_directory_.clear();

  work_ = WorkFiles::For(env);
  layers_.context.editor().leaving_keys.set(key::kAltX);

  current_directory_ = WithoutClosingSlash(rt.current_directory());
  const StartArguments start = ParseStartArguments(rt.args(), current_directory_);
  data_path_ = start.data_path;
  menu_.set().name = start.menu_file;
  ReadChainFile();

  int start_menu = start.start_menu;
  std::string start_title = start.start_title;
  // The menu number and the title belong to the file named at the start. When that file is not
  // there, both are dropped before another file is taken, or the program could open an unrelated
  // menu by number.
  if (menu_.set().name.empty() || !platform::IsRegularFile(menu_.set().name)) {
    start_menu = 0;
    start_title.clear();
    ChooseMenuFile(start);
  }

  screen.ScrClearBackground();
  screen.ScrRedraw();
  if (!LoadMenuFile()) {
    screen::Window* line = screen.WinCreate({.column = 1,
                                             .row = screen.rows(),
                                             .width = 80,
                                             .height = 1,
                                             .fill_attribute = 15,
                                             .border_attribute = 15});
    if (line != nullptr) {
      screen.WinWrite(screen::StrCentre(kNoMenuText, 80), 15, 1, 1, line);
      screen.WinSetOpen(line, true);
    }
    layers_.keyboard.PauseForKey(2);
    if (line != nullptr) screen.WinDispose(line);
    // The operator who left the choice of menus chose nothing; otherwise
    // there was no menu to be had.
    if (!menu_choice_left_) rt.ReportFailure(NoMenuFileText());
    ExitSteps();
    return 0;
  }
  // A title is searched for just when a menu number came with it; otherwise the file opens at its
  // beginning.
  ShowMenuFile(start_menu, start_title, start_menu != 0);
  const std::string message = env.Get(std::string(kLauncherMessageVariable));
  if (!message.empty()) ShowError(ScreenText(message));
  MainLoop();
  // After a hand over or a loop batch the screen is already released and the exit code set.
  // ExitSteps would put the code back to 0 and delete the loop batch that was just written, so it
  // is kept to the quit.
  if (end_ == End::kQuit) ExitSteps();
  return exit_code_;
}

void QxProgram::ReadChainFile() {
  std::string bytes;
  const bool trusted = platform::ReadPrivateFile(work_.chain, &bytes);
  // Removed before the contents are looked at, so one chain file serves one start at most, and a
  // file that is turned down below does not stay behind for the next.
  platform::RemoveFile(work_.chain);
  if (!trusted) return;
  const std::optional<ChainState> state = DecodeChainState(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!state) return;
  // The block carries the logon through the whole working period; a chain
  // file that remembers another one was not written in this period.
  foundation::GlobalSpaceView block = layers_.runtime.global_space();
  if (screen::StrTrimRight(state->operator_name) != screen::StrTrimRight(block.operator_name()) ||
      state->security_level != block.security_level()) {
    return;
  }
  data_path_ = state->data_path.empty() ? data_path_ : state->data_path;
  return_directory_ = state->return_directory;
  returns_ = state->returns;
  // The last item ran in a working directory of its own; this goes back to the one before it. The
  // member is cleared so that the next CarryOut does not go back a second time.
  if (!return_directory_.empty()) {
    ChangeDirectory(return_directory_);
    return_directory_.clear();
  }
}

// Saves what the next start needs to go on: both directories, the logon and the list of earlier
// menu files. The state is encoded before the disk is touched, so a state that cannot be encoded
// writes nothing. Each failure shows its own message here, and callers just undo their steps.
bool QxProgram::WriteChainFile() {
  ChainState state;
  state.data_path = data_path_;
  state.return_directory = return_directory_;
  const foundation::GlobalSpaceView block = layers_.runtime.global_space();
  state.operator_name = block.operator_name();
  state.security_level = block.security_level();
  state.returns = returns_;
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = EncodeChainState(state, &error);
  if (!bytes) {
    ShowError(error);
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!work_.Prepare() || platform::WritePrivateFile(work_.chain, text) != 0) {
    ShowError("The chain file cannot be written: " + ScreenText(work_.chain));
    return false;
  }
  return true;
}

// By now CarryOut has already changed to the item's working directory, so this file tells where
// the program is to run, while the way back is kept in the chain file.
bool QxProgram::WriteLaunchDirectory() {
  if (!work_.Prepare() ||
      platform::WritePrivateFile(work_.launch_directory, current_directory_) != 0) {
    ShowError("The launch request cannot be written: " + ScreenText(work_.launch_directory));
    return false;
  }
  return true;
}

// Settles on a menu file or leaves the name as it was. One file in the data path is taken without
// asking, several open the picker, and none leads to the delivered menu if no file was named. A
// named file that is found nowhere keeps its name, so that NoMenuFileText can report it.
void QxProgram::ChooseMenuFile(const StartArguments& start) {
  // A named file missing beside the data path: the delivered menus along
  // the search path, by its name.
  if (!start.menu_file.empty()) {
    const std::string name = platform::FileNamePart(start.menu_file);
    if (std::optional<std::string> found = layers_.runtime.FindSupportFile(name)) {
      menu_.set().name = *found;
      return;
    }
  }
  std::vector<std::string> found;
  std::error_code error;
  // A data path that cannot be opened gives an empty listing through the error code, and the
  // search goes on as if the directory held no menus.
  for (const auto& entry : std::filesystem::directory_iterator(data_path_, error)) {
    const std::string name = entry.path().filename().string();
    // The name must be longer than the extension itself, so a file called just ".MEN" is not
    // counted. Upper and lower case differ in this comparison.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, kMenuExtension) == 0 &&
        entry.is_regular_file(error)) {
      found.push_back(entry.path().string());
    }
  }
  if (found.empty() && start.menu_file.empty()) {
    // A catalogue directory without menus of its own: the delivered menu.
    if (std::optional<std::string> delivered =
            layers_.runtime.FindSupportFile(std::string(kDeliveredMenu))) {
      menu_.set().name = *delivered;
    }
  } else if (found.size() == 1) {
    menu_.set().name = found.front();
  } else if (found.size() > 1) {
    const std::optional<PickedFile> picked =
        PickFile(layers_.context, data_path_ + "/*" + std::string(kMenuExtension), current_directory_, 0);
    if (picked) {
      menu_.set().name = picked->path;
      // The picker can leave the data path for another directory; the data path follows the chosen
      // menu file.
      data_path_ = picked->directory;
    } else {
      // Tells Run that the operator declined to choose, which ends the program without a failure
      // report.
      menu_choice_left_ = true;
    }
  }
}

// The tests go from no name over a missing file to a file that exists but did not load, so each
// text can rely on the earlier cases being ruled out.
std::string QxProgram::NoMenuFileText() const {
  const std::string& name = menu_.set().name;
  if (name.empty()) {
    return "no menu file was found: no " + std::string(kMenuExtension) + " file in " + data_path_ +
           " and no " + std::string(kDeliveredMenu) + " along " +
           std::string(foundation::kSupportPathWords);
  }
  if (!platform::IsRegularFile(name)) {
    return name + ": no such menu file, here or along " + std::string(foundation::kSupportPathWords);
  }
  return name + ": the menu file cannot be loaded";
}

// Success is judged by whether a current menu exists after the load. Code that replaces one file
// by another therefore calls Free first, or the old menu could pass for the new one.
bool QxProgram::LoadMenuFile() {
  if (menu_.set().name.empty()) return false;
  menus::MenuLoad(layers_.screen, menu_.set(), 1, menus::kMenuSlots, true);
  return menu_.menu() != nullptr;
}

void QxProgram::ShowMenuFile(int menu_number, std::string_view title, bool find_title) {
  screen::Screen& screen = layers_.screen;
  std::string manual_name = menu_.set().name;
  // The manual has the menu file's name with the last three characters exchanged: "MAIN.MEN"
  // becomes "MAIN.MAN". This goes by position and does not look for a dot.
  if (manual_name.size() >= 3) manual_name.replace(manual_name.size() - 3, 3, "MAN");
  layers_.manual.Load(manual_name);
  screen.ScrRedraw();
  if (screen::Window* title_window = menu_.set().title_window.get()) {
    screen.WinSetOpen(title_window, true);
  }
  if (screen::Window* status_window = menu_.set().status_window.get()) {
    screen.WinSetOpen(status_window, true);
  }
  redisplay_ = true;
  // A number of 0, or one this file has no menu for, falls back to drawing from the start, so a
  // stale number from an earlier run does no harm.
  if (menu_number != 0 && menu_.set().menu(menu_number) != nullptr) {
    menu_.OpenChain(menu_number);
    if (find_title) menu_.SelectTitle(title);
  } else {
    menu_.Draw();
  }
}

// Writes the date and the data path, which change rarely; MainLoop calls it when redisplay_ is
// set, and code that changes data_path_ sets that flag. Column 0 means that the menu gives the
// item no place, and it is left out.
void QxProgram::Redisplay() {
  screen::Screen& screen = layers_.screen;
  const screen::format::StatusPositions& at = screen.status_positions();
  screen::Window* title_window = menu_.set().title_window.get();
  screen::Window* status_window = menu_.set().status_window.get();
  if (at.date.column != 0 && title_window != nullptr) {
    const fields::Dates& dates = layers_.context.fields.dates;
    const std::string today = dates.Today();
    const std::string text =
        at.date.extra == 0 ? dates.DateInWords(today) : dates.DateInFigures(today);
    screen.WinWrite(fields::LiteralText(text), 0, at.date.column, at.date.row, title_window);
  }
  if (at.path.column != 0 && status_window != nullptr) {
    // The path's room: 64 cells, or up to the window's edge; a longer path
    // is shown shortened in the middle.
    const int room = std::min(64, status_window->width - at.path.column + 1);
    screen.WinWrite(std::string(static_cast<size_t>(std::max(room, 0)), ' '), 0, at.path.column,
                    at.path.row, status_window);
    screen.WinWrite(fields::LiteralText(screen::StrShortenMiddle(ScreenText(data_path_), room)), 0,
                    at.path.column, at.path.row, status_window);
  }
  redisplay_ = false;
}

// Runs on each round of the wait for a key, so the clock and the lock text are compared with what
// was last shown and written just when they differ.
void QxProgram::IdleDisplay() {
  screen::Screen& screen = layers_.screen;
  const platform::CursorKeeper keep(screen.console());
  const screen::format::StatusPositions& at = screen.status_positions();
  // Clock and lock positions are screen positions on their window.
  auto write_on = [&screen](screen::Window* window, const screen::format::StatusPosition& p,
                            const std::string& text) {
    if (window == nullptr) return;
    // Turns a screen position into one on the window, both counted from 1: screen column 70 on a
    // window that begins at column 11 is column 70 - 11 + 1 = 60.
    screen.WinWrite(fields::LiteralText(text), 0, p.column - window->column + 1, p.row - window->row + 1,
                    window);
  };
  if (at.time.column != 0) {
    std::string clock = layers_.context.fields.dates.ClockText(at.time.extra);
    if (clock != shown_clock_) {
      shown_clock_ = clock;
      write_on(menu_.set().title_window.get(), at.time, clock);
    }
  }
  if (at.lock_status.column != 0) {
    std::string lock = layers_.keyboard.LockStatusText();
    if (lock != shown_lock_) {
      shown_lock_ = lock;
      write_on(menu_.set().status_window.get(), at.lock_status, lock);
    }
  }
}

// Shows the idle items once even if a key is already waiting, so fast typing cannot keep the clock
// from moving. The key comes back in upper case, which the hot letters and Alt keys are matched
// against.
uint8_t QxProgram::WaitForKey() {
  screen::Keyboard& keyboard = layers_.keyboard;
  IdleDisplay();
  while (!keyboard.KbdPoll()) IdleDisplay();
  return keyboard.KeyUpper(keyboard.KbdRead());
}

// Each pass brings the display up to date, takes one key and then settles a wish to quit. The
// operator level is asked for anew each time, as a logon may have changed it in the pass before.
void QxProgram::MainLoop() {
  while (end_ == End::kRunning) {
    if (redisplay_) Redisplay();
    menu_.SkipProtected(OperatorLevel());
    menu_.Highlight();
    const uint8_t k = WaitForKey();
    // Both flags describe the key just read. They are taken now because HandleKey may open dialogs
    // that read keys of their own.
    const bool extended = layers_.keyboard.extended() != 0;
    const bool mouse = layers_.keyboard.mouse();
    if (menu_.Refuses(k, extended, OperatorLevel())) ShowError(menus::kProtectedText);
    HandleKey(k, extended, mouse);
    if (end_ != End::kRunning) break;
    // With earlier menu files on the list, quitting means going back one file. A successful return
    // clears quit_, so no question follows; if the earlier file does not load, quit_ stays set and
    // the operator is asked.
    if (quit_ && !returns_.empty()) ReturnToEarlierFile();
    if (quit_) {
      AskQuit();
      if (quit_) end_ = End::kQuit;
    }
  }
}

// The field starts with Y, so Enter alone confirms. Esc or any answer not beginning with Y clears
// quit_ and the loop goes on.
void QxProgram::AskQuit() {
  const fields::FieldContext& context = layers_.context;
  const std::string answer =
      fields::Prompt(context, 'C', kQuitQuestion, "Y", "U", "",
                     fields::ValidateYesNo, nullptr);
  quit_ = context.editor().last_key != key::kEsc && !answer.empty() && answer[0] == 'Y';
}

// Translates some keys first, then tries hot keys, fixed keys and hot letters in that order. Since
// hot keys come before the switch, an item that claims Alt-L takes it away from the logon.
void QxProgram::HandleKey(uint8_t k, bool extended, bool mouse) {
  menus::MenuItem* item = menu_.item();
  const menus::MenuRecord* menu = menu_.menu();
  // On a menu bar the Down key opens the submenu below the item, as Enter would. A Down that stems
  // from the mouse stays a plain movement.
  if (extended && k == key::kDown && !mouse && menu != nullptr && menu->bar() &&
      item != nullptr && item->kind() == menus::kKindSubmenu) {
    k = key::kEnter;
    extended = false;
  }
  // Esc in the outermost menu has nothing to go back to, so it is turned into Alt-X, the request
  // to quit.
  if (!extended && k == key::kEsc && !menu_.remembers_return_menu() && menu_.Parent() == nullptr) {
    k = key::kAltX;
    extended = true;
  }
  if (extended && menu_.IsHotKey(k)) {
    menu_.HotKey(k, [this](menus::MenuItem& chosen) { CarryOut(chosen); });
    return;
  }
  if (!extended) {
    if (k == key::kEnter) {
      if (item == nullptr || OperatorLevel() < item->head.level) return;
      if (item->kind() != 'P') menu_.ForgetReturnMenu();
      CarryOut(*item);
      // The item pointer may no longer hold here, as an item of kind R frees the whole menu set.
      // Nothing but end_ and menu_ is used after CarryOut for that reason.
      if (end_ == End::kRunning) menu_.ReturnToRememberedMenu();
      return;
    }
    if (k == key::kEsc) {
      if (!menu_.ReturnToRememberedMenu()) menu_.Back(false);
      return;
    }
  } else {
    switch (k) {
      case key::kAltX:
        quit_ = true;
        return;
      case key::kAltL:
        RunLogon();
        return;
      case key::kAltU:
        UpdatePasswordRequest();
        return;
      case key::kAltS:
        AskDataPath();
        return;
      case key::kAltV:
        layers_.saver.AskScreenSaveDelay(fields::MakeDelayPrompt(layers_.context));
        return;
      case key::kF1:
        menu_.Help();
        return;
      default:
        menu_.MoveKey(k);
        return;
    }
  }
  if (menu_.HotLetter(k)) {
    // HotLetter has moved the selection, so the item is fetched again; the pointer taken at the
    // top belongs to the selection before the key.
    menus::MenuItem& chosen = *menu_.item();
    if (OperatorLevel() >= chosen.head.level) {
      if (chosen.kind() != 'P') menu_.ForgetReturnMenu();
      CarryOut(chosen);
    }
  }
}

// Carries out one item according to its kind. Kinds B, C and E first change to the item's working
// directory, and a directory that cannot be entered ends the item before anything is run. The kind
// is copied at the start because an R item frees the menu set it belongs to.
void QxProgram::CarryOut(menus::MenuItem& item) {
  const uint8_t kind = item.kind();
  const std::string working = Trim(item.working_directory);
  if ((kind == 'B' || kind == 'C' || kind == 'E') && !working.empty()) {
    const std::string saved = current_directory_;
    if (!ChangeDirectory(platform::FullPath(working, current_directory_))) {
      ShowError(kPathNotFoundText);
      return;
    }
    return_directory_ = saved;
  }
  switch (kind) {
    case 'B':
      RunProgram(item);
      break;
    case 'H':
      menu_.Help();
      break;
    case 'J':
      menu_.OpenChain(menus::SubmenuNumber(item));
      break;
    case 'M':
      menu_.OpenSubmenu(item);
      break;
    case 'Q':
      quit_ = true;
      break;
    case 'R':
      OpenMenuFile(item);
      break;
    case 'W':
      WriteLoopBatch(item);
      break;
    case 'C':
    case 'D':
    case 'E':
      RunWithParameters(item);
      break;
    case 'O':
      RunShell();
      break;
    case 'S':
      AskDataPath();
      break;
    case 'L':
      RunLogon();
      break;
    case 'U':
      UpdatePasswordRequest();
      break;
    default:
      break;
  }
  // Still running means that the item was cancelled or could not be handed over, so the directory
  // is put back at once. After a hand over the way back is already in the chain file, and the next
  // start takes it.
  if (end_ == End::kRunning && !return_directory_.empty()) {
    ChangeDirectory(return_directory_);
    return_directory_.clear();
  }
}

// Replaces the loaded menu file by the one the item names and remembers the present one for the
// return. The entry copies the file name, menu number and title, since the item is gone after
// Free.
void QxProgram::OpenMenuFile(const menus::MenuItem& item) {
  MenuReturn entry{menu_.set().name, static_cast<uint8_t>(CurrentMenuNumber()), item.title, ""};
  const std::string working = Trim(item.working_directory);
  if (!working.empty()) {
    entry.directory = current_directory_;
    if (!ChangeDirectory(platform::FullPath(working, current_directory_))) {
      ShowError(kPathNotFoundError);
      return;
    }
  }
  // The item goes with the set it belongs to.
  const std::string file = Trim(item.argument);
  // The newest entry stands at the front, so ReturnToEarlierFile takes the files back in reverse
  // order of opening.
  returns_.insert(returns_.begin(), entry);
  menu_.Free();
  layers_.screen.ScrRedraw();
  menu_.set().name = file;
  if (LoadMenuFile()) {
    ShowMenuFile(0, "", false);
    return;
  }
  // The new file did not load: directory, file name and list go back to what they were, and the
  // earlier file is loaded again at the item it was left from.
  if (!entry.directory.empty()) ChangeDirectory(entry.directory);
  menu_.Free();
  menu_.set().name = entry.menu_file;
  returns_.erase(returns_.begin());
  if (LoadMenuFile()) ShowMenuFile(entry.menu_number, entry.title, true);
}

void QxProgram::ReturnToEarlierFile() {
  // A copy, not a reference, because the next line erases the element it is read from.
  const MenuReturn entry = returns_.front();
  returns_.erase(returns_.begin());
  menu_.Free();
  menu_.set().name = entry.menu_file;
  if (!entry.directory.empty()) ChangeDirectory(entry.directory);
  layers_.screen.ScrRedraw();
  if (LoadMenuFile()) {
    ShowMenuFile(entry.menu_number, entry.title, true);
    quit_ = false;
  }
}

// A name with a slash is looked for in that one place: "tools/fmt" from /data/cat means
// /data/cat/tools/fmt. A bare name is sought along the search path and then in the data path. A
// hit comes back as a full path, so it still holds after a change of directory.
std::optional<std::string> QxProgram::FindProgram(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    const std::string full = platform::FullPath(name, current_directory_);
    if (platform::IsRegularFile(full)) return full;
    return std::nullopt;
  }
  if (std::optional<std::string> found = layers_.runtime.search_path().Find(name, current_directory_)) {
    return platform::FullPath(*found, current_directory_);
  }
  if (std::optional<std::string> found = platform::FindInDirectory(data_path_, name)) {
    return platform::FullPath(*found, current_directory_);
  }
  return std::nullopt;
}

void QxProgram::RunProgram(const menus::MenuItem& item) {
  const std::string name = Trim(item.argument);
  // A program that is not found is replaced by a stand-by program name, so the hand over takes
  // place all the same.
  const std::string program = FindProgram(name).value_or(std::string(kNotFoundProgram));
  // The data path is a path, never a text for the macros.
  std::vector<std::string> words = {data_path_};
  const std::optional<std::vector<std::string>> own = ExpandParameters(item.parameters);
  if (!own) return;
  words.insert(words.end(), own->begin(), own->end());
  // The program's arguments keep a fixed order: data path, the item's own words, the shared block,
  // then -LCD and -K as the screen and keyboard call for them. An item with the word X gives data
  // path, X, block.
  words.push_back(foundation::BlockArgumentFor(layers_.runtime.global_block()->token()));
  if (layers_.screen.video().state().lcd) words.push_back("-LCD");
  if (!layers_.keyboard.enhanced_keyboard()) words.push_back("-K");
  HandOverWords(program, words);
}

// Expands the macros into separate words for a program started directly. ExpandCommand serves the
// other way, one line for the shell. Either gives no value when the expansion is abandoned, and
// the callers then run nothing.
std::optional<std::vector<std::string>> QxProgram::ExpandParameters(std::string_view line) {
  DialogMacroHost host(layers_.context, layers_.choose, layers_.runtime.environment(),
                       current_directory_, layers_.screen.video().state().lcd);
  return ExpandWords(line, host);
}

std::optional<std::string> QxProgram::ExpandCommand(std::string_view line) {
  DialogMacroHost host(layers_.context, layers_.choose, layers_.runtime.environment(),
                       current_directory_, layers_.screen.video().state().lcd);
  return ExpandShellLine(line, host);
}

void QxProgram::HandOverWords(std::string program, const std::vector<std::string>& words) {
  const std::optional<std::string> parameters = JoinWords(words);
  if (!parameters) {
    ShowError("A parameter holds a line end; nothing was run");
    return;
  }
  HandOver(std::move(program), *parameters);
}

// The quoted command is one single word after -c, so its blanks and special characters reach the
// shell that runs it and do not split the parameters on the way there.
void QxProgram::HandOverCommand(const std::string& command) {
  const std::optional<std::string> word = QuoteWord(command);
  if (!word) {
    ShowError("The command line holds a line end; nothing was run");
    return;
  }
  HandOver(Shell(), "-c " + *word);
}

// A COMSPEC of nothing but blanks counts as not set.
std::string QxProgram::Shell() const {
  const std::string comspec = Trim(layers_.runtime.environment().Get("COMSPEC"));
  return comspec.empty() ? std::string(kDefaultShell) : comspec;
}

std::optional<std::string> QxProgram::AskLine(std::string_view question, std::string_view start,
                                              int width) {
  const std::string answer = fields::Prompt(layers_.context, 'C', question, start,
                                            std::to_string(width) + "X", "", nullptr, nullptr);
  if (layers_.context.editor().last_key == key::kEsc) return std::nullopt;
  return screen::StrTrimRight(answer);
}

// Kinds C and E start a program, and C lets the operator edit the parameters first. Kind D is a
// command line for the shell, asked for when the item has none. Each return before a hand over
// leaves the menu running with nothing written.
void QxProgram::RunWithParameters(const menus::MenuItem& item) {
  const uint8_t kind = item.kind();
  const std::string command = Trim(item.argument);
  const bool mask = command.find_first_of("*?") != std::string::npos;
  std::string program;
  if (!command.empty() && !mask) {
    program = command;
  } else if (kind != 'D') {
    // An argument with * or ? serves as the mask of the picker, and an empty one uses the general
    // program mask. The data path follows the directory of the chosen file.
    const std::optional<PickedFile> picked = PickFile(
        layers_.context, mask ? command : std::string(kProgramMask), current_directory_, 0);
    if (!picked) return;
    program = picked->path;
    data_path_ = picked->directory;
    redisplay_ = true;
  }
  // If the search fails, the name goes on as it was written.
  if (kind != 'D' && !program.empty()) program = FindProgram(program).value_or(program);
  std::string parameters = screen::StrTrimRight(item.parameters);
  if (kind == 'D') {
    // For kind D both fields of the item form one line: argument "sort" and parameters "A.DAT"
    // give "sort A.DAT".
    parameters = screen::StrTrimRight(program + (program.empty() ? "" : " ") + Trim(parameters));
    parameters = Trim(parameters);
  }
  if (kind == 'C' || (kind == 'D' && parameters.empty())) {
    std::optional<std::string> answer =
        AskLine(kind == 'C' ? kParametersQuestion : kCommandQuestion, parameters, 78);
    if (!answer) return;
    parameters = kind == 'D' ? Trim(*answer) : *answer;
  }
  std::string upper = program;
  // The copy in upper case serves the .BAT test below, so "run.bat" is recognised too; the program
  // is still started under the spelling it came with.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (kind == 'D') {
    // The command line as the menu file (or the operator) wrote it.
    if (parameters.empty()) return;
    const std::optional<std::string> command = ExpandCommand(parameters);
    if (command) HandOverCommand(*command);
    return;
  }
  if (program.empty()) return;
  if (upper.find(".BAT") != std::string::npos) {
    // A batch file is read by the interpreter, so it need not be
    // executable; its path goes in quoted, never through the macros.
    const std::optional<std::string> rest = ExpandCommand(parameters);
    if (!rest) return;
    // Here the parameters stay one expanded line and are appended as shell text, so that the shell
    // splits them; the interpreter and the file are each protected as one word.
    std::string command = ShellWord(Shell()) + " " + ShellWord(program);
    if (!Trim(*rest).empty()) command += " " + *rest;
    HandOverCommand(command);
    return;
  }
  const std::optional<std::vector<std::string>> words = ExpandParameters(parameters);
  if (words) HandOverWords(program, *words);
}

void QxProgram::RunShell() {
  farewell_ = std::string(kShellNotice);
  HandOver(Shell(), "");
  // If the hand over was refused, the notice is dropped, or it would be printed when the program
  // ends later for another reason.
  if (end_ == End::kRunning) farewell_.clear();
}

void QxProgram::AskDataPath() {
  if (screen::Window* status_window = menu_.set().status_window.get()) {
    const screen::format::StatusPositions& at = layers_.screen.status_positions();
    if (at.path.column != 0) {
      // Blanks the old path while the new one is asked for. The flag set after this makes
      // Redisplay write the path again, also when Esc leaves it unchanged.
      layers_.screen.WinWrite(std::string(64, ' '), 0, at.path.column, at.path.row, status_window);
    }
  }
  redisplay_ = true;
  while (true) {
    const std::optional<std::string> answer = AskLine(kDataPathQuestion, data_path_, 67);
    if (!answer) return;
    const std::string path = platform::FullPath(Trim(*answer), current_directory_);
    // The question is repeated until Esc or an existing directory. The blank test is on the typed
    // text, since a blank joined to the current directory could otherwise pass as that directory.
    if (!Trim(*answer).empty() && platform::IsDirectory(path)) {
      data_path_ = WithoutClosingSlash(path);
      return;
    }
  }
}

void QxProgram::ReleaseScreen() {
  menu_.EraseAll();
  layers_.screen.WinDisposeAll();
  layers_.screen.ScrClearBackground();
  layers_.screen.ScrRedraw();
}

// Leaves the request for the launcher and ends the loop. The screen is released after the request
// is written, so on a failure the menu is still there with its message and end_ stays kRunning.
void QxProgram::HandOver(std::string program, std::string parameters) {
  // Must come before the restart arguments are made, as they name the current menu and item; the
  // next start then opens the remembered menu.
  menu_.ReturnToRememberedMenu();
  const std::optional<std::string> restart =
      RestartArguments(menu_.set().name, CurrentMenuNumber(), CurrentTitle());
  if (!restart) {
    ShowError("The menu file name or the item title holds a line end");
    return;
  }
  LaunchRequest before;
  if (!WriteLaunch(LaunchRequest{std::move(program), std::move(parameters), *restart}, &before)) {
    return;
  }
  // The flag is read while the menus are still there, since ReleaseScreen erases them. It decides
  // which of the two exit codes the launcher gets.
  const bool run_flag = menu_.item() != nullptr && menu_.item()->run_flag == 'Y';
  ReleaseScreen();
  exit_code_ = run_flag ? kExitRunFlagged : kExitHandOver;
  end_ = End::kHandOver;
}

// Writes the request to the block, then the chain file, then the launch directory. If one of the
// files fails, the block gets its earlier request back and the chain file is removed, so the
// launcher does not find half a request. The earlier request also goes out through before, for
// callers with a further step that can fail.
bool QxProgram::WriteLaunch(const LaunchRequest& request, LaunchRequest* before) {
  std::string error;
  foundation::GlobalSpaceView block = layers_.runtime.global_space();
  *before = ReadLaunchRequest(block);
  if (!WriteLaunchRequest(block, request, &error)) {
    ShowError(error);
    return false;
  }
  if (!WriteChainFile() || !WriteLaunchDirectory()) {
    WriteLaunchRequest(block, *before, nullptr);
    platform::RemoveFile(work_.chain);
    return false;
  }
  return true;
}

void QxProgram::WriteLoopBatch(const menus::MenuItem& item) {
  std::vector<std::string> commands = LoopBatchCommands(item.argument);
  if (commands.empty()) return;
  // The commands are all expanded before anything is written, so leaving a question at the third
  // of five commands gives up the whole batch.
  for (std::string& command : commands) {
    const std::optional<std::string> expanded = ExpandCommand(command);
    if (!expanded) return;
    command = *expanded;
  }
  const std::string text = LoopBatchText(LoopBatchPlan{commands, current_directory_});
  // The launcher starts the menu again at this item after the batch.
  const std::optional<std::string> restart =
      RestartArguments(menu_.set().name, CurrentMenuNumber(), CurrentTitle());
  if (!restart) {
    ShowError("The menu file name or the item title holds a line end");
    return;
  }
  LaunchRequest before;
  // Program and parameters are empty on purpose: the request carries just the restart arguments,
  // and the work is in the batch.
  if (!WriteLaunch(LaunchRequest{"", "", *restart}, &before)) return;
  // The batch is written last, so its failure has to undo what WriteLaunch did: the block takes
  // the saved request again and the work files are removed.
  if (platform::WritePrivateFile(work_.loop_batch, text) != 0) {
    foundation::GlobalSpaceView block = layers_.runtime.global_space();
    WriteLaunchRequest(block, before, nullptr);
    work_.RemoveAll();
    ShowError("The loop batch cannot be written: " + ScreenText(work_.loop_batch));
    return;
  }
  ReleaseScreen();
  exit_code_ = 0;
  // An end of its own kind, which keeps Run from calling ExitSteps and so from deleting the batch.
  end_ = End::kLoopBatch;
}

// Gives the scrambled password, or an empty string when the file cannot be loaded or decoded,
// which the dialogs take as no password set.
std::string QxProgram::MasterPassword() const {
  foundation::MasterValues values;
  std::vector<uint8_t> bytes = foundation::EncodeMasterValues(values);
  if (!foundation::MenuSettingsFile(settings_path_).Load(bytes) ||
      !foundation::DecodeMasterValues(bytes, &values)) {
    return std::string();
  }
  // The first byte is the length and the text follows it. The length is limited to 8, so a damaged
  // length byte of 200 still reads no more than 8 characters.
  return std::string(reinterpret_cast<const char*>(values.password.data() + 1),
                     std::min<size_t>(values.password[0], 8));
}

bool QxProgram::StoreMasterPassword(const std::string& scrambled) {
  foundation::MasterValues values;
  // The same form in the other direction: a length byte of at most 8, then that many characters.
  // Anything longer is cut.
  values.password[0] = static_cast<uint8_t>(std::min<size_t>(scrambled.size(), 8));
  std::copy_n(scrambled.begin(), values.password[0], values.password.begin() + 1);
  foundation::SettingsFile file = foundation::MenuSettingsFile(settings_path_);
  return file.Save(foundation::EncodeMasterValues(values));
}

LogonDialogs QxProgram::Dialogs() {
  foundation::Runtime& rt = layers_.runtime;
  // The two functions hold this program's pointer, so the dialogs must not outlive it. The
  // password is read from the file at each call and not kept in memory between dialogs.
  LogonEnvironment env{layers_.context, *rt.console(), rt.global_space(),
                       password_path_,
                       [this] { return MasterPassword(); },
                       [this](const std::string& scrambled) { return StoreMasterPassword(scrambled); }};
  return LogonDialogs(std::move(env));
}

void QxProgram::RunLogon() {
  Dialogs().Logon();
  // Item availability follows the new level.
  menu_.Repaint();
}

void QxProgram::UpdatePasswordRequest() {
  LogonDialogs dialogs = Dialogs();
  const char choice = dialogs.AskUpdateChoice();
  if (choice == '2') {
    dialogs.UpdateMaster();
    return;
  }
  if (choice != '1') return;
  const std::optional<std::string> program = FindProgram(std::string(kPasswordProgram));
  if (!program) return;
  // The selected item may carry the flag Y for its own program. Set to N, it makes HandOver use
  // the plain hand-over exit code for the password program.
  if (menu_.item() != nullptr) menu_.item()->run_flag = 'N';
  HandOverWords(*program, {layers_.runtime.program_directory(),
                           foundation::BlockArgumentFor(layers_.runtime.global_block()->token())});
}

// Called on a quit and when no menu could be loaded. It removes a leftover loop batch, saves the
// delay if it was changed, clears the screen and sets the exit code to 0.
void QxProgram::ExitSteps() {
  menu_.Free();
  platform::RemoveFile(work_.loop_batch);
  // A negative delay of the saver is stored as 0, as the settings hold an unsigned number. The
  // file is written just when the value differs, and settings_ follows only after a successful
  // save.
  const uint16_t delay = static_cast<uint16_t>(std::max<int16_t>(layers_.saver.delay(), 0));
  if (delay != settings_.screen_save_delay) {
    foundation::MenuSettings changed{delay};
    foundation::SettingsFile file = foundation::MenuSettingsFile(settings_path_);
    if (file.Save(foundation::EncodeMenuSettings(changed))) settings_ = changed;
  }
  layers_.screen.WinDisposeAll();
  layers_.screen.ScrClearBackground();
  layers_.screen.ScrRedraw();
  exit_code_ = 0;
}

namespace {

constexpr std::string_view kUsage =
    "usage: qx [MENUFILE|DATADIR] [-AE<menu> TITLE] ZRGVxxxxxxxx [-LCD] [-K]\n"
    "\n"
    "The menu front end of the catalogue. It is started by the menu launcher\n"
    "startqx, which owns the shared logon block (ZRGVxxxxxxxx), runs what the\n"
    "menu asks for and starts the menu again. MENUFILE is a .MEN file (the\n"
    ".MEN may be left out); -AE with a menu number and an item title (character\n"
    "168 for each blank) reopens that menu at that item.\n";

}  // namespace

// Builds the frame with the menu layers, runs the program and ends through the frame. The farewell
// text is declared before the frame because the exit step refers to it and prints it at the very
// end.
int RunQx(int argc, char** argv) {
  // Written once the terminal is given back: its exit step is installed
  // before the console is taken, so it runs after the console's.
  std::string farewell;
  program::FrameOptions options = program::FrameOptions::For("qx", kUsage);
  // Started by the launcher only; the check is the menu program's own (a
  // line on the standard output before the terminal is taken).
  options.traits.requires_menu = true;
  options.record_store = false;
  options.layers = program::UpperLayers{.menu_engine = true, .choose = true, .manual = true};
  options.before_console = [&farewell](foundation::Runtime& rt) {
    rt.exit_steps().Install("farewell text", [&farewell] { std::cout << farewell << std::flush; });
    // A private block means that no launcher supplied one. The program then ends before the
    // console is taken, so its message goes to an ordinary terminal.
    if (rt.private_block()) {
      std::cout << kStartViaLauncherText << "\n";
      rt.ReportFailure("started without the launcher's logon block (a ZRGV argument): run startqx");
      rt.Exit(0);
    }
  };
  program::ProgramFrame frame(foundation::StartupInput::FromProcess(argc, argv), std::move(options));
  frame.Start();
  QxProgram menu(QxLayers{frame.runtime(), frame.screen(), frame.keyboard(), frame.saver(),
                          frame.context(), frame.engine(), frame.choose(), frame.manual()});
  const int code = menu.Run();
  // Copied before End, as the exit step prints whatever this string holds at that time; without a
  // shell request it is empty.
  farewell = menu.farewell();
  frame.End(code);
}

}  // namespace zr::qx
