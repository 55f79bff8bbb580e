/*
 * Moves an operator through linked bar and pull-down menus, draws them, finds their hot keys and
 * shows their help. The MenuSet passed to each step holds the position as a current menu and a
 * current item, while a menu also keeps its own current item for the next time it opens. Plain
 * moves change only these pointers, and MenuHighlight then brings the window into line with them.
 * MenuBuildHotKeys has to run before MenuHotKey can find an item, because it links the list that
 * is searched. Items hang in rings, so the walks end on coming back to their starting item.
 */
#include "runtime/menus/menu_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "runtime/fields/dialogs.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::menus {
namespace {

bool HasArrow(const MenuItem& item) {
  return item.kind() == kKindSubmenu || item.kind() == kKindJump;
}

// Character i (from 0) of an item's hot-key text; a blank past its end.
uint8_t HotChar(const MenuItem& item, size_t i) {
  return i < item.hot_key.size() ? static_cast<uint8_t>(item.hot_key[i]) : ' ';
}

// A hot key made up wholly of blanks counts as none.
bool HasHotKey(const MenuItem& item) {
  for (size_t i = 0; i < format::kHotKeySize; ++i) {
    if (HotChar(item, i) != ' ') return true;
  }
  return false;
}

// The hot letter of an item, or 0 when its hot position lies outside the
// title.
uint8_t HotLetter(const MenuItem& item) {
  // Positions count from 1: in the title "File" position 1 gives "F", while 0 and 5 give no
  // letter.
  const int hot = item.head.hot_position;
  if (hot < 1 || hot > static_cast<int>(item.title.size())) return 0;
  return static_cast<uint8_t>(item.title[hot - 1]);
}

// The last item of a bar that is not an information line, or null.
MenuItem* LastChoosable(const MenuRecord& menu) {
  MenuItem* last = menu.last();
  if (last == nullptr) return nullptr;
  MenuItem* p = last;
  do {
    if (p->kind() != kKindInformation) return p;
    p = p->previous;
  } while (p != last);
  return nullptr;
}

// The first "M" item of a menu's ring, walked from its current item, that
// names the menu number target; null when there is none.
MenuItem* ItemLeadingTo(const MenuRecord& menu, int target) {
  // Starting at the current item decides between several items that name the same menu: the one
  // last stood on wins.
  MenuItem* start = menu.current != nullptr ? menu.current : menu.first;
  if (start == nullptr) return nullptr;
  MenuItem* p = start;
  do {
    if (p->kind() == kKindSubmenu && SubmenuNumber(*p) == target) return p;
    p = p->next;
  } while (p != start);
  return nullptr;
}

bool InChain(const std::vector<int>& chain, int number) {
  return std::find(chain.begin(), chain.end(), number) != chain.end();
}

// Keeps the set's current item and the owning menu's own one in step, so a menu that is closed and
// opened again comes up on the same item.
void MakeCurrent(MenuSet& set, MenuItem* item) {
  set.current_item = item;
  if (item != nullptr && item->menu != nullptr) item->menu->current = item;
}

}  // namespace

// Characters outside the table and the switch, lower-case letters and blanks among them, come back
// unchanged. The digits 1 to 8 rely on consecutive codes, so "3" gives kAlt1 + 2.
uint8_t AltKeyCode(uint8_t c) {
  namespace key = screen::key;
  // The Alt-letter codes of A to Z, by scan code.
  static constexpr uint8_t kAltLetters[26] = {
      key::kAltA, key::kAltB, key::kAltC, key::kAltD, key::kAltE, key::kAltF, key::kAltG,
      key::kAltH, key::kAltI, key::kAltJ, key::kAltK, key::kAltL, key::kAltM, key::kAltN,
      key::kAltO, key::kAltP, key::kAltQ, key::kAltR, key::kAltS, key::kAltT, key::kAltU,
      key::kAltV, key::kAltW, key::kAltX, key::kAltY, key::kAltZ};
  if (c >= 'A' && c <= 'Z') return kAltLetters[c - 'A'];
  if (c >= '1' && c <= '8') return static_cast<uint8_t>(key::kAlt1 + (c - '1'));
  switch (c) {
    case '9':
      return key::kAlt9;
    case '0':
      return key::kAlt0;
    case '-':
      return key::kAltMinus;
    case '=':
      return key::kAltEquals;
    default:
      return c;
  }
}

