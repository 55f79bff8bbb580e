/*
 * Runs the logon and password dialogs in a one-line window and keeps their outcome in the shared
 * block. Logon writes the operator's name and security level there, and AskUpdateChoice later
 * decides by that level. Passwords are compared or stored in scrambled form by helpers; the code
 * here leads through prompts, retries and ways out. How an edit ended is known only from the
 * editor's last_key, which has to be read before the next edit replaces it.
 */
#include "apps/qx/logon.h"

#include <fstream>
#include <iterator>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/field_state.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::qx {

namespace key = screen::key;

namespace {

constexpr int kWindowColumn = 18;
constexpr int kWindowRow = 10;
constexpr int kWindowWidth = 39;
constexpr int kFieldColumn = 12;

bool LeftWithEnterOrF10(uint8_t last_key) { return last_key == key::kEnter || last_key == key::kF10; }

}  // namespace

// Peeks first, so nothing is read when no key waits. A waiting key is used up even if it is not
// Esc. extended() belongs to the key just read and so is asked after KbdRead. The function holds a
// reference, so the keyboard must outlive it.
std::function<bool()> EscTypedCheck(screen::Keyboard& keyboard) {
  return [&keyboard] {
    if (!keyboard.KbdPeek()) return false;
    return keyboard.KbdRead() == key::kEsc && keyboard.extended() == 0;
  };
}

screen::WindowHandle LogonDialogs::OpenWindow(std::string_view title) {
  screen::Screen& screen = env_.context.screen;
  screen::WindowHandle window = screen.WinMake({.column = kWindowColumn,
                                                .row = kWindowRow,
                                                .width = kWindowWidth,
                                                .height = 1,
                                                .fill_attribute = kLogonAttribute,
                                                .border_attribute = kLogonAttribute,
                                                .border = screen::kSingleFrame,
                                                .title_position = 1,
                                                .title = title});
  if (window) screen.WinSetOpen(window.get(), true);
  return window;
}

// The edit starts from eight spaces, so no earlier entry is offered again.
std::string LogonDialogs::EditAt(screen::Window* window, std::string_view picture) {
  std::string value(8, ' ');
  fields::EditField(env_.context, kFieldColumn, 1, &value, 'C', picture, 0, 0, window);
  return value;
}

std::vector<PasswordRecord> LogonDialogs::ReadPasswordFile(bool* opened) const {
  std::ifstream in(env_.password_file, std::ios::binary);
  *opened = static_cast<bool>(in);
  if (!in) return {};
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  return DecodePasswordFile(bytes);
}

// The level drops to 0 before anything can fail, so a window that cannot be made or Esc at the
// name leaves nobody logged on.
bool LogonDialogs::Logon() {
  screen::Screen& screen = env_.context.screen;
  screen::Keyboard& keyboard = env_.context.keyboard;
  env_.block.set_security_level(0);
  screen::WindowHandle held = OpenWindow(kLogonTitle);
  screen::Window* window = held.get();
  if (window == nullptr) return false;
  bool opened = false;
  const std::vector<PasswordRecord> records = ReadPasswordFile(&opened);

  screen.WinWrite(kOperatorPrompt, 0, 1, 1, window);
  const std::string name = EditAt(window, "8U");
  bool logged_on = false;
  if (env_.context.editor().last_key != key::kEsc) {
    screen.WinWrite(kPasswordPrompt, 0, 1, 1, window);
    // There is no limit on attempts. Esc leaves after its entry was checked too, and that last
    // result stands. A right password ended by a key other than Esc, Enter or F10 sets the level
    // but is asked for again, and a wrong one after it puts the level back to 0.
    while (true) {
      screen.WinWrite(std::string(8, ' '), 0, kFieldColumn, 1, window);
      const std::string typed = EditAt(window, "8B");
      const uint8_t last = env_.context.editor().last_key;
      const LogonResult result =
          CheckLogon(name, typed, env_.master(), records, EscTypedCheck(keyboard));
      if (result.ok) {
        env_.block.SetText(foundation::kOperatorName, result.name);
        env_.block.set_security_level(result.level);
        logged_on = true;
      } else {
        env_.block.set_security_level(0);
        logged_on = false;
        env_.console.Tone(kWrongPasswordHz, kWrongPasswordMs);
      }
      if (last == key::kEsc) break;
      if (result.ok && LeftWithEnterOrF10(last)) break;
    }
  }
  held.reset();
  return logged_on;
}

