/*
 * Builds menu files in memory, encodes them to bytes and checks what MenuLoad makes of them. The
 * small builders fill format structures, a test changes single fields, Encode turns the result
 * into file bytes, and the fixture writes those to a temporary directory and loads them over a
 * headless screen. The checks then look at the menu set, at the screen's list of windows and at
 * its status positions. The set holds windows that belong to the screen, so a test that replaces
 * the test bed must also drop the set's window handles. The last test takes real files from the
 * share directory instead and compares the loader with the separate decoder.
 */
#include "runtime/menus/menu_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/menus/menu_engine.h"
#include "runtime/menus/menu_file_format.h"
#include "runtime/menus/menu_test_bed.h"
#include "runtime/screen/keyboard.h"

namespace zr::menus {
namespace {

namespace sf = screen::format;
using Bytes = std::vector<uint8_t>;

// The fill 0x2F differs from the 0x1F of the loader's default windows, so the two can be told
// apart. A non-empty text goes to column 2, row 1 of the window, which is where the help test
// reads it back; an empty one adds no text entry.
sf::WindowBlock Block(uint8_t id, int column, int row, int width, int height,
                      const std::string& text) {
  sf::WindowBlock block;
  block.record.id = id;
  block.record.column = static_cast<int16_t>(column);
  block.record.row = static_cast<int16_t>(row);
  block.record.width = static_cast<uint8_t>(width);
  block.record.height = static_cast<uint8_t>(height);
  block.record.fill_attribute = 0x2F;
  block.record.border_attribute = 0x2E;
  block.record.border = screen::kSingleFrame;
  if (!text.empty()) block.texts.push_back({0x2F, 2, 1, text});
  return block;
}

// The directory, argument and parameters are derived from the title, so a string that ends up with
// the wrong item shows in a comparison. An empty help leaves the item without a help block.
format::MenuItem Item(const std::string& title, const std::string& help = "",
                      uint8_t ceiling = 0, const std::string& hot_key = "   ") {
  format::MenuItem item;
  item.head.kind = 'P';
  item.head.ceiling = ceiling;
  item.head.row = 1;
  item.working_directory = "/dir/" + title;
  item.argument = "arg " + title;
  item.run_flag = 1;
  item.parameters = "-p " + title;
  item.title = title;
  // Copies exactly three characters, so a hot key must be passed padded with blanks, as in "B  ";
  // a shorter string would be read past its end.
  std::copy(hot_key.begin(), hot_key.begin() + 3, item.hot_key.begin());
  if (!help.empty()) item.help = Block(0, 10, 10, 40, 2, help);
  return item;
}

// The window is as high as the number of items but at least 1, so Menu(7, {}) still describes a
// window of height 1. The title position is 4 even without a title, which lets a test see the
// loader change it to 1.
format::Menu Menu(int number, std::vector<format::MenuItem> items,
                  const std::string& title = "") {
  format::Menu menu;
  menu.record.window.id = static_cast<uint8_t>(number);
  menu.record.window.column = 5;
  menu.record.window.row = 4;
  menu.record.window.width = 20;
  menu.record.window.height = static_cast<uint8_t>(std::max<size_t>(items.size(), 1));
  menu.record.window.border = screen::kSingleFrame;
  menu.record.window.title = title;
  menu.record.window.title_position = 4;
  menu.items = std::move(items);
  return menu;
}

format::MenuFileImage Image(std::vector<format::Menu> menus) {
  format::MenuFileImage image;
  image.menus = std::move(menus);
  return image;
}

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed encoding
// is therefore reported and the test goes on with whatever bytes there are.
Bytes Encode(const format::MenuFileImage& image) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(format::EncodeMenuFile(image, &bytes, &error)) << error;
  return bytes;
}

// Collects the titles by walking the ring of items once, checking the links on the way. A null
// menu or one without items gives an empty list, so callers can compare without testing for null
// first.
std::vector<std::string> Titles(const MenuRecord* menu) {
  std::vector<std::string> titles;
  if (menu == nullptr || menu->first == nullptr) return titles;
  const MenuItem* p = menu->first;
  // The ring ends where it began, so the test for the first item has to come after the step;
  // tested before it, the walk would stop without a single title.
  do {
    titles.push_back(p->title);
    // The last pass covers the closing link too: with items A and B, the second pass checks that
    // A's previous is B.
    EXPECT_EQ(p->next->previous, p);
    EXPECT_EQ(p->menu, menu);
    p = p->next;
  } while (p != menu->first);
  return titles;
}

class MenuSetTest : public ::testing::Test {
 protected:
  // The test's name and a random number go into the directory name, so that tests running side by
  // side do not overwrite each other's TEST.MEN. The directory is there before the bed that
  // searches it for support files.
  MenuSetTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("zr_menu_set_test_" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
              "_" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(dir_);
    bed_ = std::make_unique<testing::MenuTestBed>(dir_.string());
  }
  ~MenuSetTest() override {
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The stream is closed on return, so the bytes are in the file before a loader opens it.
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // Writes the bytes as TEST.MEN and loads them into set_ (freeing an
  // earlier load first).
  void Load(const Bytes& bytes, int lowest = 0, int highest = 0, bool keep_open = false) {
    // An earlier load may have left windows on the screen and the file open, which would upset the
    // window counts and the rewriting of TEST.MEN.
    MenuFree(bed_->screen(), set_);
    Write("TEST.MEN", bytes);
    // Set anew for each load, since a successful load replaces the name with the full path of the
    // file found.
    set_.name = "TEST.MEN";
    MenuLoad(bed_->screen(), set_, lowest, highest, keep_open);
  }

  // Counts the windows the screen knows. After a load that got as far as the title and status
  // windows the base is 2, and each help window held in memory adds one.
  size_t WindowCount() const { return bed_->screen().windows().size(); }

  std::filesystem::path dir_;
  std::unique_ptr<testing::MenuTestBed> bed_;
  // Declared after the bed so that it is destroyed first, while the screen its windows belong to
  // still exists.
  MenuSet set_;
};

TEST_F(MenuSetTest, VersionHeaderDecidesTheItemHeads) {
  struct Case {
    std::optional<std::string> digits;
    int version;
    uint8_t ceiling_read;
  };
  // Only version 1 has item heads without a ceiling, so the 3 given to the items reads back as 0
  // there. Digits that are no number, "1x", give version 0, whose heads are read with the ceiling
  // as for version 2.
  const Case cases[] = {{std::nullopt, 1, 0}, {"02", 2, 3}, {"01", 1, 0}, {"1x", 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits.value_or("no header"));
    format::MenuFileImage image =
        Image({Menu(1, {Item("Alpha", "", 3), Item("Beta", "", 3, "B  ")})});
    image.header.version_digits = c.digits;
    // Without version digits this byte comes first in the file and is what the version is taken
    // from, hence 1. As a line count it is below the minimum, and the set reports 25.
    image.header.lines_needed = 1;
    const Bytes bytes = Encode(image);
    if (!c.digits) {
      ASSERT_EQ(bytes[0], 1) << "read from byte 0: the lines byte";
    }
    Load(bytes);
    EXPECT_EQ(set_.version, c.version);
    EXPECT_EQ(set_.lines_needed, 25);
    const MenuRecord* menu = set_.menu(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Titles(menu), (std::vector<std::string>{"Alpha", "Beta"}));
    // The second item is the telling one: if the first head were read with the wrong size,
    // everything after it would be shifted.
    const MenuItem* beta = menu->first->next;
    EXPECT_EQ(beta->head.ceiling, c.ceiling_read);
    EXPECT_EQ(beta->working_directory, "/dir/Beta");
    EXPECT_EQ(beta->argument, "arg Beta");
    EXPECT_EQ(beta->run_flag, 1);
    EXPECT_EQ(beta->parameters, "-p Beta");
    EXPECT_EQ(beta->hot_key, "B  ");
    // Alpha's hot key is blank, so the list of hot keys starts at Beta.
    EXPECT_EQ(set_.hot_keys, beta);
    EXPECT_TRUE(set_.hot_key_set.test(screen::key::kAltB));
    EXPECT_EQ(set_.name, (dir_ / "TEST.MEN").string());
  }
}

TEST_F(MenuSetTest, MenusThreeAndSevenOnly) {
  format::MenuFileImage image = Image({Menu(7, {}), Menu(3, {Item("One"), Item("Two")})});
  image.header.background_character = 176;
  image.header.background_attribute = 0x17;
  Load(Encode(image));
  for (int number = 1; number <= kMenuSlots; ++number) {
    EXPECT_EQ(set_.menu(number) != nullptr, number == 3 || number == 7) << number;
  }
  // Menu 7 comes first in the file, yet menu 3 becomes current: the lowest number loaded counts,
  // not the file order.
  EXPECT_EQ(set_.current_menu, set_.menu(3));
  EXPECT_EQ(set_.current_item, set_.menu(3)->first);
  EXPECT_EQ(set_.menu(3)->current, set_.menu(3)->first);
  EXPECT_EQ(set_.menu(7)->first, nullptr);
  EXPECT_EQ(set_.menu(7)->current, nullptr);
  EXPECT_EQ(set_.menu(3)->record.window.title_position, 1) << "set for an empty title";
  EXPECT_EQ(set_.menu(3)->parent, 0);
  EXPECT_FALSE(set_.file_open);
  EXPECT_EQ(bed_->screen().state().background_character, 176);
  EXPECT_EQ(bed_->screen().state().background_attribute, 0x17);
}

// The title window stands at column 5, row 2, 20 x 3; the status window is
// the default one (column 2, row 22, 78 x 3).
TEST_F(MenuSetTest, StatusPositionsOutsideTheirWindowsAreSwitchedOff) {
  // The two member pointers pair a field of the file header with the screen's status position it
  // is loaded into, so one loop can serve four different fields.
  struct Case {
    const char* what;
    sf::StatusPosition format::MenuFileHeader::*field;
    sf::StatusPosition sf::StatusPositions::*loaded;
    uint8_t column;
    uint8_t row;
    bool kept;
  };
  using H = format::MenuFileHeader;
  using P = sf::StatusPositions;
  // Date and path count from 1 inside their window, so 20 is the last column of a title window 20
  // wide. Clock and lock keys use screen positions: the title window covers columns 5 to 5 + 20 -
  // 1 = 24 and rows 2 to 4, the status window columns 2 to 79 and rows 22 to 24.
  const Case cases[] = {
      {"date at the width", &H::date, &P::date, 20, 3, true},
      {"date one beyond the width", &H::date, &P::date, 21, 1, false},
      {"date below the height", &H::date, &P::date, 1, 4, false},
      {"clock at the window's first cell", &H::clock, &P::time, 5, 2, true},
      {"clock at its last cell", &H::clock, &P::time, 24, 4, true},
      {"clock left of the window", &H::clock, &P::time, 4, 3, false},
      {"clock right of the window", &H::clock, &P::time, 25, 3, false},
      {"clock above the window", &H::clock, &P::time, 10, 1, false},
      {"clock below the window", &H::clock, &P::time, 10, 5, false},
      {"path at the status width", &H::path, &P::path, 78, 3, true},
      {"path beyond it", &H::path, &P::path, 79, 1, false},
      {"lock keys inside", &H::lock_keys, &P::lock_status, 79, 24, true},
      {"lock keys right of it", &H::lock_keys, &P::lock_status, 80, 22, false},
      {"lock keys below it", &H::lock_keys, &P::lock_status, 2, 25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    format::MenuFileImage image = Image({Menu(1, {Item("One")})});
    image.title_window = Block(0, 5, 2, 20, 3, "Title");
    image.header.*c.field = {c.column, c.row, 9};
    Load(Encode(image));
    const sf::StatusPosition loaded = bed_->screen().status_positions().*c.loaded;
    // Switching off clears the column alone; the row and the third value stay as the file gave
    // them.
    EXPECT_EQ(loaded.column, c.kept ? c.column : 0);
    EXPECT_EQ(loaded.row, c.row);
    EXPECT_EQ(loaded.extra, 9);
  }
  ASSERT_NE(set_.title_window.get(), nullptr);
  EXPECT_TRUE(set_.title_window->open) << "marked open for the next redraw";
  // The cell lies inside columns 5..24 and rows 2..4, so a drawn title window would have given it
  // the fill 0x2F.
  EXPECT_NE(bed_->console().AttributeAt(7, 3), 0x2F) << "but not drawn";
  ASSERT_NE(set_.status_window.get(), nullptr);
  EXPECT_FALSE(set_.status_window->open);
}

// A skipped menu's items and help blocks still have to be consumed, or the reader would take their
// bytes for the next menu. Menu 6 arriving whole, with its own help, shows that the position in
// the file was kept.
TEST_F(MenuSetTest, MenuBelowTheLowestNumberIsReadPastWithItsHelpBlocks) {
  const format::MenuFileImage image =
      Image({Menu(2, {Item("Low one", "help one"), Item("Low two", "help two")}),
             Menu(6, {Item("Kept", "kept help"), Item("Also")})});
  Load(Encode(image), 5, 0);
  EXPECT_EQ(set_.menu(2), nullptr);
  ASSERT_NE(set_.menu(6), nullptr);
  EXPECT_EQ(Titles(set_.menu(6)), (std::vector<std::string>{"Kept", "Also"}));
  EXPECT_EQ(set_.current_menu, set_.menu(6));
  const MenuItem* kept = set_.menu(6)->first;
  ASSERT_NE(kept->help_window.get(), nullptr);
  std::string characters;
  std::string attributes;
  // Nine cells from column 2, row 1, where Block puts the text: the length of "kept help".
  bed_->screen().WinReadCells(2, 1, 9, kept->help_window.get(), &characters, &attributes);
  EXPECT_EQ(characters, "kept help");
  EXPECT_EQ(WindowCount(), 3u) << "title, status and the one help window kept";
}

TEST_F(MenuSetTest, KeepOpenReadsTheHelpFromTheFileAtF1) {
  const format::MenuFileImage image =
      Image({Menu(1, {Item("Alpha", "Help for alpha"), Item("Beta")})});
  Load(Encode(image), 0, 0, true);
  ASSERT_TRUE(set_.file_open);
  const MenuItem* alpha = set_.menu(1)->first;
  EXPECT_EQ(alpha->help_window.get(), nullptr);
  // With the file kept open an item holds the place of its help in the file instead of a window; 0
  // means it has no help.
  EXPECT_GT(alpha->help_position, 0);
  EXPECT_EQ(alpha->next->help_position, 0);
  EXPECT_EQ(WindowCount(), 2u);

  MenuEngine engine(bed_->context(), {});
  engine.MenuInit();
  // Twice: the position stays with the item.
  bed_->console().AddKeys("<snapshot first><Esc><snapshot second><Esc>");
  engine.MenuHelp(set_);
  engine.MenuHelp(set_);
  const auto& shots = bed_->console().Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  for (const auto& shot : shots) {
    // The text stands in row 1 of a window at row 10, hence screen row 10, which is index 9 here.
    EXPECT_NE(shot.text[9].find("Help for alpha"), std::string::npos) << shot.label;
  }
  EXPECT_EQ(WindowCount(), 2u) << "the help window is disposed again";

  Load(Encode(image), 0, 0, false);
  EXPECT_FALSE(set_.file_open);
  ASSERT_NE(set_.menu(1)->first->help_window.get(), nullptr) << "in memory without keep open";
  EXPECT_EQ(set_.menu(1)->first->help_position, 0);
  EXPECT_EQ(WindowCount(), 3u);
}

TEST_F(MenuSetTest, RepeatedNumbersAndTheHighestCount) {
  const format::MenuFileImage image =
      Image({Menu(4, {Item("First", "first help")}), Menu(4, {Item("Second")}),
             Menu(9, {Item("Nine")})});
  Load(Encode(image));
  EXPECT_EQ(Titles(set_.menu(4)), std::vector<std::string>{"Second"});
  EXPECT_NE(set_.menu(9), nullptr);
  EXPECT_EQ(WindowCount(), 2u) << "the replaced menu's help window is given back";

  // The upper limit counts menus read, not menu numbers, and a repeated number counts again: the
  // two menus 4 use up the limit of 2, so menu 9 is not reached.
  Load(Encode(image), 0, 2);
  EXPECT_EQ(Titles(set_.menu(4)), std::vector<std::string>{"Second"});
  EXPECT_EQ(set_.menu(9), nullptr) << "two menus kept";
}

TEST_F(MenuSetTest, TruncatedFileKeepsWhatWasReadCompletely) {
  const format::MenuFileImage image =
      Image({Menu(1, {Item("One"), Item("Two", "help two"), Item("Three")}),
             Menu(2, {Item("Other")})});
  const Bytes bytes = Encode(image);
  // The file up to the end of each item of menu 1.
  const size_t after_one =
      Encode(Image({Menu(1, {Item("One")})})).size();
  const size_t after_two = Encode(Image({Menu(1, {Item("One"), Item("Two", "help two")})})).size();
  const size_t after_menu_one =
      Encode(Image({Menu(1, {Item("One"), Item("Two", "help two"), Item("Three")})})).size();
  struct Case {
    size_t length;
    std::vector<std::string> titles;
    bool second_menu;
  };
  // An item counts only when complete with its help, so a cut two bytes before the end of "Two"
  // drops all of it. The second menu's record takes 67 bytes: one byte less and there is no menu
  // 2, exactly 67 and it exists without items.
  const Case cases[] = {
      {after_one, {"One"}, false},
      {after_one + 3, {"One"}, false},
      {after_two - 2, {"One"}, false},  // inside the help block
      {after_two + 1, {"One", "Two"}, false},
      {after_menu_one + 66, {"One", "Two", "Three"}, false},  // a cut menu record
      {after_menu_one + 67, {"One", "Two", "Three"}, true},   // no items read
      {bytes.size(), {"One", "Two", "Three"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Load(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.length)));
    EXPECT_EQ(Titles(set_.menu(1)), c.titles);
    EXPECT_EQ(set_.menu(2) != nullptr, c.second_menu);
    EXPECT_EQ(set_.current_menu, set_.menu(1));
  }
  EXPECT_EQ(Titles(set_.menu(2)), std::vector<std::string>{"Other"});
}

TEST_F(MenuSetTest, LinesNeededSwitchToTheTallLineCountOrRefuse) {
  struct Case {
    uint8_t lines;
    int terminal_rows;
    int rows_after;
    bool loaded;
  };
  // A need of up to 25 lines leaves the screen at 25. Anything higher switches to the terminal's
  // tall count, so 43 lines on a 50-row terminal give 50 rows, not 43; on a 25-row terminal the
  // load is refused.
  const Case cases[] = {{1, 50, 25, true},  {25, 50, 25, true}, {50, 50, 50, true},
                        {43, 50, 50, true}, {43, 25, 25, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines on " + std::to_string(c.terminal_rows));
    bed_ = std::make_unique<testing::MenuTestBed>(dir_.string(), c.terminal_rows);
    // The windows of the set went with the earlier screen.
    set_.title_window.reset();
    set_.status_window.reset();
    format::MenuFileImage image = Image({Menu(1, {Item("One")})});
    image.header.lines_needed = c.lines;
    Write("TEST.MEN", Encode(image));
    set_.name = "TEST.MEN";
    const int64_t before = bed_->clock().MonotonicMs();
    MenuLoad(bed_->screen(), set_, 0, 0, false);
    EXPECT_EQ(bed_->screen().rows(), c.rows_after);
    // The set is not freed between the cases, so the null in the refused case also shows that
    // MenuLoad drops the menu left by the case before.
    EXPECT_EQ(set_.current_menu != nullptr, c.loaded);
    if (!c.loaded) {
      EXPECT_EQ(WindowCount(), 0u) << "not even the default windows";
      // The message stays up for four seconds of virtual time, so the test itself does not wait.
      EXPECT_EQ(bed_->clock().MonotonicMs() - before, 4000);
      EXPECT_NE(bed_->console().Text().find(std::string(kTooFewLinesText) + "43"),
                std::string::npos);
    }
  }
}

TEST_F(MenuSetTest, MissingShortAndCutHeaderFiles) {
  bed_->screen().status_positions().date = {3, 3, 3};
  set_.name = "NOWHERE.MEN";
  MenuLoad(bed_->screen(), set_, 0, 0, true);
  EXPECT_EQ(set_.current_menu, nullptr);
  EXPECT_EQ(WindowCount(), 0u);
  EXPECT_EQ(set_.name, "NOWHERE.MEN");
  // The positions set above are cleared even though no file was found.
  EXPECT_EQ(bed_->screen().status_positions(), sf::StatusPositions{});

  for (const Bytes& bytes : {Bytes{1, ' ', 7}, Bytes{1, ' ', 7, 0, 0, 0, 0, 0}}) {
    SCOPED_TRACE(bytes.size());
    Load(bytes, 0, 0, true);
    EXPECT_EQ(set_.current_menu, nullptr);
    // Keeping the file open was asked for, but a load that fails in the header does not leave it
    // open.
    EXPECT_FALSE(set_.file_open);
    ASSERT_NE(set_.title_window.get(), nullptr);
    ASSERT_NE(set_.status_window.get(), nullptr);
    for (const screen::Window* window : {set_.title_window.get(), set_.status_window.get()}) {
      EXPECT_EQ(window->id, 0);
      EXPECT_EQ(window->column, 2);
      EXPECT_EQ(window->width, 78);
      EXPECT_EQ(window->height, 3);
      EXPECT_EQ(window->fill_attribute, 0x1F);
      EXPECT_EQ(window->border_attribute, 0x1F);
      EXPECT_EQ(window->shadow_attribute, 0);
      EXPECT_EQ(window->border, screen::kDoubleHorizontalFrame);
      EXPECT_EQ(window->title_position, 1);
      EXPECT_FALSE(window->open);
    }
    EXPECT_EQ(set_.title_window->row, 2);
    EXPECT_EQ(set_.status_window->row, 22);
    EXPECT_EQ(WindowCount(), 2u);
  }
}

TEST_F(MenuSetTest, TitleWindowThatCannotBeMadeGivesTheDefault) {
  format::MenuFileImage image = Image({Menu(1, {Item("One", "too wide help")})});
  image.title_window = Block(0, 5, 2, 0, 3, "");  // width 0 cannot be made
  // A help window that cannot be made costs the item its help only; the item itself stays in the
  // menu.
  image.menus[0].items[0].help->record.width = 0;
  Load(Encode(image));
  ASSERT_NE(set_.title_window.get(), nullptr);
  EXPECT_EQ(set_.title_window->width, 78);
  EXPECT_EQ(set_.menu(1)->first->help_window.get(), nullptr) << "left out";
  EXPECT_EQ(Titles(set_.menu(1)), std::vector<std::string>{"One"});
}

#ifdef ZR_SHARE_DIR
TEST(DeliveredMenuFiles, LoadWithoutError) {
  for (const char* name : {"CUSMENU.DMU", "KEEPSAKE.MEN"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = std::filesystem::path(ZR_SHARE_DIR) / name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    format::MenuFileImage image;
    std::string error;
    ASSERT_TRUE(format::DecodeMenuFile(bytes, &image, &error)) << error;

    testing::MenuTestBed bed(ZR_SHARE_DIR);
    MenuSet set;
    set.name = name;
    MenuLoad(bed.screen(), set, 0, 0, true);
    ASSERT_NE(set.current_menu, nullptr);
    EXPECT_TRUE(set.file_open);
    for (const format::Menu& menu : image.menus) {
      std::vector<std::string> titles;
      for (const format::MenuItem& item : menu.items) titles.push_back(item.title);
      // Relies on the file giving each menu number once, since a later menu of the same number
      // replaces the earlier one in the set.
      EXPECT_EQ(Titles(set.menu(menu.record.window.id)), titles) << int{menu.record.window.id};
    }
    // Every help of the file reads back through the open file.
    MenuEngine engine(bed.context(), {});
    engine.MenuInit();
    for (int number = 1; number <= kMenuSlots; ++number) {
      MenuRecord* menu = set.menu(number);
      if (menu == nullptr) continue;
      for (auto& item : menu->items) {
        set.current_item = item.get();
        // One Esc is queued per item and the script must be used up at the end, so a help that did
        // not wait for a key would leave an Esc over and fail the test.
        bed.console().AddKeys("<Esc>");
        engine.MenuHelp(set);
      }
    }
    EXPECT_TRUE(bed.console().ScriptUsedUp());
    engine.MenuFree(set);
    EXPECT_TRUE(bed.screen().windows().empty());
  }
}
#endif

}  // namespace
}  // namespace zr::menus
