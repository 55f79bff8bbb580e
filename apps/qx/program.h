// The menu program: its start-up over the run-time layers, the main loop
// over a menu file, the items it carries out, and its three ends.
//
// The menu program runs nothing itself. To have a program run it writes a
// launch request into the global variable space (launch_request.h), saves
// its state in the chain file (chain_file.h) and ends with exit code 98 or
// 99; the menu launcher (startqx) runs the request and starts the menu
// program again with the restart arguments, and the chain file brings back
// the data path, the logon and the stack of earlier menu files. A batch
// item writes the loop batch (loop_batch.h) and ends with exit code 0.
//
// Start-up: the settings file's screen-save delay; the work files
// (work_files.h: ESPATH, else the per-user work directory, and the station
// code QXSTN); the command line (start_arguments.h); the chain file, read
// and deleted, honoured only when it is a private file of this user that
// carries the logon the block carries (a chain file of an earlier working
// period can never log anybody on); the menu file, loaded with its help
// kept in the open file; "No Menu Selected" for 2 seconds when nothing
// loads. A menu file named on the command line that is missing there is
// looked for by its name along the search path (the delivered menus), then
// the data path is searched for *.MEN files; a data directory (or none)
// named without a menu file that holds none gets the delivered KEEPSAKE
// menu. A message the launcher left for the
// operator ($QX_LAUNCHER_MESSAGE: a program it could not run) is shown in an
// error box once the menu is drawn.
//
// Kinds carried out: M J (menus), H (help), I (never), Q (quit), R (another
// menu file, returned from when it is quit), W (loop batch), B (a program
// found along the search path and the data path, "NOTFOUND.EXE" when not
// found), C and E (a program with parameters, C asking for them first; a
// mask or no argument opens the file picker), D (a command for the command
// interpreter), O (the command shell), S (the data path, also Alt-S), L
// (logon, also Alt-L), U (password update, also Alt-U), P (nothing).
//
// The command interpreter is $COMSPEC, else /bin/sh, run with "-c" and the
// command as one word. Only the menu file's own command (and, for D, what
// the operator types as the command) reaches it; values of macros are
// quoted for the place they land in (macros.h); a batch file is run by the
// interpreter ("sh FILE ..."), so it need not be executable. The launch
// parameters of other kinds are built as a list of words: the data path
// and picked file names are never put through the macros, and the launcher
// hands the words over without a shell. The program runs in the menu
// program's current directory (an item's working directory). A text that
// does not fit its field of the chain file or the launch request is refused
// with a message and nothing is run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/qx/chain_file.h"
#include "apps/qx/launch_request.h"
#include "apps/qx/logon.h"
#include "apps/qx/start_arguments.h"
#include "apps/qx/work_files.h"
#include "runtime/fields/editor.h"
#include "runtime/foundation/runtime.h"
#include "runtime/foundation/settings_record.h"
#include "runtime/manual/manual.h"
#include "runtime/menus/choose.h"
#include "runtime/menus/menu_engine.h"
#include "runtime/menus/menu_session.h"
#include "runtime/screen/screen_saver.h"

namespace zr::qx {

inline constexpr std::string_view kProgramName = "QX";
inline constexpr std::string_view kStartViaLauncherText = "Please Start The Menu via STARTQX.BAT";
inline constexpr std::string_view kNoMenuText = "No Menu Selected";
inline constexpr std::string_view kQuitQuestion = "Quit Program [Y/N]";
inline constexpr std::string_view kPathNotFoundText = "PATH NOT FOUND";
inline constexpr std::string_view kPathNotFoundError = "DOS Error No. 3 - PATH NOT FOUND";
inline constexpr std::string_view kParametersQuestion = "Enter Command Line Parameters";
inline constexpr std::string_view kCommandQuestion = "Enter DOS Command";
inline constexpr std::string_view kDataPathQuestion = "Path To Data Files";
inline constexpr std::string_view kShellNotice =
    "\nEnter exit to leave this shell and return to the program.\n\n\n";
inline constexpr std::string_view kDefaultShell = "/bin/sh";
// The picker's mask for C and E items without an argument: every file (the
// programs here carry no extension).
inline constexpr std::string_view kProgramMask = "*";
// The password-database program, outside this system: searched for and
// handed to the launcher by the password update request.
inline constexpr std::string_view kPasswordProgram = "ZR_PASW.EXE";
// The environment variable through which the launcher hands the operator a
// message for the next run (a program it could not run).
inline constexpr std::string_view kLauncherMessageVariable = "QX_LAUNCHER_MESSAGE";
// The menu of the delivered files, taken when the data path holds none.
inline constexpr std::string_view kDeliveredMenu = "KEEPSAKE.MEN";

// The layers the program runs on, started in this order by the program
// frame (runtime/program/program_frame.h).
struct QxLayers {
  foundation::Runtime& runtime;
  screen::Screen& screen;
  screen::Keyboard& keyboard;
  screen::ScreenSaver& saver;
  fields::FieldContext context;
  menus::MenuEngine& engine;
  menus::ChooseBox& choose;
  manual::Manual& manual;
};

class QxProgram {
 public:
  explicit QxProgram(const QxLayers& layers);
  QxProgram(const QxProgram&) = delete;
  QxProgram& operator=(const QxProgram&) = delete;