// An empty result means there is nothing to store: no window, Esc at either prompt, or a password
// that scrambles to the old value. The last test works only if old_scrambled was made with the
// same key_value.
std::string LogonDialogs::ChangePassword(const std::string& old_scrambled, uint8_t key_value) {
  screen::Screen& screen = env_.context.screen;
  screen::WindowHandle held = OpenWindow(kChangeTitle);
  screen::Window* window = held.get();
  if (window == nullptr) return std::string();
  std::string password;
  bool escaped = false;
  while (true) {
    screen.WinWrite(kPasswordPrompt, 0, 1, 1, window);
    screen.WinWrite(std::string(8, ' '), 0, kFieldColumn, 1, window);
    password = NormalPassword(EditAt(window, "8B"));
    if (env_.context.editor().last_key == key::kEsc) {
      escaped = true;
      break;
    }
    screen.WinWrite(kVerifyPrompt, 0, 1, 1, window);
    screen.WinWrite(std::string(8, ' '), 0, kFieldColumn, 1, window);
    const std::string verify = NormalPassword(EditAt(window, "8B"));
    if (env_.context.editor().last_key == key::kEsc) {
      escaped = true;
      break;
    }
    // Two blank entries match each other but are refused; after the tone both entries start over.
    if (password != std::string(8, ' ') && password == verify) break;
    env_.console.Tone(kMismatchHz, kMismatchMs);
  }
  held.reset();
  if (escaped) return std::string();
  const std::string scrambled = Scramble(password, key_value);
  return scrambled != old_scrambled ? scrambled : std::string();
}

void LogonDialogs::UpdateMaster() {
  const std::string changed = ChangePassword(env_.master(), kMasterKey);
  if (changed.empty()) return;
  screen::Screen& screen = env_.context.screen;
  // Unlike the handles from WinMake, this plain pointer is released by hand, so each way out from
  // here must pass WinDispose. Without the line the password is still stored, just with no notice
  // shown.
  screen::Window* line = screen.WinCreate({.column = 1,
                                           .row = screen.rows(),
                                           .width = 80,
                                           .height = 1,
                                           .fill_attribute = 0x0F,
                                           .border_attribute = 0x0F});
  if (line != nullptr) {
    screen.WinWrite(kUpdatingMasterText, 0, 1, 1, line);
    screen.WinSetOpen(line, true);
  }
  if (!env_.store_master(changed)) {
    fields::ErrorMessage(env_.context, "The master password cannot be stored in the settings file");
  }
  if (line != nullptr) screen.WinDispose(line);
}

// Gives 0 for no choice. Levels 1 to 8 get '1' without being asked; from 9 on the question
// appears, and any answer but 1 or 2, such as 3, counts as none.
char LogonDialogs::AskUpdateChoice() {
  const int level = env_.block.security_level();
  if (level == 0) {
    fields::ErrorMessage(env_.context, kMustLogOnText);
    return 0;
  }
  // Drops keys typed ahead, which would otherwise answer the question unseen.
  env_.context.keyboard.KbdFlush();
  if (level < 9) return '1';
  const std::string answer =
      fields::Prompt(env_.context, 'C', kUpdateChoiceQuestion, "", "#", "", nullptr, nullptr);
  if (env_.context.editor().last_key == key::kEsc || answer.empty()) return 0;
  return answer[0] == '1' || answer[0] == '2' ? answer[0] : 0;
}

}  // namespace zr::qx
