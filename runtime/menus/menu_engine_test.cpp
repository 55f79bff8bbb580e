/*
 * Drives the menu engine, and the session layered on it, against a test bed whose console takes
 * queued keys and lets the tests read back characters and attributes. The base fixture builds
 * linked menu records in memory, a test places the current menu and item, and PressKey sets the
 * keyboard layer's mouse flag before a move is asked for. The engine then changes the shared
 * MenuSet and the screen, and both are checked. The session fixture runs the same helpers on the
 * session's own set. A menu must be drawn before its screen cells are looked up, since the lookup
 * goes through its window.
 */
#include "runtime/menus/menu_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/menus/menu_session.h"
#include "runtime/menus/menu_set.h"
#include "runtime/menus/menu_test_bed.h"
#include "runtime/screen/keyboard.h"

namespace zr::menus {
namespace {

namespace key = screen::key;

// The four attributes differ, so one cell's value tells in which state it was drawn. The normal
// ones share background 7 and the highlight has background 1, which makes a hot letter inside a
// highlighted item a fifth value, 0x14.
constexpr uint8_t kAvailable = 0x70;
constexpr uint8_t kUnavailable = 0x78;
constexpr uint8_t kHot = 0x74;
constexpr uint8_t kHighlight = 0x1F;

// The plan of one item for AddMenu. The defaults give an item every operator may choose: level 0,
// ceiling level 0, a kind other than "I", no hot key (three blanks) and the first title character
// as hot letter.
struct ItemPlan {
  ItemPlan(std::string title_, char kind_ = 'P', std::string argument_ = "", int level_ = 0,
           std::string hot_key_ = "   ", int ceiling_ = 0, int hot_position_ = 1)
      : title(std::move(title_)),
        kind(kind_),
        argument(std::move(argument_)),
        level(level_),
        hot_key(std::move(hot_key_)),
        ceiling(ceiling_),
        hot_position(hot_position_) {}
  // Lets a bare literal become an ItemPlan in a single user-defined conversion; going through
  // std::string would take two, which implicit conversion does not allow.
  ItemPlan(const char* title_) : ItemPlan(std::string(title_)) {}

  std::string title;
  char kind;
  std::string argument;
  int level;
  std::string hot_key;
  int ceiling;
  int hot_position;
};

// Menu sets built in memory, as MenuLoad leaves them.
class MenuEngineTest : public ::testing::Test {
 protected:
  // The engine is built from bed_ and must not outlive it, so the declaration order of the members
  // below matters: bed_ is made before engine_ and destroyed after it.
  MenuEngineTest() : engine_(bed_.context(), Environment()) { engine_.MenuInit(); }

  MenuEnvironment Environment() {
    MenuEnvironment environment;
    // The level is read each time the engine asks, not copied here, so a test can change
    // operator_level_ halfway through and see the next draw or move follow it.
    environment.operator_level = [this] { return operator_level_; };
    return environment;
  }

  // A bar on row 1 (items two columns apart) or a pull-down at (column,
  // row) with one item a row, 14 cells wide.
  MenuRecord* AddMenu(int number, bool bar, int column, int row,
                      const std::vector<ItemPlan>& items) {
    // The record is filled before any window exists; MenuDraw makes the window later from these
    // values. The number must fit the one-byte window id.
    auto menu = std::make_unique<MenuRecord>();
    format::MenuRecord& r = menu->record;
    r.window.id = static_cast<uint8_t>(number);
    r.window.column = static_cast<int16_t>(column);
    r.window.row = static_cast<int16_t>(row);
    r.window.width = bar ? 78 : 14;
    r.window.height = bar ? 1 : static_cast<uint8_t>(items.size());
    r.window.fill_attribute = kAvailable;
    r.window.border_attribute = kAvailable;
    r.window.border = bar ? screen::kNoFrame : screen::kSingleFrame;
    r.available_attribute = kAvailable;
    r.unavailable_attribute = kUnavailable;
    r.hot_attribute = kHot;
    r.highlight_attribute = kHighlight;
    r.bar = bar ? 1 : 0;
    // Text is written from one column left of the item's column and ends with a blank, so items
    // must start two columns further apart than their title lengths. "File" at 2 puts "Edit" at 2
    // + 4 + 2 = 8: the texts fill columns 1 to 6 and 7 to 12 without overlapping.
    int bar_column = 2;
    for (size_t i = 0; i < items.size(); ++i) {
      const ItemPlan& plan = items[i];
      auto item = std::make_unique<MenuItem>();
      item->head.column = static_cast<uint8_t>(bar ? bar_column : 2);
      // Item positions count from 1 inside the window, hence i + 1 for the rows of a pull-down.
      item->head.row = static_cast<uint8_t>(bar ? 1 : i + 1);
      item->head.level = static_cast<uint8_t>(plan.level);
      item->head.ceiling = static_cast<uint8_t>(plan.ceiling);
      item->head.hot_position = static_cast<uint8_t>(plan.hot_position);
      item->head.kind = static_cast<uint8_t>(plan.kind);
      item->title = plan.title;
      item->argument = plan.argument;
      item->hot_key = plan.hot_key;
      // The back pointer lets Index find an item's menu from the item alone.
      item->menu = menu.get();
      bar_column += static_cast<int>(plan.title.size()) + 2;
      menu->items.push_back(std::move(item));
    }
    const size_t n = menu->items.size();
    // Closes the items into a ring in both directions. Adding n before subtracting 1 keeps the
    // unsigned index from going below zero: with three items, the one before item 0 is (0 + 3 - 1)
    // % 3 = 2. A single item is its own neighbour.
    for (size_t i = 0; i < n; ++i) {
      menu->items[i]->next = menu->items[(i + 1) % n].get();
      menu->items[i]->previous = menu->items[(i + n - 1) % n].get();
    }
    // With no items the division above is never reached and first and current keep their initial
    // values.
    if (n > 0) menu->first = menu->current = menu->items.front().get();
    MenuRecord* raw = menu.get();
    // Moving the unique_ptr hands over ownership but leaves the record where it is, so raw and the
    // items' menu pointers stay valid. Using a number again destroys the menu that had it, along
    // with pointers to it.
    building_->menus[number] = std::move(menu);
    // Built again after each menu, so the hot-key list and set match what has been added so far,
    // and tests need no closing step.
    MenuBuildHotKeys(*building_);
    return raw;
  }