uint8_t MenuArrow(const MenuRecord& menu) {
  const format::WindowRecord& w = menu.record.window;
  if (menu.bar()) return w.row > 12 ? kBarArrowUp : kBarArrow;
  // The middle of the window decides: column 30 with width 20 gives 40 and keeps the plain arrow,
  // width 22 gives 41 and takes the left one.
  return w.column + w.width / 2 > 40 ? kPullDownArrowLeft : kPullDownArrow;
}

// A bar item gets one blank on each side, so "File" takes six characters. A pull-down item is
// padded to the window's width, which lets its highlight run across the whole row. The arrow
// replaces the last character and adds none.
std::string ItemText(const MenuRecord& menu, const MenuItem& item) {
  std::string text = " " + item.title;
  if (menu.bar()) {
    text += ' ';
  } else {
    text = screen::StrPad(text, menu.record.window.width, true);
  }
  if (HasArrow(item)) {
    text.back() = static_cast<char>(MenuArrow(menu));
  }
  return text;
}

// The number is not checked here; a caller that opens the menu looks it up in the set and gives up
// when the slot is empty.
int SubmenuNumber(const MenuItem& item) { return screen::StrToInt(item.argument); }

// Links the items with a hot key into one list, by menu number and then by ring order. Where two
// items share a hot key, MenuHotKey therefore meets the one in the lower-numbered menu first.
void MenuBuildHotKeys(MenuSet& set) {
  set.hot_key_set.reset();
  set.hot_keys = nullptr;
  MenuItem* tail = nullptr;
  for (int number = 1; number <= kMenuSlots; ++number) {
    MenuRecord* menu = set.menu(number);
    if (menu == nullptr || menu->first == nullptr) continue;
    MenuItem* p = menu->first;
    do {
      // Cleared for items that do not join the list as well, so that no link from an earlier build
      // survives.
      p->next_hot = nullptr;
      if (HasHotKey(*p) && p->kind() != kKindInformation) {
        p->menu = menu;
        if (tail == nullptr) {
          set.hot_keys = p;
        } else {
          tail->next_hot = p;
        }
        tail = p;
        // Only the first character goes into the set, as MenuHotKey reads the later ones itself.
        set.hot_key_set.set(AltKeyCode(HotChar(*p, 0)));
      }
      p = p->next;
    } while (p != menu->first);
  }
}

// Empties the set but leaves the MenuSet itself usable for another load. Windows are disposed of
// through the screen before their menu goes, and the pointers into the menus are cleared because
// resetting a slot destroys its items.
void MenuFree(screen::Screen& screen, MenuSet& set) {
  screen.WinDispose(set.title_window);
  screen.WinDispose(set.status_window);
  for (auto& slot : set.menus) {
    if (slot == nullptr) continue;
    screen.WinDispose(slot->window);
    for (auto& item : slot->items) screen.WinDispose(item->help_window);
    slot.reset();
  }
  set.current_menu = nullptr;
  set.current_item = nullptr;
  set.hot_keys = nullptr;
  set.hot_key_set.reset();
  set.file.Close();
  set.file_open = false;
  // MenuHotKey compares this count around the carrying out of an item, to learn whether its
  // remembered item still belongs to the set.
  ++set.generation;
}

MenuEngine::MenuEngine(const fields::FieldContext& context, MenuEnvironment environment)
    : context_(context), environment_(std::move(environment)) {}

void MenuEngine::MenuInit() {
  ceiling_ = kTopCeiling;
  return_menu_ = 0;
}

