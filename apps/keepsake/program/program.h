// The data-entry program: its start-up over the run-time layers, the
// opening (or creation) of the catalogue's files, the main menu loop over
// CUSMENU.DMU with the procedures it carries out, and the orderly end.
//
// Start-up: the invalid-path box ends the program for a data-path argument
// that cannot be used; otherwise the files are opened under the box
// "*** Initializing, Please Wait ... ***". A missing data file gives a new,
// empty catalogue (all three files created); an existing data file with a
// missing or unreadable index file gives the 5-second "Cannot Open or Create"
// box and the end, with nothing written. Every way out ends with exit code 0.
//
// The menu file is looked for in the current directory, then in its parent
// directory, then along the search path (the delivered support files).
//
// Procedures (the menu file's P items): 1 next, 2 previous, 3 find, 4 first,
// 5 last, 6 edit, 7 add, 8 copy, 9 delete, 10 and 11 next and previous
// linked file (tone 2: there is one file), 12 nothing, 13 the next menu
// placement, 14 the statistics window, 15 the search by any word (also on
// Alt-W, the hot key of its menu item), 16 the photos of the item on the
// form (photo_view.h; Alt-H, the hot key of its menu item). 1 to 6, 8, 9
// and 16 sound tone 2 on an empty data file. An extended key that is the
// hot key of a menu item carries that item out.
//
// The settings (menu placement count, screen-save delay) are written at the
// end only when one of them changed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/notice_box.h"
#include "apps/keepsake/program/catalogue_state.h"
#include "apps/keepsake/program/collection_view.h"
#include "apps/keepsake/program/photo_view.h"
#include "apps/keepsake/program/record_form.h"
#include "apps/keepsake/program/record_operations.h"
#include "apps/keepsake/program/sequences.h"
#include "apps/keepsake/program/word_search_window.h"
#include "runtime/fields/editor.h"
#include "runtime/foundation/runtime.h"
#include "runtime/foundation/settings_record.h"
#include "runtime/manual/manual.h"
#include "runtime/menus/browser.h"
#include "runtime/menus/choose.h"
#include "runtime/menus/menu_engine.h"
#include "runtime/menus/menu_session.h"
#include "runtime/screen/screen_file.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/store/store.h"

namespace zr::keepsake {

inline constexpr std::string_view kProgramName = "KEEPSAKE";
inline constexpr std::string_view kMenuFileName = "CUSMENU.DMU";
// The procedure number of the photo view.
inline constexpr int kPhotosProcedure = 16;
inline constexpr std::string_view kNotClosedQuestion =
    "Warning: the catalogue was not closed properly. Rebuild index (Y/N)?";
inline constexpr std::string_view kMarkedQuestion =
    "The catalogue needs the recovery program. Rebuild index (Y/N)?";
inline constexpr std::string_view kInUseTail = " Nothing is changed.";
inline constexpr std::string_view kStaleChainText =
    "The catalogue needs the recovery program (salvo): its free list is damaged.";

// The layers the program runs on, started in this order by the program
// frame (runtime/program/program_frame.h).
struct ProgramLayers {
  foundation::Runtime& runtime;
  store::Store& store;
  screen::Screen& screen;
  screen::Keyboard& keyboard;
  screen::ScreenSaver& saver;
  fields::FieldContext context;
  menus::MenuEngine& engine;
  menus::ChooseBox& choose;
  menus::RecordBrowser& browser;
  manual::Manual& manual;
};

// One step of the main menu's placement cycle (a bar on the top row, a
// column at the right under it, a bar on the bottom row, a column at the
// left above it): switches the menu between bar and column and moves it.
// The menu must not be drawn.
void StepMenuPlacement(menus::MenuRecord& menu, int columns, int rows);

// Puts each pull-down that an "M" item of the main menu opens next to the
// main menu as it stands: under a bar on the top row, over a bar on the
// bottom row (its shadow on the row between), left of a column at the
// right, right of a column at the left; lined up with its item and kept on
// the screen with its frame and shadow. The pull-downs must not be drawn.
void PlacePullDowns(const menus::MenuSet& set, const menus::MenuRecord& main, int columns,
                    int rows);

class Program {
 public:
  explicit Program(const ProgramLayers& layers);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Start-up, main loop and end; gives the exit code (always 0).
  int Run();

  // Carries out procedure n of the menu file.
  void RunProcedure(int n);

  CatalogueState& state() { return state_; }
  catalogue::CatalogueFiles& files() { return files_; }
  RecordForm& form() { return form_; }
  Sequences& sequences() { return sequences_; }
  RecordOperations& operations() { return operations_; }

 private:
  // Takes the catalogue's lock file; false (after the box saying who holds
  // it, or why it cannot be taken) when this program may not change it.
  // After an end without closing, offers the recovery program's index
  // rebuild.
  bool TakeCatalogue(const std::string& dir);
  // The data path without its surrounding spaces.
  std::string DataDirectory() const;
  void OfferRebuild(const std::string& dir);
  bool OpenFiles();
  // Closes the files; the lock file goes with a clean close.
  void CloseFiles();
  // The one box for a free chain found stale (the catalogue is marked for
  // the recovery program).
  void NoticeStaleChain();
  void MainLoop();
  bool LoadMenu();
  void WriteStatusTexts();
  // The clock and lock status, written when they changed.
  void IdleDisplay();
  uint8_t WaitForKey();
  void HandleKey(uint8_t k, bool extended);
  void CarryOut(menus::MenuItem& item);
  void AskQuit();
  // The current menu when it is drawn and is not the main menu, or null.
  menus::MenuRecord* OpenPullDown() const;
  void PlaceMenu();
  // Brings the drawn main menu and current submenu back to the front.
  void RaiseMenus();
  void SaveSettings();
  int OperatorLevel() const;
  // The main index back on the current record after an add or edit.
  void Reposition();
  // After the statistics or the word search: the chosen item on the form,
  // or the main index back on the current record.
  void ShowChosen(int32_t record);
  // The photo view of the item on the form.
  void ShowPhotos();

  ProgramLayers layers_;
  catalogue::CatalogueLock lock_{"keepsake"};
  // Started with -SHARED or ZRSHARED=1: one of several stations.
  bool shared_ = false;
  bool told_stale_chain_ = false;
  catalogue::CatalogueFiles files_;
  CatalogueState state_;
  RecordForm form_;
  Sequences sequences_;
  RecordOperations operations_;

  foundation::KeepsakeSettings settings_;
  std::string settings_path_;
  int layout_count_ = 0;
  bool quit_ = false;

  menus::MenuSession menu_{layers_.engine};
  menus::MenuRecord* main_menu_ = nullptr;
  screen::ScreenFile screen_file_;
  screen::ScreenFile help_file_;
  CollectionView collection_view_;
  WordSearch word_search_;
  std::string shown_clock_;
  std::string shown_lock_;
};

// The whole program: starts the layers (the program frame with every upper
// layer) over the process's command line and environment, runs the Program
// and ends with its exit code.
int RunKeepsake(int argc, char** argv);

}  // namespace zr::keepsake