  // Sets the set's two pointers and the menu's own current item together, because the engine works
  // with both. Nothing is drawn: a highlight already on the screen stays on the old item until the
  // engine moves it.
  void MakeCurrent(MenuRecord* menu, int index) {
    set_.current_menu = menu;
    set_.current_item = menu->items[index].get();
    menu->current = set_.current_item;
  }

  // The screen cell of an item's title character i (from 0).
  int ScreenColumn(const MenuRecord* menu, const MenuItem* item, int i = 0) const {
    // Both the window and the item count from 1, so one is subtracted: a window at column 5 and an
    // item at column 2 give screen column 6 for the first title character. An i of -1 names the
    // blank before the title. The menu must be drawn.
    return menu->window->column + item->head.column - 1 + i;
  }
  int ScreenRow(const MenuRecord* menu, const MenuItem* item) const {
    return menu->window->row + item->head.row - 1;
  }
  // Cell 0 is normally the hot letter of an available item and has its own attribute, so tests
  // that want the plain colour or the highlight look at cell 1 or -1.
  uint8_t AttributeOf(const MenuRecord* menu, const MenuItem* item, int i) {
    return bed_.console().AttributeAt(ScreenColumn(menu, item, i), ScreenRow(menu, item));
  }

  // length screen characters (code page 437 bytes) from (column, row).
  std::string ScreenBytes(int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
      text += static_cast<char>(bed_.console().CharAt(column + i, row));
    }
    return text;
  }

  // Reads one key made by the keyboard or the mouse, so that the keyboard
  // layer's mouse flag is as after that key.
  void PressKey(uint8_t code, bool mouse) {
    // The key is queued and read at once, so none is left over for a later read. The moves read no
    // keys themselves; they only ask whether the last one came from the mouse.
    bed_.console().AddKey(platform::Key{code, true, mouse});
    bed_.keyboard().KbdRead();
  }

  // Searches the item's own menu by address. The item must not be null; -1 means its menu does not
  // hold it.
  int Index(const MenuItem* item) const {
    const MenuRecord* menu = item->menu;
    for (size_t i = 0; i < menu->items.size(); ++i) {
      if (menu->items[i].get() == item) return static_cast<int>(i);
    }
    return -1;
  }

  testing::MenuTestBed bed_;
  int operator_level_ = 0;
  MenuEngine engine_;
  MenuSet set_;
  // A pointer rather than a direct use of set_, so that the session fixture can send AddMenu to
  // another set.
  MenuSet* building_ = &set_;  // the set AddMenu adds to
};

// The session over the same engine, its own set built as above.
class MenuSessionTest : public MenuEngineTest {
 protected:
  // The base part is complete by now, so session_ could be built on engine_; from here AddMenu
  // fills the session's set. MakeCurrent still works on set_, which is why the session tests
  // assign the current menu and item themselves.
  MenuSessionTest() { building_ = &session_.set(); }
  // Frees the session's menus and windows while the screen in bed_ still exists; the base members
  // are destroyed after this.
  ~MenuSessionTest() override { session_.Free(); }

  MenuSession session_{engine_};
};

// The two passes differ only in the argument to Back. The second also shows that a submenu opens
// again normally after it has been left once.
TEST_F(MenuSessionTest, SubmenuAndBackKeepTheParentsItemAndTheReopening) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', " 2"}, {"Edit"}});
  MenuRecord* sub = AddMenu(2, false, 2, 2, {{"Open"}, {"Save"}});
  session_.set().current_menu = bar;
  session_.set().current_item = bar->first;
  session_.Draw();
  for (const bool stop_reopening : {false, true}) {
    session_.OpenSubmenu(*bar->first);
    EXPECT_EQ(session_.menu(), sub);
    EXPECT_EQ(session_.Parent(), bar);
    EXPECT_EQ(session_.item(), sub->first);
    EXPECT_TRUE(sub->drawn());
    EXPECT_EQ(session_.set().reopen_count, 0);
    // Opening set the count to 0, so a value of 2 shows what Back does with it: Back(false) leaves
    // the 2, Back(true) makes it 0.
    session_.set().reopen_count = 2;
    ASSERT_TRUE(session_.Back(stop_reopening));
    EXPECT_EQ(session_.menu(), bar);
    EXPECT_EQ(session_.item(), bar->first);
    EXPECT_FALSE(sub->drawn());
    EXPECT_EQ(session_.set().reopen_count, stop_reopening ? 0 : 2);
  }
  // The bar hangs from nothing: Back changes nothing.
  EXPECT_FALSE(session_.Back(true));
  EXPECT_EQ(session_.menu(), bar);
  // An item naming no menu opens nothing.
  session_.OpenSubmenu(*bar->first->next);
  EXPECT_EQ(session_.menu(), bar);
}