  // Start-up, main loop and one of the ends; gives the exit code (0, 98 or
  // 99).
  int Run();

  const std::string& data_path() const { return data_path_; }
  const std::string& chain_file_path() const { return work_.chain; }
  // Text to be written on the terminal after it is given back (the shell's
  // notice).
  const std::string& farewell() const { return farewell_; }

 private:
  enum class End { kRunning, kQuit, kHandOver, kLoopBatch };

  void ReadChainFile();
  // Writes the chain state of now; false, with a message shown, when a text
  // does not fit or the file cannot be written.
  bool WriteChainFile();
  void ChooseMenuFile(const StartArguments& start);
  bool LoadMenuFile();
  // Why no menu file could be had, for the standard error.
  std::string NoMenuFileText() const;
  void ShowMenuFile(int menu_number, std::string_view title, bool find_title);
  void MainLoop();
  void HandleKey(uint8_t k, bool extended, bool mouse);
  void CarryOut(menus::MenuItem& item);
  void OpenMenuFile(const menus::MenuItem& item);
  void ReturnToEarlierFile();
  void RunProgram(const menus::MenuItem& item);
  void WriteLoopBatch(const menus::MenuItem& item);
  void RunWithParameters(const menus::MenuItem& item);
  void RunShell();
  void AskDataPath();
  // The value of a prompt line of picture width X; nullopt after Esc.
  std::optional<std::string> AskLine(std::string_view question, std::string_view start,
                                     int width);
  std::string Shell() const;
  // The macros of a program's parameter line, expanded into words; of a
  // shell command line, expanded with their values quoted. nullopt when the
  // operator abandoned one.
  std::optional<std::vector<std::string>> ExpandParameters(std::string_view line);
  std::optional<std::string> ExpandCommand(std::string_view line);
  // Hands the words over as the program's parameters; a word that cannot
  // travel (a line end) is refused with a message.
  void HandOverWords(std::string program, const std::vector<std::string>& words);
  // Hands a shell command line over to the command interpreter.
  void HandOverCommand(const std::string& command);
  // Writes the launch request's directory (the current directory).
  bool WriteLaunchDirectory();
  // Writes the request and the chain file and ends the loop with the exit
  // code for the item's run flag; stays (message shown) when either does
  // not fit or cannot be written.
  void HandOver(std::string program, std::string parameters);
  // Puts request into the launch block and writes the chain file and the
  // launch directory, all or nothing: on a failure the block's earlier
  // request is put back and the chain file removed. *before receives that
  // earlier request, for a caller that writes more and may have to undo.
  bool WriteLaunch(const LaunchRequest& request, LaunchRequest* before);
  void ReleaseScreen();
  void AskQuit();
  void Redisplay();
  void IdleDisplay();
  uint8_t WaitForKey();
  void ShowError(std::string_view text);
  void RunLogon();
  void UpdatePasswordRequest();
  LogonDialogs Dialogs();
  std::string MasterPassword() const;
  bool StoreMasterPassword(const std::string& scrambled);
  // Makes dir current (it becomes the data path); false when it cannot be.
  bool ChangeDirectory(const std::string& dir);
  std::string CurrentTitle() const;
  int CurrentMenuNumber() const;
  int OperatorLevel() const;
  std::optional<std::string> FindProgram(const std::string& name) const;
  void ExitSteps();

  QxLayers layers_;
  foundation::MenuSettings settings_;
  std::string settings_path_;
  std::string password_path_;
  WorkFiles work_;
  std::string data_path_;
  std::string current_directory_;
  std::string return_directory_;
  std::vector<MenuReturn> returns_;
  menus::MenuSession menu_{layers_.engine};
  bool redisplay_ = true;
  bool quit_ = false;
  End end_ = End::kRunning;
  int exit_code_ = 0;
  std::string shown_clock_;
  std::string shown_lock_;
  std::string farewell_;
  // The operator left the choice among several menu files.
  bool menu_choice_left_ = false;
};

// The whole program: starts the layers (the program frame without the
// record store, with the menu engine, the Choose box and the manual) over
// the process's command line and environment, runs the QxProgram and ends
// with its exit code; the farewell text is written after the terminal is
// given back. Started without the launcher's block it writes the
// start-via-launcher line and ends with exit code 0.
int RunQx(int argc, char** argv);

}  // namespace zr::qx