// Without a level hook the operator has level 0, which shuts out items that ask for more.
int MenuEngine::OperatorLevel() const {
  return environment_.operator_level ? environment_.operator_level() : 0;
}

// Both limits include the equal case: an item of level 3 and ceiling 5 is open to an operator of
// level 3 while ceiling_ is 5, and shut once ceiling_ is 4.
bool MenuEngine::AllowedByLevel(const MenuItem& item) const {
  return OperatorLevel() >= item.head.level && ceiling_ >= item.head.ceiling;
}

bool MenuEngine::Available(const MenuItem& item) const {
  return AllowedByLevel(item) && item.kind() != kKindInformation;
}

void MenuEngine::WriteText(const MenuRecord& menu, const MenuItem& item, uint8_t attribute) {
  screen::Window* window = menu.window.get();
  if (window == nullptr) return;
  std::string text = ItemText(menu, item);
  // The text opens with a blank, so it starts one column early to put the title itself on the
  // item's column.
  int start = item.head.column - 1;
  if (start < 1) {
    // An item in column 1 starts at 0 and loses just its leading blank, so the title begins at the
    // window's edge.
    text.erase(0, std::min<size_t>(text.size(), static_cast<size_t>(1 - start)));
    start = 1;
  }
  // Counts the start column too: width 10 and start 8 leave room for 3 characters.
  const int room = window->width - start + 1;
  if (room <= 0 || text.empty()) return;
  if (static_cast<int>(text.size()) > room) {
    // Kept within the row; the arrow stays the last character shown.
    text.resize(static_cast<size_t>(room));
    if (HasArrow(item)) {
      text.back() = static_cast<char>(MenuArrow(menu));
    }
  }
  context_.screen.WinWrite(text, attribute, start, item.head.row, window);
}

// Overwrites a single cell of the title, so it has to come after WriteText. For an item in column
// 5, hot position 2 falls on column 6.
void MenuEngine::WriteHotLetter(const MenuRecord& menu, const MenuItem& item,
                                uint8_t attribute) {
  const uint8_t letter = HotLetter(item);
  screen::Window* window = menu.window.get();
  if (letter == 0 || window == nullptr) return;
  const int column = item.head.column + item.head.hot_position - 1;
  if (column < 1 || column > window->width) return;
  context_.screen.WinWrite(std::string(1, static_cast<char>(letter)), attribute, column,
                           item.head.row, window);
}

// Unavailable items and information lines show no hot letter, since MenuHotLetter would not accept
// it.
void MenuEngine::WriteNormal(const MenuRecord& menu, const MenuItem& item) {
  if (!Available(item)) {
    WriteText(menu, item, menu.record.unavailable_attribute);
    return;
  }
  WriteText(menu, item, menu.record.available_attribute);
  WriteHotLetter(menu, item, menu.record.hot_attribute);
}

// Does not ask whether the item is available, because Home and End can land on one that is not.
void MenuEngine::WriteHighlighted(const MenuRecord& menu, const MenuItem& item) {
  const uint8_t highlight = menu.record.highlight_attribute;
  WriteText(menu, item, highlight);
  if (item.kind() != kKindInformation) {
    // Joins the foreground of the hot attribute to the background of the highlight: 0x1E and 0x70
    // give 0x7E.
    WriteHotLetter(menu, item,
                   static_cast<uint8_t>((menu.record.hot_attribute & 0x0F) |
                                        (highlight & 0xF0)));
  }
}