TEST_F(MenuSessionTest, ProtectedItemsAreSkippedAndTitlesAndHotLettersChosen) {
  MenuRecord* menu = AddMenu(2, false, 5, 3, {{"Alpha"}, {"Beta", 'P', "", 5}, {"Gamma"}});
  session_.set().current_menu = menu;
  session_.set().current_item = menu->items[1].get();
  menu->current = session_.item();
  session_.Draw();
  // The level is passed in and does not come from operator_level_, which stays 0 here. Beta needs
  // 5, so level 5 keeps it and level 0 moves on to Gamma.
  session_.SkipProtected(5);  // level 5 may use it: it stays
  EXPECT_EQ(Index(session_.item()), 1);
  session_.SkipProtected(0);
  EXPECT_EQ(Index(session_.item()), 2);

  session_.SelectTitle("Alpha");
  EXPECT_EQ(Index(session_.item()), 0);
  // A title that no item has leaves the current item alone, so the result is still Alpha from the
  // call before.
  session_.SelectTitle("Missing");
  EXPECT_EQ(Index(session_.item()), 0);

  EXPECT_TRUE(session_.HotLetter('G'));
  EXPECT_EQ(Index(session_.item()), 2);
  EXPECT_FALSE(session_.HotLetter('Z'));
  EXPECT_EQ(Index(session_.item()), 2);
}

TEST_F(MenuSessionTest, AProtectedItemRefusesEveryKeyButTheOnesThatLeaveIt) {
  MenuRecord* menu = AddMenu(2, false, 5, 3, {{"Alpha", 'P', "", 5}});
  session_.set().current_menu = menu;
  session_.set().current_item = menu->first;
  struct Case {
    uint8_t key;
    bool extended;
    int level;
    bool refused;
  };
  // The item needs level 5, so level 4 is refused and level 5 is not. Below that level the same
  // code can go either way depending on the extended flag: Esc passes only as a plain key, Alt-X
  // only as an extended one. Alt-A is refused although it is extended, so being extended is not
  // enough.
  const Case cases[] = {
      {key::kEnter, false, 4, true},  {'A', false, 0, true},       {key::kEnter, false, 5, false},
      {key::kEsc, false, 0, false},   {key::kEsc, true, 0, true},  {key::kAltL, true, 0, false},
      {key::kAltX, true, 0, false},   {key::kAltX, false, 0, true}, {key::kAltA, true, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(session_.Refuses(c.key, c.extended, c.level), c.refused)
        << "key " << int{c.key} << (c.extended ? " extended" : "") << " level " << c.level;
  }
  session_.set().current_item = nullptr;
  EXPECT_FALSE(session_.Refuses(key::kEnter, false, 0)) << "no item, nothing to refuse";
}

// A bar numbered above its pull-down, so that drawing in number order alone
// would leave the bar over the current pull-down.
TEST_F(MenuSessionTest, RepaintFollowsTheLevelAndEraseAllKeepsThePlace) {
  MenuRecord* bar = AddMenu(3, true, 1, 1, {{"File", 'M', "2"}, {"Edit"}});
  MenuRecord* sub = AddMenu(2, false, 2, 2, {{"Open"}, {"Secret", 'P', "", 3}});
  session_.set().current_menu = bar;
  session_.set().current_item = bar->first;
  session_.Draw();
  session_.OpenSubmenu(*bar->first);
  session_.Highlight();
  const MenuItem* secret = sub->items[1].get();
  // Secret needs level 3 and the operator has 0, so even its hot-letter cell has the unavailable
  // attribute.
  ASSERT_EQ(AttributeOf(sub, secret, 0), kUnavailable);

  // Changing the level alone alters nothing on the screen; the drawn menus show it after Repaint.
  operator_level_ = 3;
  session_.Repaint();
  EXPECT_TRUE(bar->drawn());
  EXPECT_TRUE(sub->drawn());
  // Cell 1 is read because cell 0 takes the hot-letter attribute once the item is available.
  EXPECT_EQ(AttributeOf(sub, secret, 1), kAvailable) << "the new level shows";
  EXPECT_EQ(bed_.screen().top_window(), sub->window.get()) << "the current menu on top";
  EXPECT_EQ(session_.menu(), sub);
  EXPECT_EQ(session_.item(), sub->first);
  session_.Highlight();
  EXPECT_EQ(AttributeOf(sub, sub->first, 1), kHighlight) << "the highlight is drawn again";

  // Erasing takes away the windows but not the place: the current menu, its item and its parent
  // are kept for a later draw.
  session_.EraseAll();
  EXPECT_FALSE(bar->drawn());
  EXPECT_FALSE(sub->drawn());
  EXPECT_TRUE(bed_.screen().windows().empty());
  EXPECT_EQ(session_.menu(), sub);
  EXPECT_EQ(session_.item(), sub->first);
  EXPECT_EQ(session_.Parent(), bar);
  session_.Repaint();  // nothing drawn: nothing to draw again
  EXPECT_TRUE(bed_.screen().windows().empty());
}

TEST_F(MenuSessionTest, TheRememberedReturnMenuIsShownOnceOrForgotten) {
  // Three levels: bar 1 leads to menu 2, and Deep in menu 2 leads to menu 3. Alt-D therefore has
  // to open the whole chain 1, 2, 3, starting from a bar whose current item is Edit.
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "2"}, {"Edit"}});
  MenuRecord* sub = AddMenu(2, false, 2, 3, {{"Deep", 'M', "3", 0, "D  "}});
  MenuRecord* deep = AddMenu(3, false, 20, 3, {{"Leaf"}});
  EXPECT_TRUE(session_.IsHotKey(key::kAltD));
  EXPECT_FALSE(session_.IsHotKey(key::kAltE)) << "Edit has no hot key";
  EXPECT_FALSE(session_.IsHotKey('D')) << "only the Alt code";
  session_.set().current_menu = bar;
  session_.set().current_item = bar->items[1].get();
  bar->current = session_.item();
  session_.Draw();
  // With no menu remembered, the return reports false and leaves the place unchanged.
  EXPECT_FALSE(session_.remembers_return_menu());
  EXPECT_FALSE(session_.ReturnToRememberedMenu());
  EXPECT_EQ(session_.menu(), bar);

  ASSERT_TRUE(session_.HotKey(key::kAltD, nullptr));
  ASSERT_EQ(session_.menu(), deep);
  EXPECT_TRUE(session_.remembers_return_menu());
  EXPECT_TRUE(session_.ReturnToRememberedMenu());
  EXPECT_EQ(session_.menu(), bar);
  // Opening the chain moves the bar's current item to the one that leads down it, so the return is
  // compared with bar->current and not with Edit.
  EXPECT_EQ(session_.item(), bar->current);
  EXPECT_FALSE(sub->drawn());
  EXPECT_FALSE(deep->drawn());
  // A return uses up the remembered number, so a second one finds nothing to go back to.
  EXPECT_FALSE(session_.remembers_return_menu());
  EXPECT_FALSE(session_.ReturnToRememberedMenu());

  // The hot key remembers a menu only when none is remembered; the return above cleared it, so bar
  // 1 is stored again. Forgetting it then leaves the opened menu in place.
  ASSERT_TRUE(session_.HotKey(key::kAltD, nullptr));
  session_.ForgetReturnMenu();
  EXPECT_FALSE(session_.remembers_return_menu());
  EXPECT_FALSE(session_.ReturnToRememberedMenu());
  EXPECT_EQ(session_.menu(), deep);
}

