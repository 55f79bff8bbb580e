// The menu engine: draws the menus of a loaded MenuSet (menu_set.h) in
// windows of their own, horizontal bars and vertical pull-downs, moves the
// highlight, finds items by hot letter and hot key, opens submenus together
// with the menus that lead to them, and shows an item's context help.
//
// The engine never carries out an item itself (except through the carry-out
// procedure MenuHotKey is given): the program's main loop reads keys, calls
// the engine to move, and carries out the current item.
//
// An item is available when the operator's level is at least the item's
// level, the ceiling is at least the item's ceiling level, and its kind is
// not "I". Kinds "M" (submenu) and "J" (jump) carry an arrow; only "M" links
// a menu to its submenu (its argument is the submenu's number, a decimal
// number in which blanks are ignored).
//
// Item text: a space and the title; in a bar a further space, in a pull-down
// blanks up to the menu window's width; for "M" and "J" the last character
// becomes character 25 (down arrow) in a bar or 16 (right-pointing triangle)
// in a pull-down. It is written from one column left of the item's column
// and never runs past the end of the window's row.
//
// Every operation does nothing when there is no current menu or item where
// it needs one. Only MenuHotKey (for hot-key texts of more than one
// character) and MenuHelp (through the help box) read keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/fields/editor.h"
#include "runtime/menus/menu_set.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::menus {

// The arrow of a submenu item points the way its submenu opens: from a bar
// in the upper half of the screen down (25), from one in the lower half up
// (24); from a column in the left half right (16), from one in the right
// half left (17). See MenuArrow.
inline constexpr uint8_t kBarArrow = 25;          // down arrow
inline constexpr uint8_t kBarArrowUp = 24;        // up arrow
inline constexpr uint8_t kPullDownArrow = 16;     // right-pointing triangle
inline constexpr uint8_t kPullDownArrowLeft = 17;  // left-pointing triangle

// The arrow a menu's submenu items carry, by where the menu stands: a bar
// whose row lies below row 12 points up, a column whose middle lies right
// of column 40 points left.
uint8_t MenuArrow(const MenuRecord& menu);
inline constexpr int kTopCeiling = 9;

// The key code of Alt together with character c: Alt-letter codes for the
// capitals (by scan code: Alt-Q 144 ... Alt-M 178), 248..255 for the digits
// 1 to 8, 128 for "9", 129 for "0", 130 for "-", 131 for "="; every other
// character gives itself.
uint8_t AltKeyCode(uint8_t c);

// The text of an item as it is drawn (see above), before it is fitted to the
// window's row.
std::string ItemText(const MenuRecord& menu, const MenuItem& item);

// The number an "M" item's argument names (0 when it is not a number).
int SubmenuNumber(const MenuItem& item);

// Builds the hot-key list and set: every item whose hot-key text is not
// three blanks and whose kind is not "I", menus 1 to 255 and within each the
// ring from its first item; the set holds AltKeyCode of each first
// character. MenuLoad calls it.
void MenuBuildHotKeys(MenuSet& set);

// Disposes the title and status windows, every menu window and every help
// window held in memory, frees the menus and items, clears the current menu
// and item and the hot-key list, and closes the menu file when it is open.
void MenuFree(screen::Screen& screen, MenuSet& set);

// What the engine needs from the program around it.
struct MenuEnvironment {
  // The operator's security level (the global variable space's); unset
  // gives 0.
  std::function<int()> operator_level;
  // Shows a help window (or, with none, the box saying no help is defined)
  // until a key. Unset: the field layer's ContextHelp.
  std::function<void(screen::Window* help)> show_help;
};

// Called by MenuHotKey to carry out an item of a kind other than "M" and
// "J" (the menu program passes its item dispatcher).
using CarryOut = std::function<void(MenuItem& item)>;

// The engine's program-wide state: the ceiling and the remembered return
// menu, with the layers it draws on. One per program; a test builds a fresh
// one.
class MenuEngine {
 public:
  // context (and the layers it names) must outlive the engine.
  MenuEngine(const fields::FieldContext& context, MenuEnvironment environment);
  MenuEngine(const MenuEngine&) = delete;
  MenuEngine& operator=(const MenuEngine&) = delete;

  // The start-up of the engine: ceiling 9, no remembered return menu.
  void MenuInit();

