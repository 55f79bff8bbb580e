// A menu session: the loaded MenuSet of a program and the moves its main
// loop makes in it, over the menu engine. The programs' loops read keys and
// decide what an item does; every change of the current menu and item goes
// through the session (and the engine below it), never by hand.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/menus/menu_engine.h"
#include "runtime/menus/menu_set.h"

namespace zr::menus {

// What a program shows when a key would carry out an item above the
// operator's level.
inline constexpr std::string_view kProtectedText =
    "All Items Are Protected - You MUST Log On, (Alt-L), OR Quit, (Alt-X)";

class MenuSession {
 public:
  // engine must outlive the session.
  explicit MenuSession(MenuEngine& engine) : engine_(engine) {}
  MenuSession(const MenuSession&) = delete;
  MenuSession& operator=(const MenuSession&) = delete;

  // The set, for the loader (its name, the loading itself) and for what the
  // program shows in the set's title and status windows.
  MenuSet& set() { return set_; }
  const MenuSet& set() const { return set_; }

  MenuRecord* menu() const { return set_.current_menu; }
  MenuItem* item() const { return set_.current_item; }
  // The number of the current menu, 0 when there is none.
  int menu_number() const { return menu() != nullptr ? menu()->number() : 0; }
  // The menu the current one hangs from, or null.
  MenuRecord* Parent() const;

  // Draws the current menu (or brings it to the front).
  void Draw();
  // Draws a menu of the set (or brings it to the front) / disposes its
  // window; the current menu and item stay.
  void Draw(MenuRecord& menu);
  void Erase(MenuRecord& menu);
  // Erases every drawn menu; the current menu and item stay.
  void EraseAll();
  // Draws every drawn menu anew, in number order, and brings the current
  // one to the front: their items' availability follows the operator's
  // level and the ceiling as they are now.
  void Repaint();
  void Highlight();
  // When the operator's level is below the current item's, moves on to the
  // next available item of its menu: right in a bar, down in a pull-down.
  void SkipProtected(int operator_level);
  // True when the current item is above operator_level (SkipProtected found
  // no other) and key is not one that leaves it: Esc, Alt-L (log on) or
  // Alt-X (quit). The program then shows kProtectedText before it handles
  // the key.
  bool Refuses(uint8_t key, bool extended, int operator_level) const;
  // Home, End and the arrow keys (MenuEngine::MenuMoveKey).
  bool MoveKey(uint8_t key);
  // The hot letter of the current menu: true when exactly one item has it;
  // it is then current and highlighted.
  bool HotLetter(uint8_t key);
  // True when key (an extended key) is the Alt code of the first character
  // of an item's hot-key text.
  bool IsHotKey(uint8_t key) const { return set_.hot_key_set.test(key); }
  // An Alt hot key (MenuEngine::MenuHotKey).
  bool HotKey(uint8_t key, const CarryOut& carry_out);
  // The menu a hot key left for a submenu, remembered so that the loop can
  // come back to it (MenuEngine::return_menu).
  bool remembers_return_menu() const { return engine_.return_menu() != 0; }
  void ForgetReturnMenu() { engine_.set_return_menu(0); }
  // Shows the remembered menu with the chain that leads to it and forgets
  // it; false, with nothing changed, when none is remembered.
  bool ReturnToRememberedMenu();
  // Shows the menu of that number with the chain that leads to it.
  void OpenChain(int number);
  // Opens the submenu an "M" item names below the current menu, or, when it
  // is drawn already, the chain that leads to it. Nothing for a number that
  // names no menu.
  void OpenSubmenu(const MenuItem& item);
  // Leaves the current menu for the one it hangs from: the current menu is
  // erased, the parent and its current item (or its first) become current
  // and it is drawn when it is not. With stop_reopening, pull-downs closed
  // by moving sideways no longer open again as the bar is walked. False,
  // with nothing changed, when the current menu hangs from none.
  bool Back(bool stop_reopening);
  // The first item of the current menu after the current one (around the
  // ring) whose title is title becomes current; with none, the first item.
  void SelectTitle(std::string_view title);
  void Help();
  // Frees the set (MenuEngine::MenuFree).
  void Free();

 private:
  MenuEngine& engine_;
  MenuSet set_;
};

}  // namespace zr::menus