TEST_F(MenuEngineTest, PullDownWrapsFromTheKeyboardButNotFromTheMouse) {
  MenuRecord* menu = AddMenu(2, false, 5, 3,
                             {{"One"}, {"Two"}, {"Three"}, {"Four"}, {"Five"}});
  engine_.MenuDraw(*menu);
  struct Case {
    int start;
    bool down;
    bool mouse;
    int expected;
  };
  // At the ends the result depends on the source of the key: Down from item 4 gives 0 from the
  // keyboard but stays at 4 from the mouse. From the middle item the mouse moves one step either
  // way like the keyboard.
  const Case cases[] = {
      {4, true, false, 0},  {4, true, true, 4},  {0, false, false, 4},
      {0, false, true, 0},  {2, true, true, 3},  {2, false, true, 1},
  };
  for (const Case& c : cases) {
    MakeCurrent(menu, c.start);
    // Must come before the move, which takes the mouse flag of the last key read; the flag of the
    // previous case would otherwise still hold.
    PressKey(c.down ? key::kDown : key::kUp, c.mouse);
    engine_.MenuVertical(set_, c.down);
    EXPECT_EQ(Index(set_.current_item), c.expected)
        << "start " << c.start << (c.down ? " down" : " up") << (c.mouse ? " mouse" : "");
    EXPECT_EQ(menu->current, set_.current_item);
  }
}

TEST_F(MenuEngineTest, BarDoesNotWrapFromTheMouseAtItsLastChoosableItem) {
  // The last item is of kind "I" and cannot be chosen, so Edit at index 1 is the end of the bar
  // for the mouse although another item follows it in the ring.
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File"}, {"Edit"}, {"Note", 'I'}});
  engine_.MenuDraw(*bar);
  MakeCurrent(bar, 1);
  PressKey(key::kRight, true);
  engine_.MenuHorizontal(set_, true);
  EXPECT_EQ(Index(set_.current_item), 1);
  PressKey(key::kRight, false);
  engine_.MenuHorizontal(set_, true);
  EXPECT_EQ(Index(set_.current_item), 0) << "the information line is skipped";
  // Left from the first item would have to go round past Note to Edit, which counts as wrapping
  // too, so the mouse stays at 0.
  PressKey(key::kLeft, true);
  engine_.MenuHorizontal(set_, false);
  EXPECT_EQ(Index(set_.current_item), 0);
}

// A bar with A, B (pull-down open) and C: Right from inside B's pull-down
// closes it and moves to C; when C is of kind M its pull-down opens at once,
// otherwise the next Right that reaches an M item opens that one.
TEST_F(MenuEngineTest, RightOutOfAPullDownOpensTheNextSubmenuAtOnceOrLater) {
  for (const bool c_is_submenu : {true, false}) {
    SCOPED_TRACE(c_is_submenu ? "C of kind M" : "C of kind P");
    // Each pass starts from an empty set. Without this the second pass would replace menus of the
    // same numbers while the set's current pointers still named the old ones.
    MenuFree(bed_.screen(), set_);
    MenuRecord* bar = AddMenu(1, true, 1, 1,
                              {{"A"},
                               {"B", 'M', "10"},
                               c_is_submenu ? ItemPlan{"C", 'M', "11"} : ItemPlan{"C"},
                               {"D", 'M', " 1 2 "}});
    MenuRecord* b_menu = AddMenu(10, false, 4, 3, {{"B one"}, {"B two"}});
    MenuRecord* c_menu = AddMenu(11, false, 6, 3, {{"C one"}});
    MenuRecord* d_menu = AddMenu(12, false, 8, 3, {{"D one"}, {"D two"}});
    engine_.MenuDraw(*bar);
    MakeCurrent(bar, 1);
    engine_.MenuHighlight(set_);
    // B opened by Enter, as the programs do: parent set, drawn, count 0.
    b_menu->parent = 1;
    engine_.MenuDraw(*b_menu);
    set_.current_menu = b_menu;
    set_.current_item = b_menu->current;
    set_.reopen_count = 0;
    // Any number other than 0 would do; it makes the clearing by the sideways move visible.
    engine_.set_return_menu(7);
    PressKey(key::kRight, false);

    engine_.MenuHorizontal(set_, true);
    EXPECT_FALSE(b_menu->drawn());
    EXPECT_EQ(engine_.return_menu(), 0);
    EXPECT_EQ(bar->current, bar->items[2].get());
    if (c_is_submenu) {
      EXPECT_TRUE(c_menu->drawn());
      EXPECT_EQ(set_.current_menu, c_menu);
      EXPECT_EQ(set_.current_item, c_menu->first);
      EXPECT_EQ(c_menu->parent, 1);
      // Closing B raises the count to 1, that count makes C's pull-down open, and opening it sets
      // the count back to 0.
      EXPECT_EQ(set_.reopen_count, 0);
      EXPECT_EQ(AttributeOf(bar, bar->items[2].get(), -1), kHighlight)
          << "the bar item stays highlighted under its pull-down";
    } else {
      EXPECT_FALSE(c_menu->drawn());
      EXPECT_EQ(set_.current_menu, bar);
      EXPECT_EQ(set_.reopen_count, 1);
      // The count of 1 left by closing B is what makes this move open D's pull-down on arrival. No
      // new key is pressed, so the last one still counts as a keyboard key. The argument " 1 2 "
      // is read as 12.
      engine_.MenuHorizontal(set_, true);
      EXPECT_TRUE(d_menu->drawn()) << "the argument's blanks are ignored";
      EXPECT_EQ(set_.current_menu, d_menu);
      EXPECT_EQ(d_menu->parent, 1);
      EXPECT_EQ(set_.reopen_count, 0);
    }
  }
}