// A menu that already has a window is only brought to the front, without rewriting its items. If
// no window can be made, the menu stays undrawn and MenuHighlight passes over it.
void MenuEngine::MenuDraw(MenuRecord& menu) {
  screen::Screen& screen = context_.screen;
  if (screen::Window* drawn = menu.window.get()) {
    screen.WinToFront(drawn);
    return;
  }
  const format::WindowRecord& r = menu.record.window;
  screen::Window* window = screen.WinCreate(screen::LayoutOf(r));
  if (window == nullptr) return;
  // The new window shows no highlight yet; a remembered item would make MenuHighlight skip it as
  // already done.
  menu.last_highlighted = nullptr;
  // Has to be set before the items are written, as WriteText takes the window from the menu.
  menu.window = screen::WindowRef(screen, window);
  screen.WinSetOpen(window, true);
  if (menu.first == nullptr) return;
  const MenuItem* p = menu.first;
  do {
    WriteNormal(menu, *p);
    p = p->next;
  } while (p != menu.first);
}

void MenuEngine::MenuErase(MenuRecord& menu) { context_.screen.WinDispose(menu.window); }

// Restores the item highlighted before, then marks the current one. Calling it again without a
// move does nothing.
void MenuEngine::MenuHighlight(MenuSet& set) {
  MenuRecord* menu = set.current_menu;
  MenuItem* item = set.current_item;
  if (menu == nullptr || item == nullptr || !menu->drawn()) return;
  if (item->menu != menu || item == menu->last_highlighted) return;
  if (menu->last_highlighted != nullptr) WriteNormal(*menu, *menu->last_highlighted);
  WriteHighlighted(*menu, *item);
  menu->last_highlighted = item;
}

// Takes the first item of the ring whether or not it is available, and leaves the screen to
// MenuHighlight.
void MenuEngine::MenuFirst(MenuSet& set) {
  MenuRecord* menu = set.current_menu;
  if (menu == nullptr) return;
  set.current_item = menu->first;
  menu->current = menu->first;
}

void MenuEngine::MenuLast(MenuSet& set) {
  MenuRecord* menu = set.current_menu;
  if (menu == nullptr) return;
  set.current_item = menu->last();
  menu->current = menu->last();
}

// Goes round the ring at most once and tests the starting item last. With three items of which
// only the first is available, a step forward from the second passes the third and wraps to the
// first. If none is available the start comes back.
MenuItem* MenuEngine::StepAvailable(MenuItem& start, bool forward) const {
  MenuItem* p = &start;
  do {
    p = forward ? p->next : p->previous;
    if (Available(*p)) return p;
  } while (p != &start);
  return &start;
}

void MenuEngine::MenuVertical(MenuSet& set, bool down) {
  MenuRecord* menu = set.current_menu;
  MenuItem* item = set.current_item;
  if (menu == nullptr || item == nullptr || menu->bar()) return;
  // With the mouse on, a step past either end is dropped instead of wrapping round.
  if (context_.keyboard.mouse() &&
      ((down && item == menu->last()) || (!down && item == menu->first))) {
    return;
  }
  MakeCurrent(set, StepAvailable(*item, down));
}

// True means that the key is a movement key, even when the position did not change.
bool MenuEngine::MenuMoveKey(MenuSet& set, uint8_t pressed) {
  namespace key = screen::key;
  switch (pressed) {
    case key::kHome:
      MenuFirst(set);
      return true;
    case key::kEnd:
      MenuLast(set);
      return true;
    case key::kUp:
    case key::kDown:
      MenuVertical(set, pressed == key::kDown);
      return true;
    case key::kLeft:
    case key::kRight:
      MenuHorizontal(set, pressed == key::kRight);
      return true;
    default:
      return false;
  }
}

// From a pull-down the move passes to the parent bar: the pull-down closes, and raising
// reopen_count asks HorizontalInBar to open the neighbour's pull-down in its place.
void MenuEngine::MenuHorizontal(MenuSet& set, bool right) {
  MenuRecord* menu = set.current_menu;
  if (menu == nullptr || set.current_item == nullptr) return;
  if (menu->bar()) {
    HorizontalInBar(set, right);
    return;
  }
  MenuRecord* parent = set.menu(menu->parent);
  if (parent == nullptr || !parent->bar()) return;
  return_menu_ = 0;
  // Tested before anything is erased, so a move refused at the end of the bar leaves the pull-down
  // open.
  if (context_.keyboard.mouse() && ((right && parent->current == parent->last()) ||
                                    (!right && parent->current == parent->first))) {
    return;
  }
  MenuErase(*menu);
  set.current_menu = parent;
  set.current_item = parent->current;
  set.reopen_count = static_cast<int16_t>(set.reopen_count + 1);
  HorizontalInBar(set, right);
}

