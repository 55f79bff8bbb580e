// A menu file in memory (MenuSet, MenuRecord, MenuItem) and its loader,
// MenuLoad. The byte layout of the file is in menu_file_format.h; the menu
// engine that draws and moves through a loaded set is menu_engine.h.
//
// A MenuSet holds up to 255 menus by number (1..255). Each menu keeps its
// 67-byte record (the first 60 bytes are the window record its window is made
// from; the menu number is the window id), the window it is drawn in (none
// while it is not drawn), its current, first and last highlighted item, and
// its items. The items of a menu form a ring in file order: the next of the
// last item is the first, the previous of the first is the last.
//
// Ownership: the set owns its menus and items (pointers to them stay valid
// until MenuFree or the next MenuLoad); the windows it refers to (menu
// windows, the title and status windows, help windows held in memory) belong
// to the screen layer and are disposed by MenuFree. The set refers to them
// through WindowRefs, so a window disposed otherwise (WinDisposeAll) reads
// as none, never as a stale window.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/menus/menu_file_format.h"
#include "runtime/screen/screen_file.h"
#include "runtime/screen/window.h"

namespace zr::menus {

struct MenuRecord;

// The kind letters the engine treats itself.
inline constexpr uint8_t kKindInformation = 'I';  // never available
inline constexpr uint8_t kKindSubmenu = 'M';      // argument: a menu number
inline constexpr uint8_t kKindJump = 'J';         // drawn with the arrow of M
inline constexpr uint8_t kKindReturn = 'R';       // the menu program's file item

inline constexpr int kMenuSlots = 255;

struct MenuItem {
  format::ItemHead head;  // column, row, level, hot position, kind, ceiling
  std::string working_directory;
  std::string argument;
  uint8_t run_flag = 0;
  std::string parameters;
  std::string title;
  std::string hot_key = "   ";  // always three characters
  // The help: a window held in memory, or, when the file stays open, the
  // file position of the help window's block (0 when the item has none).
  screen::WindowRef help_window;
  int64_t help_position = 0;
  MenuItem* next_hot = nullptr;  // the next item of the hot-key list
  MenuRecord* menu = nullptr;    // the menu the item belongs to
  MenuItem* next = nullptr;      // the item ring, in file order
  MenuItem* previous = nullptr;

  uint8_t kind() const { return head.kind; }
};

struct MenuRecord {
  // The 67 bytes as read. record.window.id is the menu number.
  format::MenuRecord record;
  // The parent menu's number (0: none); 0 after loading, set by the engine
  // and the programs.
  uint8_t parent = 0;
  screen::WindowRef window;  // none while the menu is not drawn
  MenuItem* current = nullptr;
  MenuItem* first = nullptr;
  MenuItem* last_highlighted = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items;  // file order

  uint8_t number() const { return record.window.id; }
  bool bar() const { return record.bar != 0; }
  bool drawn() const { return static_cast<bool>(window); }
  // The last item of the ring (the first item's previous one), or null.
  MenuItem* last() const { return first != nullptr ? first->previous : nullptr; }
};

struct MenuSet {
  MenuSet() = default;
  MenuSet(const MenuSet&) = delete;
  MenuSet& operator=(const MenuSet&) = delete;

  // The menu file name: set by the caller before loading, replaced by the
  // path found along the search path (never cut).
  std::string name;
  std::array<std::unique_ptr<MenuRecord>, kMenuSlots + 1> menus;  // [0] unused
  MenuRecord* current_menu = nullptr;
  MenuItem* current_item = nullptr;
  screen::WindowRef title_window;
  screen::WindowRef status_window;
  MenuItem* hot_keys = nullptr;  // head of the hot-key list
  std::bitset<256> hot_key_set;  // Alt codes of the hot keys' first characters
  int16_t reopen_count = 0;
  bool keep_open = false;
  bool file_open = false;
  int lines_needed = 25;
  int version = 1;
  // The open menu file while it stays open after loading.
  screen::Reader file;
  // Changes with every load and free, so that a caller can tell whether a
  // procedure it ran replaced the set's contents.
  uint64_t generation = 0;

  // The menu with that number, or null.
  MenuRecord* menu(int number) const {
    return number >= 1 && number <= kMenuSlots ? menus[number].get() : nullptr;
  }
};

// The default title window (row 2) and status window (row 22): id 0, column
// 2, 78 x 3, fill and border attribute 1Fh, no shadow, the
// double-horizontal frame, title position 1, no title; created closed.
inline constexpr uint8_t kDefaultHeaderAttribute = 0x1F;
inline constexpr int kDefaultTitleRow = 2;
inline constexpr int kDefaultStatusRow = 22;

inline constexpr std::string_view kTooFewLinesText =
    "Unsupported Video Mode, Not Enough Lines Available.  Needs :";

// Loads the menu file named set.name, looked up along the search path
// (the screen's find_support_file), into set:
//   - everything of the set is emptied first (call MenuFree first to give
//     back the windows of an earlier load) and the four status positions of
//     the screen are cleared;
//   - not found: nothing is loaded and no window made;
//   - a file that cannot be opened or is shorter than 4 bytes: only the
//     default title and status windows are made;
//   - a file needing more lines than the screen can show (after switching
//     to the tall line count when it needs other than 25 and the screen
//     shows 25): the console message, a 4-second wait on the clock, nothing
//     loaded;
//   - otherwise the header (background into the screen state, the status
//     positions, each switched off when it lies outside its window), the
//     title and status windows (a loaded one is marked open without being
//     drawn; a missing one, or one that cannot be made, is the default),
//     then menus to the end of the file or until `highest` menus are kept.
//     A menu numbered below `lowest` is read past with its items; a later
//     menu of the same number takes the slot; a file that ends inside a menu
//     keeps that menu with the items read completely. With keep_open the
//     help windows stay in the file (their positions are noted) and the
//     file stays open; otherwise they are made now and the file is closed.
//   - the current menu becomes the loaded menu with the lowest number and
//     the current item its first item; the hot-key list is built.
// lowest 0 means 1, highest 0 means 255. The caller sees that nothing was
// loaded by the set having no current menu.
void MenuLoad(screen::Screen& screen, MenuSet& set, int lowest, int highest,
              bool keep_open);

// As MenuLoad, from a file already opened (source, never null) whose name
// found along the search path is found_name.
void MenuLoadFrom(screen::Screen& screen, MenuSet& set,
                  std::unique_ptr<screen::ByteSource> source,
                  const std::string& found_name, int lowest, int highest,
                  bool keep_open);

}  // namespace zr::menus