TEST_F(MenuEngineTest, MouseDoesNotLeaveAPullDownPastTheEndsOfItsBar) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"A", 'M', "10"}, {"B"}});
  MenuRecord* pull_down = AddMenu(10, false, 2, 3, {{"One"}});
  engine_.MenuDraw(*bar);
  MakeCurrent(bar, 0);
  // The parent number is how the engine gets from the pull-down back to its bar; the test sets it
  // by hand because it draws the menu directly instead of opening it through the engine.
  pull_down->parent = 1;
  engine_.MenuDraw(*pull_down);
  // The bar keeps A as its own current item, and the sideways move starts from there: A is the
  // first item, so Left has nowhere to go without wrapping.
  MakeCurrent(pull_down, 0);
  PressKey(key::kLeft, true);
  engine_.MenuHorizontal(set_, false);
  EXPECT_TRUE(pull_down->drawn());
  EXPECT_EQ(set_.current_menu, pull_down);
  PressKey(key::kLeft, false);
  engine_.MenuHorizontal(set_, false);
  EXPECT_FALSE(pull_down->drawn());
  EXPECT_EQ(set_.current_item, bar->items[1].get()) << "from the keyboard it wraps";
}

TEST_F(MenuEngineTest, TwoItemsWithOneHotLetter) {
  MenuRecord* menu =
      AddMenu(2, false, 5, 3, {{"Open"}, {"Save"}, {"Print"}, {"sort"}, {"Quit"}});
  engine_.MenuDraw(*menu);
  MakeCurrent(menu, 0);
  // The walk starts after Open and takes Save at index 1, but "sort" matches as well, so the
  // result is false and the caller must not carry the item out.
  EXPECT_FALSE(engine_.MenuHotLetter(set_, 'S'));
  EXPECT_EQ(Index(set_.current_item), 1);
  EXPECT_EQ(AttributeOf(menu, menu->items[1].get(), 1), kHighlight);
  // The walk now starts after index 1, so the first match is "sort" at index 3. Repeating the
  // letter goes through all the items that share it.
  EXPECT_FALSE(engine_.MenuHotLetter(set_, 'S'));
  EXPECT_EQ(Index(set_.current_item), 3) << "lower-case hot letters match too";
  EXPECT_EQ(AttributeOf(menu, menu->items[1].get(), 1), kAvailable) << "unhighlighted";
  EXPECT_TRUE(engine_.MenuHotLetter(set_, 'Q'));
  EXPECT_EQ(Index(set_.current_item), 4);
  // Without a match the result is also false, so false alone does not tell whether the highlight
  // moved.
  EXPECT_FALSE(engine_.MenuHotLetter(set_, 'Z'));
  EXPECT_EQ(Index(set_.current_item), 4);
}

TEST_F(MenuEngineTest, UnavailableItemsAreDrawnInTheirAttributeAndSkipped) {
  // Level 3 and ceiling 5 rule out one item each (level 4 and ceiling level 6), and the kind rules
  // out Info. Allowed has exactly 3 and 5 and stays available, since both comparisons include
  // equality.
  operator_level_ = 3;
  engine_.set_ceiling(5);
  MenuRecord* menu = AddMenu(2, false, 5, 3,
                             {{"Open"},
                              {"Level", 'P', "", 4},
                              {"Ceiling", 'P', "", 0, "   ", 6},
                              {"Info", 'I'},
                              {"Allowed", 'P', "", 3, "   ", 5}});
  engine_.MenuDraw(*menu);
  for (int i : {1, 2, 3}) {
    const MenuItem* item = menu->items[i].get();
    // From -1 to 12 are the 14 cells of the window's width, so the whole row is checked, including
    // the cell where an available item would show its hot letter.
    for (int c = -1; c < 13; ++c) {
      EXPECT_EQ(AttributeOf(menu, item, c), kUnavailable) << item->title << " cell " << c;
    }
  }
  EXPECT_EQ(AttributeOf(menu, menu->items[4].get(), 0), kHot);
  EXPECT_EQ(AttributeOf(menu, menu->items[4].get(), 1), kAvailable);
  MakeCurrent(menu, 0);
  engine_.MenuVertical(set_, true);
  EXPECT_EQ(Index(set_.current_item), 4);
  engine_.MenuVertical(set_, false);
  EXPECT_EQ(Index(set_.current_item), 0);
  // Level begins with L but is unavailable, so the letter finds nothing.
  EXPECT_FALSE(engine_.MenuHotLetter(set_, 'L'));
  EXPECT_EQ(Index(set_.current_item), 0);
}