void MenuEngine::HorizontalInBar(MenuSet& set, bool right) {
  MenuRecord* bar = set.current_menu;
  MenuItem* item = set.current_item;
  if (bar == nullptr || item == nullptr) return;
  if (context_.keyboard.mouse() &&
      ((right && item == LastChoosable(*bar)) || (!right && item == bar->first))) {
    return;
  }
  MenuItem* next = StepAvailable(*item, right);
  MakeCurrent(set, next);
  // When the neighbour opens no submenu the count stays up, so a later move along the bar onto an
  // "M" item still opens its pull-down.
  if (set.reopen_count <= 0 || next->kind() != kKindSubmenu) return;
  MenuRecord* submenu = set.menu(SubmenuNumber(*next));
  if (submenu == nullptr || submenu->bar()) return;
  if (submenu->drawn()) {
    MenuOpenChain(set, submenu->number());
    return;
  }
  // Must come before current_menu changes, because MenuHighlight works only on the current menu
  // and the bar would keep its old mark.
  MenuHighlight(set);
  // Lets the next left or right key in the pull-down find its way back to this bar.
  submenu->parent = bar->number();
  set.current_menu = submenu;
  MenuDraw(*submenu);
  set.current_item = submenu->current;
  set.reopen_count = static_cast<int16_t>(set.reopen_count - 1);
}

// Searches from the item after the current one, so pressing a shared letter again moves on to the
// next match. True means exactly one item matched. With hot letters O, O and E, pressing O on the
// first goes to the second and gives false, while E gives true.
bool MenuEngine::MenuHotLetter(MenuSet& set, uint8_t key) {
  MenuRecord* menu = set.current_menu;
  MenuItem* item = set.current_item;
  if (menu == nullptr || item == nullptr) return false;
  int matches = 0;
  MenuItem* first_match = nullptr;
  MenuItem* p = item;
  do {
    p = p->next;
    const uint8_t letter = HotLetter(*p);
    if (letter != 0 && context_.keyboard.KeyUpper(letter) == key && Available(*p)) {
      if (first_match == nullptr) first_match = p;
      ++matches;
    }
  } while (p != item);
  if (first_match == nullptr) return false;
  MakeCurrent(set, first_match);
  MenuHighlight(set);
  return matches == 1;
}

// Collects the menus from the target up to its root, then draws them from the root down. If menu 5
// hangs from 2 and 2 from 1, the chain is 5, 2, 1 and the drawing order 1, 2, 5, which leaves 5 in
// front and current.
void MenuEngine::MenuOpenChain(MenuSet& set, int number) {
  MenuRecord* target = set.menu(number);
  if (target == nullptr) return;
  std::vector<int> chain = {number};
  MenuRecord* m = target;
  for (;;) {
    if (m->drawn() || m->parent != 0) {
      const int p = m->parent;
      MenuRecord* parent = set.menu(p);
      // A parent already in the chain would make this loop endless.
      if (parent == nullptr || InChain(chain, p)) break;
      chain.push_back(p);
      m = parent;
      continue;
    }
    // A menu that is neither drawn nor has a parent: the first menu not yet
    // in the chain with an "M" item naming it becomes its parent (a menu in
    // the chain could only lead to it through a loop).
    MenuRecord* found = nullptr;
    for (int n = 1; n < kMenuSlots && found == nullptr; ++n) {
      MenuRecord* candidate = set.menu(n);
      if (candidate == nullptr || InChain(chain, n)) continue;
      if (MenuItem* item = ItemLeadingTo(*candidate, m->number())) {
        candidate->current = item;
        found = candidate;
      }
    }
    if (found == nullptr) break;
    m->parent = found->number();
    chain.push_back(found->number());
    m = found;
  }

  // Everything drawn is erased first, so that menus outside the chain disappear and the rest stack
  // in chain order.
  for (int n = 1; n <= kMenuSlots; ++n) {
    if (MenuRecord* menu = set.menu(n); menu != nullptr && menu->drawn()) {
      MenuErase(*menu);
    }
  }
  for (size_t i = chain.size(); i-- > 0;) {
    MenuRecord* menu = set.menu(chain[i]);
    MenuDraw(*menu);
    if (i > 0) {
      // Puts each menu on the item that leads to the next one, so the highlights show the path.
      if (MenuItem* item = ItemLeadingTo(*menu, chain[i - 1])) menu->current = item;
    }
    set.current_menu = menu;
    set.current_item = menu->current;
    MenuHighlight(set);
  }
}

