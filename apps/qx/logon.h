// The logon dialog, the change of the master password and the password
// update request of the menu program.
//
// Logon (item kind L, Alt-L): logs the operator off (level 0), then asks in
// a one-line window "Security Logon (Esc-Abort)" for the operator (picture
// 8U) and, repeatedly, the password (picture 8B: typed characters are not
// shown). A wrong pair sounds a 900 Hz tone of 0.1 second and asks again; a
// right one confirmed with Enter or F10 logs on (the block's operator name
// and level); Esc ends the dialog, logged on only when the password last
// checked was right.
//
// Update master values: "Change Password (Esc-Abort)" asks for the new
// password twice; blank or different entries sound an 897 Hz tone of half
// a second and ask again. A new password different from the old one is
// stored scrambled in the settings file (the message line shows "Updating
// Master Values..." meanwhile); re-entering the old one rewrites nothing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "apps/qx/passwords.h"
#include "runtime/fields/editor.h"
#include "runtime/foundation/global_space.h"
#include "runtime/platform/console.h"
#include "runtime/screen/keyboard.h"

namespace zr::qx {

inline constexpr std::string_view kLogonTitle = "Security Logon (Esc-Abort)";
inline constexpr std::string_view kChangeTitle = "Change Password (Esc-Abort)";
inline constexpr std::string_view kOperatorPrompt = "Operator : ";
inline constexpr std::string_view kPasswordPrompt = "Password : ";
inline constexpr std::string_view kVerifyPrompt = "Verify   : ";
inline constexpr std::string_view kUpdatingMasterText = "Updating Master Values...";
inline constexpr std::string_view kMustLogOnText =
    "You must have Logged On before you can update your password.";
inline constexpr std::string_view kUpdateChoiceQuestion =
    "Enter  1-Update Password Database, 2-Update Master, [ESC to Abort]";
inline constexpr uint8_t kLogonAttribute = 78;  // yellow on red
inline constexpr int kWrongPasswordHz = 900;
inline constexpr int kWrongPasswordMs = 100;
inline constexpr int kMismatchHz = 897;
inline constexpr int kMismatchMs = 500;

// The check for Esc during the search of the password file: true when Esc
// was typed (a key typed meanwhile is taken); it only looks and never
// waits, so that a search over many operators takes no time of the
// keyboard's.
std::function<bool()> EscTypedCheck(screen::Keyboard& keyboard);

// What the dialogs work with.
struct LogonEnvironment {
  fields::FieldContext context;
  platform::Console& console;
  foundation::GlobalSpaceView block;
  std::string password_file;  // path of the password file
  // The master password as stored (scrambled; empty: none set).
  std::function<std::string()> master;
  // Stores a new master password (scrambled); false when it cannot.
  std::function<bool(const std::string& scrambled)> store_master;
};

class LogonDialogs {
 public:
  explicit LogonDialogs(LogonEnvironment environment) : env_(std::move(environment)) {}

  // The logon dialog; true when an operator is logged on at the end.
  bool Logon();
  // The new scrambled password, or empty when nothing was changed.
  std::string ChangePassword(const std::string& old_scrambled, uint8_t key);
  // Change of the master password and its storing.
  void UpdateMaster();

  // The answer of the update request's question at level 9 ('1', '2', or 0
  // for Esc and any other answer); level below 9 gives '1' without asking.
  // Logged off: the message and 0.
  char AskUpdateChoice();

 private:
  // The one-line dialog window, open; empty when it cannot be made.
  screen::WindowHandle OpenWindow(std::string_view title);
  // Edits an 8-character field at column 12; gives the value.
  std::string EditAt(screen::Window* window, std::string_view picture);
  std::vector<PasswordRecord> ReadPasswordFile(bool* opened) const;

  LogonEnvironment env_;
};

}  // namespace zr::qx