TEST_F(MenuEngineTest, HighlightRestoresThePreviousItemAndColoursTheHotLetter) {
  // Hot position 3 counts from 1, so the v of "Save" is cell 2 in the zero-based lookups below.
  MenuRecord* menu = AddMenu(2, false, 5, 3, {{"Open"}, {"Save", 'P', "", 0, "   ", 0, 3}});
  engine_.MenuDraw(*menu);
  MakeCurrent(menu, 1);
  engine_.MenuHighlight(set_);
  const MenuItem* save = menu->items[1].get();
  EXPECT_EQ(AttributeOf(menu, save, -1), kHighlight);
  // A highlighted hot letter keeps its own foreground and takes the highlight's background: 0x04
  // from 0x74 and 0x10 from 0x1F give 0x14.
  EXPECT_EQ(AttributeOf(menu, save, 2), (kHot & 0x0F) | (kHighlight & 0xF0)) << "the v";
  // The set now names Open while Save is still highlighted on the screen, so MenuHighlight has to
  // know for itself which item to put back into normal colours.
  MakeCurrent(menu, 0);
  engine_.MenuHighlight(set_);
  EXPECT_EQ(AttributeOf(menu, save, 0), kAvailable);
  EXPECT_EQ(AttributeOf(menu, save, 2), kHot);
  EXPECT_EQ(AttributeOf(menu, menu->items[0].get(), 1), kHighlight);
}

TEST_F(MenuEngineTest, ItemTextsCarryTheArrows) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "2"}, {"Go", 'J', "3"}, {"Quit", 'Q'}});
  MenuRecord* pull_down = AddMenu(2, false, 1, 3, {{"More", 'M', "3"}, {"Save"}});
  // No menu is drawn yet, so the text comes from the records alone. In a bar the arrow replaces
  // the trailing blank, which leaves the text as long as without it.
  EXPECT_EQ(ItemText(*bar, *bar->items[0]), " File\x19");
  EXPECT_EQ(ItemText(*bar, *bar->items[1]), " Go\x19");
  EXPECT_EQ(ItemText(*bar, *bar->items[2]), " Quit ");
  // One blank, four letters, eight blanks and the arrow make 14 characters, the width of the
  // pull-down window.
  const std::string more = " More" + std::string(8, ' ') + "\x10";
  EXPECT_EQ(ItemText(*pull_down, *pull_down->items[0]), more);
  EXPECT_EQ(ItemText(*pull_down, *pull_down->items[1]), " Save" + std::string(9, ' '));
  engine_.MenuDraw(*pull_down);
  EXPECT_EQ(ScreenBytes(pull_down->window->column, pull_down->window->row, 14), more);
  // The arrows point the way the submenus open: up from a bar on the
  // bottom row, left from a column at the right edge.
  MenuRecord* bottom = AddMenu(3, true, 1, 25, {{"File", 'M', "2"}});
  EXPECT_EQ(ItemText(*bottom, *bottom->items[0]), " File\x18");
  // A column at 60 that is 14 wide has its middle right of column 40, so its arrow points left.
  MenuRecord* right = AddMenu(4, false, 60, 2, {{"More", 'M', "3"}});
  EXPECT_EQ(ItemText(*right, *right->items[0]).back(), '\x11');
}

TEST_F(MenuEngineTest, OpenChainFindsTheBarItemThatNamesANeverDrawnSubmenu) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "4"}, {"Edit", 'M', "5"}, {"Quit"}});
  AddMenu(4, false, 2, 3, {{"New"}});
  MenuRecord* edit = AddMenu(5, false, 8, 3, {{"Cut"}, {"Paste"}});
  // Quit is current although it does not lead to menu 5, so the change to Edit below must come
  // from opening the chain.
  MakeCurrent(bar, 2);
  engine_.MenuOpenChain(set_, 5);
  ASSERT_TRUE(bar->drawn());
  ASSERT_TRUE(edit->drawn());
  // The menu had no parent; it was found through the bar item whose argument is 5, and opening the
  // chain records that bar as its parent.
  EXPECT_EQ(edit->parent, 1);
  EXPECT_EQ(bar->current, bar->items[1].get());
  EXPECT_EQ(AttributeOf(bar, bar->items[1].get(), -1), kHighlight);
  EXPECT_EQ(AttributeOf(bar, bar->items[2].get(), 1), kAvailable);
  EXPECT_EQ(set_.current_menu, edit);
  EXPECT_EQ(set_.current_item, edit->first);
  EXPECT_EQ(AttributeOf(edit, edit->first, 1), kHighlight);
  EXPECT_EQ(bed_.screen().top_window(), edit->window.get());
}

TEST_F(MenuEngineTest, OpenChainErasesOtherMenusAndCutsALoopOfParents) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "2"}});
  MenuRecord* two = AddMenu(2, false, 2, 3, {{"Three", 'M', "3"}});
  MenuRecord* three = AddMenu(3, false, 20, 3, {{"Two", 'M', "2"}});
  engine_.MenuDraw(*bar);
  // The parents form a loop, 2 to 3 and back to 2. Starting at 2 the chain takes 2 and 3 and stops
  // when 2 comes again. Parents go before items that name a menu, so bar 1 stays out although File
  // names menu 2.
  two->parent = 3;
  three->parent = 2;
  engine_.MenuOpenChain(set_, 2);
  EXPECT_FALSE(bar->drawn()) << "not in the chain";
  EXPECT_TRUE(two->drawn());
  EXPECT_TRUE(three->drawn());
  EXPECT_EQ(set_.current_menu, two);
  EXPECT_EQ(bed_.screen().top_window(), two->window.get());
  engine_.MenuOpenChain(set_, 99);
  EXPECT_EQ(set_.current_menu, two) << "no such menu: nothing happens";
}