// True means that a permitted item was found and opened or carried out. An item barred by level or
// ceiling gives false, just as an unknown key does.
bool MenuEngine::MenuHotKey(MenuSet& set, uint8_t key, const CarryOut& carry_out) {
  screen::Keyboard& keyboard = context_.keyboard;
  MenuItem* found = nullptr;
  size_t p = 0;
  for (MenuItem* item = set.hot_keys; item != nullptr;) {
    const uint8_t c = HotChar(*item, p);
    if (key == c || key == AltKeyCode(c)) {
      if (p + 1 < format::kHotKeySize && HotChar(*item, p + 1) != ' ') {
        // The hot key has a further character, so another key is read and compared with that
        // character of the same item.
        key = keyboard.KeyUpper(keyboard.KbdRead());
        ++p;
        continue;
      }
      found = item;
      break;
    }
    item = item->next_hot;
  }
  if (found == nullptr || !AllowedByLevel(*found)) return false;
  if (HasArrow(*found)) {
    // Only the first menu left is remembered; further hot keys keep it until return_menu_ is
    // cleared.
    if (return_menu_ == 0 && set.current_menu != nullptr) {
      return_menu_ = set.current_menu->number();
    }
    // ItemLeadingTo starts at the current item, so this one is preferred if the chain runs through
    // its menu.
    if (found->menu != nullptr) found->menu->current = found;
    MenuOpenChain(set, SubmenuNumber(*found));
    return true;
  }
  MenuItem* previous = set.current_item;
  const uint64_t generation = set.generation;
  // The item counts as current while it is carried out, though current_menu stays where it was.
  set.current_item = found;
  if (carry_out) carry_out(*found);
  // An "R" item replaces the menu file; a procedure that loaded or freed
  // the set leaves nothing to put back.
  if (found->kind() != kKindReturn && set.generation == generation) {
    set.current_item = previous;
  }
  return true;
}

void MenuEngine::ShowHelp(screen::Window* help) {
  if (environment_.show_help) {
    environment_.show_help(help);
  } else {
    fields::ContextHelp(context_, help);
  }
}

// Help stored in the menu file is loaded for each request and disposed of after showing. If its
// position cannot be reached, ShowHelp receives null. Otherwise the window kept by the item is
// shown and stays with the item.
void MenuEngine::MenuHelp(MenuSet& set) {
  MenuItem* item = set.current_item;
  if (item == nullptr) return;
  if (set.file_open && item->help_position != 0) {
    screen::Window* help = nullptr;
    if (set.file.Seek(item->help_position)) {
      screen::WinLoad(context_.screen, set.file, help);
    }
    ShowHelp(help);
    context_.screen.WinDispose(help);
    return;
  }
  ShowHelp(item->help_window.get());
}

// The namespace has to be named, or the call would find this method instead of the free function.
void MenuEngine::MenuFree(MenuSet& set) { menus::MenuFree(context_.screen, set); }

}  // namespace zr::menus
