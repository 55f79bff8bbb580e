/*
 * Moves a program's main loop through a loaded set of menus. The current menu and item live in the
 * set, and both the session and the engine below it change them, so each call starts from where
 * the last one left off. Drawing, highlighting and key moves are handed to the engine. Going down
 * into a submenu records the current menu's number as its parent, and going back follows that
 * number up again.
 */
#include "runtime/menus/menu_session.h"

#include <vector>

namespace zr::menus {

MenuRecord* MenuSession::Parent() const {
  // A top menu has parent 0, which the set's lookup answers with null.
  return menu() != nullptr ? set_.menu(menu()->parent) : nullptr;
}

void MenuSession::Draw() {
  if (set_.current_menu != nullptr) engine_.MenuDraw(*set_.current_menu);
}

void MenuSession::Draw(MenuRecord& menu) { engine_.MenuDraw(menu); }

void MenuSession::Erase(MenuRecord& menu) { engine_.MenuErase(menu); }

void MenuSession::EraseAll() {
  for (const auto& menu : set_.menus) {
    if (menu != nullptr && menu->drawn()) engine_.MenuErase(*menu);
  }
}

void MenuSession::Repaint() {
  // The list is taken before anything is erased, because a menu counts as drawn only while it has
  // a window.
  std::vector<MenuRecord*> drawn;
  for (const auto& menu : set_.menus) {
    if (menu != nullptr && menu->drawn()) drawn.push_back(menu.get());
  }
  for (MenuRecord* menu : drawn) engine_.MenuErase(*menu);
  for (MenuRecord* menu : drawn) engine_.MenuDraw(*menu);
  if (menu() != nullptr && menu()->drawn()) Draw();
}

void MenuSession::Highlight() { engine_.MenuHighlight(set_); }

void MenuSession::SkipProtected(int operator_level) {
  const MenuItem* current = item();
  if (current == nullptr || menu() == nullptr || operator_level >= current->head.level) return;
  if (menu()->bar()) {
    engine_.MenuHorizontal(set_, true);
  } else {
    engine_.MenuVertical(set_, true);
  }
}

bool MenuSession::Refuses(uint8_t k, bool extended, int operator_level) const {
  namespace key = screen::key;
  const MenuItem* current = item();
  // The byte alone does not identify a key: Esc counts only as a plain key, Alt-L and Alt-X only
  // as extended ones.
  const bool leaving = (k == key::kEsc && !extended) ||
                       (extended && (k == key::kAltL || k == key::kAltX));
  return current != nullptr && operator_level < current->head.level && !leaving;
}

bool MenuSession::MoveKey(uint8_t key) { return engine_.MenuMoveKey(set_, key); }

bool MenuSession::HotLetter(uint8_t key) {
  if (!engine_.MenuHotLetter(set_, key) || item() == nullptr) return false;
  engine_.MenuHighlight(set_);
  return true;
}

bool MenuSession::HotKey(uint8_t key, const CarryOut& carry_out) {
  return engine_.MenuHotKey(set_, key, carry_out);
}

bool MenuSession::ReturnToRememberedMenu() {
  const int number = engine_.return_menu();
  if (number == 0) return false;
  engine_.MenuOpenChain(set_, number);
  engine_.set_return_menu(0);
  return true;
}

void MenuSession::OpenChain(int number) { engine_.MenuOpenChain(set_, number); }

void MenuSession::OpenSubmenu(const MenuItem& item) {
  const int number = SubmenuNumber(item);
  MenuRecord* sub = number > 0 ? set_.menu(number) : nullptr;
  if (sub == nullptr) return;
  // A drawn menu keeps its parent. If menu 2 hangs from 1 and names 1 as its submenu, setting the
  // parent here would make the two point at each other.
  if (sub->drawn()) {
    engine_.MenuOpenChain(set_, number);
    return;
  }
  if (set_.current_menu != nullptr) sub->parent = set_.current_menu->number();
  set_.current_menu = sub;
  engine_.MenuDraw(*sub);
  if (sub->current == nullptr) sub->current = sub->first;
  set_.current_item = sub->current;
  set_.reopen_count = 0;
}

bool MenuSession::Back(bool stop_reopening) {
  MenuRecord* parent = Parent();
  if (parent == nullptr) return false;
  // The parent was looked up first, since that lookup starts from the current menu.
  engine_.MenuErase(*set_.current_menu);
  set_.current_menu = parent;
  set_.current_item = parent->current != nullptr ? parent->current : parent->first;
  if (stop_reopening) set_.reopen_count = 0;
  if (!parent->drawn()) engine_.MenuDraw(*parent);
  return true;
}

void MenuSession::SelectTitle(std::string_view title) {
  MenuRecord* menu = set_.current_menu;
  if (menu == nullptr || menu->first == nullptr) return;
  MenuItem* start = menu->current != nullptr ? menu->current : menu->first;
  MenuItem* found = nullptr;
  MenuItem* item = start->next;
  // The walk ends once the first item has been tested. With items A, B, C, D and B current, it
  // tests C, D, then A.
  for (size_t steps = 0; steps < menu->items.size(); ++steps, item = item->next) {
    if (item->title == title) {
      found = item;
      break;
    }
    if (item == menu->first) break;
  }
  menu->current = found != nullptr ? found : menu->first;
  set_.current_item = menu->current;
}

void MenuSession::Help() { engine_.MenuHelp(set_); }

void MenuSession::Free() { engine_.MenuFree(set_); }

}  // namespace zr::menus