TEST_F(MenuEngineTest, HotKeyTypedAsAltAThenB) {
  AddMenu(1, true, 1, 1, {{"File", 'M', "2"}, {"Quit", 'Q', "", 0, "Q  "}});
  MenuRecord* two = AddMenu(2, false, 2, 3,
                            {{"Add", 'P', "7", 0, "AC "}, {"Append", 'P', "8", 0, "AB "}});
  // File has three blanks as hot-key text and is left out, so the list runs Quit, Add, Append:
  // menu 1 before menu 2, and ring order inside menu 2.
  ASSERT_NE(set_.hot_keys, nullptr);
  EXPECT_EQ(set_.hot_keys->title, "Quit") << "menus in number order";
  EXPECT_EQ(set_.hot_keys->next_hot, two->items[0].get());
  EXPECT_TRUE(set_.hot_key_set.test(key::kAltA));
  EXPECT_TRUE(set_.hot_key_set.test(key::kAltQ));
  MenuRecord* bar = set_.menu(1);
  MakeCurrent(bar, 0);
  std::vector<std::string> carried;
  const CarryOut carry_out = [&](MenuItem& item) {
    carried.push_back(item.title);
    // The item is current while it is carried out, so code called from here can look at the set to
    // see what is running.
    EXPECT_EQ(set_.current_item, &item);
  };
  // Alt-A fits both "AC " and "AB ", so a second key is needed and has to be queued before the
  // call. The small b is upper-cased and selects "AB ", which is Append.
  bed_.console().AddKey(platform::Key{'b', false, false});
  EXPECT_TRUE(engine_.MenuHotKey(set_, key::kAltA, carry_out));
  EXPECT_EQ(carried, std::vector<std::string>{"Append"});
  EXPECT_EQ(set_.current_item, bar->items[0].get()) << "the current item is put back";
  // X continues neither text, so the search ends without an item and nothing is carried out.
  bed_.console().AddKey(platform::Key{'X', false, false});
  EXPECT_FALSE(engine_.MenuHotKey(set_, key::kAltA, carry_out));
  EXPECT_EQ(carried.size(), 1u);
}

TEST_F(MenuEngineTest, HotKeyOfASubmenuOpensItsChainAndRemembersTheReturnMenu) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "2"}, {"Edit", 'M', "3"}});
  AddMenu(2, false, 2, 3, {{"New"}});
  MenuRecord* three = AddMenu(3, false, 9, 3, {{"Deep", 'M', "4", 0, "D  "}});
  MenuRecord* four = AddMenu(4, false, 20, 3, {{"Leaf"}});
  MakeCurrent(bar, 0);
  engine_.MenuDraw(*bar);
  bool carried = false;
  // Deep is of kind "M", so its menu is opened and the procedure is not called. Menu 4 is reached
  // through Deep in menu 3, and menu 3 through Edit in the bar.
  EXPECT_TRUE(engine_.MenuHotKey(set_, key::kAltD, [&](MenuItem&) { carried = true; }));
  EXPECT_FALSE(carried);
  // No return menu was remembered, so the one current at the time of the key is stored.
  EXPECT_EQ(engine_.return_menu(), 1);
  EXPECT_EQ(set_.current_menu, four);
  EXPECT_TRUE(three->drawn());
  EXPECT_TRUE(bar->drawn());
  EXPECT_EQ(bar->current, bar->items[1].get());
}

TEST_F(MenuEngineTest, HotKeyAboveTheOperatorsLevelDoesNothing) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"Secret", 'P', "1", 5, "S  "}});
  MakeCurrent(bar, 0);
  bool carried = false;
  // The text "S  " has one character, so the call reads no further key. Level 0 is below the
  // item's 5; the same call succeeds once the level equals it.
  EXPECT_FALSE(engine_.MenuHotKey(set_, 'S', [&](MenuItem&) { carried = true; }));
  operator_level_ = 5;
  EXPECT_TRUE(engine_.MenuHotKey(set_, 'S', [&](MenuItem&) { carried = true; }));
  EXPECT_TRUE(carried);
}

TEST_F(MenuEngineTest, AltTable) {
  struct Case {
    uint8_t c;
    uint8_t code;
  };
  // Digits 1 to 8 follow 247 plus the digit, while 9 and 0 go on at 128 and 129. Only capitals are
  // translated, so the small a comes back unchanged, as do characters without a code.
  const Case cases[] = {{'A', key::kAltA}, {'Z', key::kAltZ}, {'Q', key::kAltQ},
                        {'M', key::kAltM}, {'1', 248},        {'8', 255},
                        {'9', 128},        {'0', 129},        {'-', 130},
                        {'=', 131},        {'.', '.'},        {'@', '@'},
                        {'a', 'a'}};
  for (const Case& c : cases) EXPECT_EQ(AltKeyCode(c.c), c.code) << c.c;
}

TEST_F(MenuEngineTest, FirstLastAndEraseKeepTheMenusCurrentItem) {
  MenuRecord* menu = AddMenu(2, false, 5, 3, {{"One"}, {"Two"}, {"Three"}});
  set_.current_menu = menu;
  // Neither a window nor a current item is needed here: the menu is not drawn yet and only
  // current_menu has been set.
  engine_.MenuLast(set_);
  EXPECT_EQ(Index(set_.current_item), 2);
  engine_.MenuFirst(set_);
  EXPECT_EQ(Index(set_.current_item), 0);
  MakeCurrent(menu, 1);
  engine_.MenuDraw(*menu);
  engine_.MenuHighlight(set_);
  engine_.MenuErase(*menu);
  EXPECT_FALSE(menu->drawn());
  EXPECT_EQ(Index(menu->current), 1);
  EXPECT_TRUE(bed_.screen().windows().empty());
}