  int ceiling() const { return ceiling_; }
  void set_ceiling(int ceiling) { ceiling_ = ceiling; }
  // A menu number the program's main loop may remember (0: none); moving
  // sideways out of a pull-down clears it, MenuHotKey sets it.
  int return_menu() const { return return_menu_; }
  void set_return_menu(int number) { return_menu_ = number; }
  int OperatorLevel() const;

  // Level and ceiling allow the item and its kind is not "I".
  bool Available(const MenuItem& item) const;
  // Level and ceiling alone (what MenuHotKey asks).
  bool AllowedByLevel(const MenuItem& item) const;

  // Shows a menu; when it is already drawn only brings its window to the
  // front. A window that cannot be made leaves the menu undrawn.
  void MenuDraw(MenuRecord& menu);
  // Disposes the menu's window; the menu keeps its current item.
  void MenuErase(MenuRecord& menu);
  // Moves the highlight of the current (drawn) menu to the current item.
  void MenuHighlight(MenuSet& set);
  // The current menu's first / last item becomes current (availability is
  // not checked).
  void MenuFirst(MenuSet& set);
  void MenuLast(MenuSet& set);
  // Previous or next available item of a pull-down, around the ring; a key
  // made by the mouse does not wrap around.
  void MenuVertical(MenuSet& set, bool down);
  // Previous or next available item of a bar, also from inside a pull-down
  // hanging from a bar (which is erased). While pull-downs have been closed
  // by moving sideways (the reopen count is above 0), reaching an "M" item
  // of the bar opens its pull-down. A key made by the mouse does not wrap.
  void MenuHorizontal(MenuSet& set, bool right);
  // The moving keys of a menu loop, for an extended key: Home and End give
  // MenuFirst and MenuLast, Up and Down MenuVertical, Left and Right
  // MenuHorizontal. True when the key was one of them.
  bool MenuMoveKey(MenuSet& set, uint8_t pressed);
  // Walks the current menu from the item after the current one round to the
  // current one; the first available item whose hot letter (upper-cased)
  // is key becomes current and is highlighted. True when exactly one item
  // matched (the caller then carries it out).
  bool MenuHotLetter(MenuSet& set, uint8_t key);
  // Shows the menu with that number together with the chain of menus that
  // lead to it (found through parents, or, for a menu without one, through
  // the "M" item that names it), and makes it current. Every other drawn
  // menu is erased. A chain that loops is cut at the first menu that comes
  // twice.
  void MenuOpenChain(MenuSet& set, int number);
  // Finds the item whose hot-key text is being typed, key is its first key
  // (further keys are read as needed, upper-cased), and, when its level and
  // ceiling allow it: for "M" and "J" opens the menu its argument names
  // (remembering the current menu as the return menu when none is); for
  // other kinds makes it current, calls carry_out with it and then puts the
  // previous current item back, unless the kind is "R" or the procedure
  // loaded or freed the set. True when an item was found and allowed.
  bool MenuHotKey(MenuSet& set, uint8_t key, const CarryOut& carry_out);
  // Shows the context help of the current item: read from the open menu
  // file at its position when the file stays open, otherwise the window
  // held in memory (none: the box saying no help is defined).
  void MenuHelp(MenuSet& set);
  // MenuFree over this engine's screen.
  void MenuFree(MenuSet& set);

 private:
  // Writes an item in its normal colours (unavailable attribute, or
  // available attribute with the hot letter in the hot-letter attribute).
  void WriteNormal(const MenuRecord& menu, const MenuItem& item);
  void WriteHighlighted(const MenuRecord& menu, const MenuItem& item);
  // Writes an item's text fitted to the window's row.
  void WriteText(const MenuRecord& menu, const MenuItem& item, uint8_t attribute);
  void WriteHotLetter(const MenuRecord& menu, const MenuItem& item, uint8_t attribute);
  // The next (forward) or previous available item from start, around the
  // ring; start itself when no other one is.
  MenuItem* StepAvailable(MenuItem& start, bool forward) const;
  void HorizontalInBar(MenuSet& set, bool right);
  void ShowHelp(screen::Window* help);

  fields::FieldContext context_;
  MenuEnvironment environment_;
  int ceiling_ = kTopCeiling;
  int return_menu_ = 0;
};

}  // namespace zr::menus