TEST_F(MenuEngineTest, HelpHeldInMemoryOrTheNoHelpBox) {
  MenuRecord* menu = AddMenu(2, false, 5, 3, {{"One"}, {"Two"}});
  screen::Window* help = bed_.screen().WinCreate({.column = 10,
                                                  .row = 10,
                                                  .width = 20,
                                                  .height = 1,
                                                  .fill_attribute = 0x2F,
                                                  .border_attribute = 0x2E,
                                                  .border = screen::kSingleFrame,
                                                  .title_position = 1,
                                                  .id = 9});
  // The text goes into the window before it is ever shown; MenuHelp later displays it as prepared.
  bed_.screen().WinWrite("Help of one", 0, 1, 1, help);
  menu->items[0]->help_window = screen::WindowRef(bed_.screen(), help);
  MakeCurrent(menu, 0);
  // The keys are queued first because the help box waits for one. The snapshot is taken while the
  // box is up, and Esc then closes it.
  bed_.console().AddKeys("<snapshot one><Esc>");
  engine_.MenuHelp(set_);
  MakeCurrent(menu, 1);
  bed_.console().AddKeys("<snapshot two><Esc>");
  engine_.MenuHelp(set_);
  const auto& shots = bed_.console().Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  // The rows of a snapshot count from 0, so index 9 is screen row 10, where the help window's
  // single row lies.
  EXPECT_NE(shots[0].text[9].find("Help of one"), std::string::npos);
  EXPECT_NE(shots[1].text[11].find("Context Sensitive Help"), std::string::npos);
  EXPECT_FALSE(help->open);
  // The window left is the item's help window, which is closed but kept for the next request. The
  // menu itself was never drawn and has none.
  EXPECT_EQ(bed_.screen().windows().size(), 1u) << "the no-help box is disposed";
}

TEST_F(MenuEngineTest, FreeDisposesEveryWindow) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "2"}});
  MenuRecord* two = AddMenu(2, false, 2, 3, {{"New"}});
  screen::Screen& screen = bed_.screen();
  // Together with the title window and the two menus drawn below, the set holds four windows when
  // it is freed, so each kind it keeps in this test must be disposed for the list to be empty.
  two->items[0]->help_window = screen::WindowRef(
      screen, screen.WinCreate({.column = 1,
                                .row = 1,
                                .width = 5,
                                .height = 1,
                                .fill_attribute = 7,
                                .border_attribute = 7}));
  set_.title_window = screen::WindowRef(screen, screen.WinCreate({.column = 2,
                                                                  .row = 2,
                                                                  .width = 78,
                                                                  .height = 3,
                                                                  .fill_attribute = 7,
                                                                  .border_attribute = 7}));
  engine_.MenuOpenChain(set_, 2);
  EXPECT_TRUE(bar->drawn());
  engine_.MenuFree(set_);
  EXPECT_TRUE(bed_.screen().windows().empty());
  EXPECT_EQ(set_.current_menu, nullptr);
  EXPECT_EQ(set_.current_item, nullptr);
  EXPECT_EQ(set_.hot_keys, nullptr);
  EXPECT_EQ(set_.menu(1), nullptr);
  // Every operation is safe on the emptied set.
  engine_.MenuHighlight(set_);
  engine_.MenuVertical(set_, true);
  engine_.MenuHorizontal(set_, true);
  engine_.MenuFirst(set_);
  engine_.MenuHelp(set_);
  EXPECT_FALSE(engine_.MenuHotLetter(set_, 'F'));
  // An empty procedure does no harm here, because without hot keys the search finds no item to
  // carry out.
  EXPECT_FALSE(engine_.MenuHotKey(set_, 'F', nullptr));
}

TEST_F(MenuEngineTest, WindowsTakenByDisposeAllAreNoLongerTheSets) {
  MenuRecord* bar = AddMenu(1, true, 1, 1, {{"File", 'M', "2"}});
  MenuRecord* two = AddMenu(2, false, 2, 3, {{"New"}});
  screen::Screen& screen = bed_.screen();
  const screen::WindowLayout help{.column = 1, .row = 1, .width = 5, .height = 1};
  two->items[0]->help_window = screen::WindowRef(screen, screen.WinCreate(help));
  set_.status_window = screen::WindowRef(screen, screen.WinCreate(help));
  engine_.MenuOpenChain(set_, 2);
  ASSERT_TRUE(two->drawn());
  // Disposes the windows behind the set's back. Its references must then count as empty, otherwise
  // drawn() would stay true and a later free would dispose windows that no longer exist.
  screen.WinDisposeAll();
  // The program's own window, made after, is left alone by the set.
  screen::WindowHandle own = screen.WinMake(help);
  EXPECT_FALSE(bar->drawn());
  EXPECT_FALSE(two->drawn());
  EXPECT_FALSE(set_.status_window);
  EXPECT_FALSE(two->items[0]->help_window);
  // Because the old reference counts as empty, the menu is treated as undrawn and gets a new
  // window instead of having the vanished one brought to the front.
  engine_.MenuDraw(*two);
  EXPECT_TRUE(two->drawn()) << "drawn again in a window of its own";
  engine_.MenuFree(set_);
  // Freeing the set removes the menu's new window and leaves the one held by own, since none of
  // the set's references names it.
  ASSERT_EQ(screen.windows().size(), 1u);
  EXPECT_EQ(screen.windows()[0].get(), own.get());
}

}  // namespace
}  // namespace zr::menus
