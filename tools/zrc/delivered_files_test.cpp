// The support files delivered in resources/: each source compiles, the
// built file in the share directory is what its source gives, decompiling
// and compiling again gives the same bytes, and the files hold what the
// programs rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/fields/printer_def_format.h"
#include "runtime/manual/manual_file_format.h"
#include "runtime/menus/menu_file_format.h"
#include "runtime/screen/screen_file_format.h"
#include "runtime/screen/video.h"
#include "tools/zrc/compiler.h"

namespace zr::zrc {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// The sources' directory: ZR_SOURCE_DIR/resources when the variable is set,
// else the directory the build was configured from.
fs::path ResourcesDir() {
  // The variable is read on each call and wins over the path compiled in as ZR_RESOURCES_DIR, so a
  // built test can be pointed at another source tree.
  const char* source = std::getenv("ZR_SOURCE_DIR");
  if (source != nullptr) return fs::path(source) / "resources";
  return fs::path(ZR_RESOURCES_DIR);
}

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened gives an empty string and no failure of its own.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// Compiles resources/NAME.txt.
Bytes Build(const std::string& name) {
  const fs::path source = ResourcesDir() / (name + ".txt");
  // Expectations are used here, not assertions, because ASSERT_ macros need a function returning
  // void. After a failure the function goes on and returns whatever bytes it has.
  EXPECT_TRUE(fs::exists(source)) << source;
  Bytes bytes;
  ResourceKind kind;
  CompileError error;
  EXPECT_TRUE(Compile(ReadText(source), &bytes, &kind, &error))
      << name << ":" << error.line << ": " << error.message;
  return bytes;
}

// Decodes what the source compiles to, not the file in the share directory, so the tests on
// contents need no earlier build step.
screen::format::ScreenFileImage Screen(const std::string& name) {
  screen::format::ScreenFileImage image;
  std::string error;
  EXPECT_TRUE(screen::format::DecodeScreenFile(Build(name), &image, &error))
      << name << ": " << error;
  return image;
}

menus::format::MenuFileImage Menus(const std::string& name) {
  menus::format::MenuFileImage image;
  std::string error;
  EXPECT_TRUE(menus::format::DecodeMenuFile(Build(name), &image, &error))
      << name << ": " << error;
  return image;
}

// The result points into the given image and is valid only as long as that image lives; it is null
// when no window has the id.
const screen::format::WindowBlock* WindowById(
    const screen::format::ScreenFileImage& image, int id) {
  const screen::format::WindowBlock* found = nullptr;
  for (const auto& block : image.windows) {
    if (block.record.id == id) found = &block;  // the last one wins
  }
  return found;
}

// A window's buffer row as the loader writes it (text items in order).
std::string BufferRow(const screen::format::WindowBlock& block, int row) {
  // The row starts as blanks and later items overwrite earlier ones. Texts are copied byte for
  // byte, so colour and repeat codes are not expanded as they are in CodedCells.
  std::string cells(block.record.width, ' ');
  for (const auto& item : block.texts) {
    if (item.row != row) continue;
    for (size_t i = 0; i < item.text.size(); ++i) {
      // Columns count from 1, so column 1 lands in cell 0. What runs past the window's width is
      // dropped.
      const size_t column = item.column - 1 + i;
      if (column < cells.size()) cells[column] = item.text[i];
    }
  }
  return cells;
}

// These are the names of the built files; Build adds .txt to find the source. The extension also
// has to be one KindFromFileName knows, as the round trip takes the kind from it.
const char* const kDelivered[] = {"KEEPSAKE.ZRW", "KEEPSAKE.ZRH",
                                  "CUSMENU.DMU",  "KEEPSAKE.MEN",
                                  "BASIC.DSW",    "BASIC.DSH",
                                  "KEEPSAKE.MAN", "ZRPRINT.DEF"};

TEST(DeliveredFiles, EveryFileRoundTripsAndMatchesTheBuild) {
  // Without ZR_BUILD_DIR just the round trip is tested, and the comparison with the built files is
  // left out.
  const char* build = std::getenv("ZR_BUILD_DIR");
  for (const char* name : kDelivered) {
    // Names the file in each failure message of this pass. A failing ASSERT_ below ends the whole
    // test, so the files after it are then not looked at.
    SCOPED_TRACE(name);
    const Bytes bytes = Build(name);
    ASSERT_FALSE(bytes.empty());
    const std::optional<ResourceKind> kind = KindFromFileName(name);
    ASSERT_TRUE(kind.has_value());
    std::string source;
    std::string message;
    ASSERT_TRUE(Decompile(bytes, *kind, &source, &message)) << message;
    Bytes again;
    ResourceKind again_kind;
    CompileError error;
    ASSERT_TRUE(Compile(source, &again, &again_kind, &error))
        << error.line << ": " << error.message;
    EXPECT_EQ(again, bytes);
    if (build != nullptr) {
      const fs::path built = fs::path(build) / "share/keepsake" / name;
      // A file not built yet is passed over without a failure; one that exists has to match byte
      // for byte.
      if (fs::exists(built)) {
        const std::string contents = ReadText(built);
        EXPECT_EQ(Bytes(contents.begin(), contents.end()), bytes)
            << built << " is not what its source gives";
      }
    }
  }
}

// The cells a coded text fills when written across (codes expanded).
int CodedCells(const std::string& text) {
  // The scratch surface is 1024 columns wide, so a text much longer than an 80-column row can
  // still be counted in full.
  std::vector<uint16_t> cells(1024, 0);
  const screen::Touched touched = screen::ScrPutText(
      1, 1, 0x07, screen::Direction::kAcross, screen::Surface{cells, 1024}, text);
  return static_cast<int>(touched.count);
}

// What is wrong with one window's texts: a text item whose cells run past
// the window's last column or lie below its last row (such cells fall under
// the frame or are lost), and a frame or window that does not fit on the
// 80-column screen of the file's rows.
std::vector<std::string> WindowTextFaults(const screen::format::WindowBlock& block, int rows) {
  std::vector<std::string> faults;
  const auto& r = block.record;
  const std::string name = "window " + std::to_string(r.id);
  for (const auto& item : block.texts) {
    // The column of the last cell, counted from 1: a text of 46 cells at column 1 ends at 1 + 46 -
    // 1 = 46.
    const int last = item.column + CodedCells(item.text) - 1;
    // One item gives at most one fault, even when it is both too low and too wide.
    if (item.row > r.height || last > r.width) {
      faults.push_back(name + " (" + std::to_string(r.width) + " x " + std::to_string(r.height) +
                       "): text at " + std::to_string(item.column) + "," +
                       std::to_string(item.row) + " reaches column " + std::to_string(last) +
                       ": \"" + item.text + "\"");
    }
  }
  // A first border character other than 0 counts as a frame, which takes one more cell on each
  // side of the window's inside.
  const int frame = r.border[0] != 0 ? 1 : 0;
  // For a framed window at column 18 and row 10, 46 wide and 4 high, the frame ends at column 18 +
  // 46 - 1 + 1 = 64 and row 10 + 4 - 1 + 1 = 14, which fits on 80 x 25.
  if (r.column - frame < 1 || r.column + r.width - 1 + frame > 80 || r.row - frame < 1 ||
      r.row + r.height - 1 + frame > rows) {
    faults.push_back(name + " with its frame lies off the screen");
  }
  return faults;
}

TEST(DeliveredFiles, EveryWindowTextLiesInsideItsWindow) {
  // Faults are collected over all the files and reported at the end, so one run shows the whole
  // list.
  std::vector<std::string> faults;
  auto check = [&faults](const std::string& file, const screen::format::WindowBlock& block,
                         int rows) {
    for (const std::string& fault : WindowTextFaults(block, rows)) {
      faults.push_back(file + ": " + fault);
    }
  };
  for (const char* name : {"KEEPSAKE.ZRW", "KEEPSAKE.ZRH", "BASIC.DSW", "BASIC.DSH"}) {
    const auto image = Screen(name);
    // The rows allowed come from the file itself, as a window low on the screen may fit in a file
    // made for more lines.
    const int rows = screen::format::LinesNeeded(image.lines_needed);
    if (image.main_window) check(name, *image.main_window, rows);
    for (const auto& block : image.windows) check(name, block, rows);
  }
  // Menu files are held to 25 rows. Their title, status and help windows are checked; the menus'
  // own windows and item titles are not.
  for (const char* name : {"CUSMENU.DMU", "KEEPSAKE.MEN"}) {
    const auto image = Menus(name);
    if (image.title_window) check(name, *image.title_window, 25);
    if (image.status_window) check(name, *image.status_window, 25);
    for (const auto& menu : image.menus) {
      for (const auto& item : menu.items) {
        if (item.help) check(std::string(name) + " help of \"" + item.title + "\"", *item.help, 25);
      }
    }
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// The check itself: a fixture window whose text runs one cell under the
// frame, and one whose coded text (a repeat code) fits exactly.
TEST(DeliveredFiles, WindowTextCheckFindsATextUnderTheFrame) {
  screen::format::WindowBlock block;
  block.record.id = 1;
  block.record.column = 18;
  block.record.row = 10;
  block.record.width = 46;
  block.record.height = 4;
  block.record.border = {196, 191, 179, 217, 196, 192, 179, 218};
  // The window is 46 wide, so this text from column 1 reaches column 47.
  block.texts.push_back({0x1F, 1, 1, " Output Device                CON PRN LPT1 LPT2"});
  EXPECT_EQ(WindowTextFaults(block, 25).size(), 1u);
  // A repeat code of four bytes: 0x2E is 46, so the dash fills 46 cells. Counting bytes instead of
  // cells would miss the overflow in the next step.
  block.texts.back().text = std::string("\xFF\x01\x2E-");  // 46 cells
  EXPECT_TRUE(WindowTextFaults(block, 25).empty());
  // The plain dash after the repeat code makes it 47 cells again.
  block.texts.back().text = std::string("\xFF\x01\x2E--");
  EXPECT_EQ(WindowTextFaults(block, 25).size(), 1u);
  // Row 5 lies below the window's 4 rows. The text is also still too wide, but the count stays 1
  // because an item is reported once.
  block.texts.back().row = 5;
  EXPECT_EQ(WindowTextFaults(block, 25).size(), 1u);
}

TEST(DeliveredFiles, FormPageHasTheLabelsOnTheirRows) {
  const auto image = Screen("KEEPSAKE.ZRW");
  EXPECT_EQ(screen::format::LinesNeeded(image.lines_needed), 25);
  const auto* form = WindowById(image, 1);
  ASSERT_NE(form, nullptr);
  // Keyed by the window's row, counted from 1. Rows 7 and 12 are not checked for a label.
  const std::map<int, std::string> labels = {
      {2, " Type of Item"},  {3, " Description"},   {4, " Source/Mfr"},
      {5, " Year/Period"},   {6, " Notes"},         {8, " Condition"},
      {9, " Current Value"}, {10, " Date Purchased"}, {11, " Original Cost"},
      {13, " Memo"}};
  for (const auto& [row, label] : labels) {
    // Just the start of the row is compared, so the label must begin in column 1 but other text
    // may follow it.
    EXPECT_EQ(BufferRow(*form, row).substr(0, label.size()), label)
        << "row " << row;
  }
  // Room for the values from column 18: 40 on rows 2..6, 10 on rows 8..11,
  // the memo 30 x 5 on rows 13..17 and its scroll indicator after it.
  struct Area {
    int first_row, last_row, width;
  };
  for (const Area& area : {Area{2, 6, 40}, Area{8, 11, 10}, Area{13, 17, 31}}) {
    for (int row = area.first_row; row <= area.last_row; ++row) {
      // Column 18 is index 17 in the row string. The memo area is 31 wide: 30 for the text and one
      // for the scroll indicator.
      EXPECT_EQ(BufferRow(*form, row).substr(17, area.width),
                std::string(area.width, ' '))
          << "row " << row;
    }
  }
  // A value of 40 cells from column 18 ends at column 57, and the memo's last line is row 17, so
  // the window may be larger but not smaller.
  EXPECT_GE(form->record.width, 18 + 40 - 1);
  EXPECT_GE(form->record.height, 17);
}

TEST(DeliveredFiles, StatusPositionsKeepClearOfTheMenuInAllPlacements) {
  const auto image = Screen("KEEPSAKE.ZRW");
  ASSERT_TRUE(image.main_window.has_value());
  ASSERT_TRUE(image.status_positions.has_value());
  const auto menus = Menus("CUSMENU.DMU");
  ASSERT_FALSE(menus.menus.empty());
  const auto& main = menus.menus.front();  // the lowest number
  EXPECT_EQ(main.record.window.id, 1);
  size_t longest = 0;
  for (const auto& item : main.items) {
    longest = std::max(longest, item.title.size());
  }
  // A column menu takes its items and two more rows: with 5 items the upper placement covers rows
  // 1 to 7 and the lower one rows 19 to 25.
  const int count = static_cast<int>(main.items.size());
  const int column_width = static_cast<int>(longest) + 2;
  struct Box {
    int left, top, right, bottom;
  };
  // Frame included for the two column placements.
  const Box placements[] = {
      {1, 1, 80, 1},
      {80 - column_width, 1, 80, 2 + count},
      {1, 25, 80, 25},
      {1, 25 - count - 1, column_width + 2, 25}};
  const auto& p = *image.status_positions;
  // Holds a reference into image, which therefore has to outlive the list below. The path's length
  // depends on its column: from column 3 it is 79 - 3 + 1 = 77 cells.
  struct Text {
    const screen::format::StatusPosition& at;
    int length;
  };
  // The date in words is 30 characters, the clock 11, the lock keys 15,
  // the path is given room to column 79.
  const Text texts[] = {{p.date, 30}, {p.time, 11}, {p.lock_status, 15},
                        {p.path, 79 - p.path.column + 1}};
  for (const Text& text : texts) {
    // This has to stop the test: for column 0 the index left below would wrap round to a huge
    // value and substr would throw.
    ASSERT_NE(text.at.column, 0);
    const Box box = {text.at.column, text.at.row,
                     text.at.column + text.length - 1, text.at.row};
    EXPECT_LE(box.right, 80);
    for (const Box& menu : placements) {
      // Both boxes include their edges, so sharing a single cell is an overlap, while columns 1 to
      // 10 beside 11 to 20 are not.
      const bool overlap = box.left <= menu.right && menu.left <= box.right &&
                           box.top <= menu.bottom && menu.top <= box.bottom;
      EXPECT_FALSE(overlap) << "status text at " << int{text.at.column} << ","
                            << int{text.at.row};
    }
  }
  // Nor may they cover the fixed texts of the main window (it fills the
  // screen from column 1, row 1, so its buffer columns are screen columns):
  // the lock keys are written as 15 blanks when no lock is on.
  const auto& main_window = *image.main_window;
  // The buffer columns used below equal screen columns only if the window starts at 1, 1, so both
  // are asserted first.
  ASSERT_EQ(main_window.record.column, 1);
  ASSERT_EQ(main_window.record.row, 1);
  for (const Text& text : texts) {
    const std::string row = BufferRow(main_window, text.at.row);
    const size_t left = static_cast<size_t>(text.at.column - 1);
    const std::string covered = row.substr(left, static_cast<size_t>(text.length));
    EXPECT_EQ(covered.find_first_not_of(' '), std::string::npos)
        << "status text at " << int{text.at.column} << "," << int{text.at.row}
        << " covers \"" << covered << "\"";
  }
  // Lock keys and clock must not overlap each other either.
  EXPECT_TRUE(p.lock_status.row != p.time.row ||
              p.lock_status.column + 15 <= p.time.column);
}

TEST(DeliveredFiles, CustomMenuReachesEveryProcedureAndQuit) {
  const auto image = Menus("CUSMENU.DMU");
  std::set<int> numbers;
  std::set<int> procedures;
  bool quit = false;
  // The menu numbers are gathered in a pass of their own, because an M item may lead to a menu
  // that comes later in the file.
  for (const auto& menu : image.menus) numbers.insert(menu.record.window.id);
  for (const auto& menu : image.menus) {
    for (const auto& item : menu.items) {
      SCOPED_TRACE(item.title);
      EXPECT_TRUE(item.head.kind == 'P' || item.head.kind == 'M' ||
                  item.head.kind == 'Q');
      EXPECT_EQ(item.head.level, 0);
      EXPECT_TRUE(item.help.has_value());
      // The hot position counts from 1 and is used further down to index the title, so it has to
      // lie inside it.
      EXPECT_GE(item.head.hot_position, 1);
      EXPECT_LE(item.head.hot_position, item.title.size());
      // stoi throws on an argument that is not a number, which gtest reports as a failure of this
      // test.
      if (item.head.kind == 'P') procedures.insert(std::stoi(item.argument));
      if (item.head.kind == 'M') {
        EXPECT_EQ(numbers.count(std::stoi(item.argument)), 1u);
      }
      if (item.head.kind == 'Q') quit = true;
    }
    // Hot letters are unique within a menu.
    std::set<char> letters;
    for (const auto& item : menu.items) {
      // Letters are compared in upper case, so "r" and "R" in one menu clash.
      const char letter = static_cast<char>(
          std::toupper(static_cast<unsigned char>(
              item.title[item.head.hot_position - 1])));
      EXPECT_TRUE(letters.insert(letter).second)
          << "hot letter " << letter << " twice in menu "
          << int{menu.record.window.id};
    }
  }
  // Hot keys (Alt and the character) lead to one item each, in the whole file.
  std::set<std::string> hot_keys;
  for (const auto& menu : image.menus) {
    for (const auto& item : menu.items) {
      // All the characters of the field are compared, padding included; three blanks stand for no
      // hot key and may occur any number of times.
      const std::string hot(item.hot_key.begin(), item.hot_key.end());
      if (hot == "   ") continue;
      EXPECT_TRUE(hot_keys.insert(hot).second) << "hot key " << hot << " twice";
    }
  }
  EXPECT_EQ(hot_keys.count("W  "), 1u) << "Alt-W: the search by word";
  std::set<int> all;
  for (int n = 1; n <= 15; ++n) all.insert(n);
  all.insert(16);  // the photo view
  // The sets must be equal, so a missing procedure fails the test and so does a number above 16.
  EXPECT_EQ(procedures, all);
  EXPECT_TRUE(quit);
  // The data-entry program shows no title or status window of its own menu.
  EXPECT_FALSE(image.title_window.has_value());
  EXPECT_FALSE(image.status_window.has_value());
}

TEST(DeliveredFiles, MenuProgramFileHasItsItemsWithSensibleLevels) {
  const auto image = Menus("KEEPSAKE.MEN");
  std::map<char, int> level_of_kind;
  std::map<std::string, int> level_of_program;
  for (const auto& menu : image.menus) {
    for (const auto& item : menu.items) {
      if (item.head.kind == 'I') continue;
      EXPECT_TRUE(item.help.has_value()) << item.title;
      // With several items of one kind the level of the last one stays in the map.
      level_of_kind[static_cast<char>(item.head.kind)] = item.head.level;
      if (item.head.kind == 'B') {
        level_of_program[item.argument] = item.head.level;
      }
    }
  }
  for (char kind : {'B', 'L', 'S', 'O', 'U', 'Q'}) {
    EXPECT_EQ(level_of_kind.count(kind), 1u) << kind;
  }
  for (const char* program : {"keepsake", "ksheet", "kcolumn", "salvo"}) {
    EXPECT_EQ(level_of_program.count(program), 1u) << program;
  }
  // operator[] would add a missing program with level 0; the counts above report such a gap under
  // its own name.
  EXPECT_GT(level_of_program["salvo"], level_of_program["keepsake"]);
  EXPECT_EQ(level_of_kind['L'], 0);
  EXPECT_EQ(level_of_kind['Q'], 0);
  EXPECT_EQ(level_of_kind['O'], 9);
  // The positions lie where the loader keeps them.
  ASSERT_TRUE(image.title_window && image.status_window);
  const auto& title = image.title_window->record;
  const auto& status = image.status_window->record;
  const auto& h = image.header;
  // The date has 30 characters and the clock 11, hence 29 and 10 more columns. Date and path are
  // checked against the size of their window, so they count from its corner, while clock and lock
  // keys are compared with the window's place on the screen.
  EXPECT_LE(h.date.column + 29, title.width);
  EXPECT_LE(h.date.row, title.height);
  EXPECT_GE(h.clock.column, title.column);
  EXPECT_LE(h.clock.column + 10, title.column + title.width - 1);
  EXPECT_EQ(h.clock.row, title.row);
  EXPECT_LE(h.path.row, status.height);
  EXPECT_GE(h.lock_keys.row, status.row);
  EXPECT_LE(h.lock_keys.row, status.row + status.height - 1);
  EXPECT_LE(h.lock_keys.column + 14, status.column + status.width - 1);
}

TEST(DeliveredFiles, ReportOptionsWindowHasRoomForBothFields) {
  const auto image = Screen("BASIC.DSW");
  const auto* options = WindowById(image, 1);
  ASSERT_NE(options, nullptr);
  // The wider field has 4 cells from column 18, so it ends at 18 + 4 - 1 = 21.
  EXPECT_GE(options->record.width, 18 + 4 - 1);
  EXPECT_GE(options->record.height, 2);
  EXPECT_EQ(BufferRow(*options, 1).substr(0, 14), " Output Device");
  EXPECT_EQ(BufferRow(*options, 2).substr(0, 12), " Page Length");
  EXPECT_EQ(BufferRow(*options, 1).substr(17, 4), "    ");
  EXPECT_EQ(BufferRow(*options, 2).substr(17, 3), "   ");
  const auto help = Screen("BASIC.DSH");
  EXPECT_NE(WindowById(help, 1), nullptr);
  EXPECT_NE(WindowById(help, 2), nullptr);
}

TEST(DeliveredFiles, ManualIsARealManual) {
  manual::format::ManualImage image;
  std::string error;
  ASSERT_TRUE(manual::format::DecodeManual(Build("KEEPSAKE.MAN"), &image,
                                           &error))
      << error;
  // These are lower bounds, so the manual may grow without a change here.
  EXPECT_GE(image.chapter_first_pages.size(), 6u);
  EXPECT_GE(image.pages.size(), 20u);
  EXPECT_GE(image.index.size(), 50u);
  EXPECT_FALSE(image.overview.empty());
  EXPECT_FALSE(image.title.empty());
  size_t with_references = 0;
  for (const auto& page : image.pages) {
    EXPECT_LE(page.lines.size(), manual::format::kMaxPageLines);
    if (!page.cross_references.empty()) ++with_references;
  }
  // Integer division rounds down: of 21 pages at least 10 must have cross references.
  EXPECT_GE(with_references, image.pages.size() / 2);
  // Every index reference names a page of the manual.
  for (const std::string& line : image.index) {
    // An index line reads "Entry,3,7": the text up to the first comma, then one page number after
    // each comma.
    size_t comma = line.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    while (comma != std::string::npos) {
      const size_t next = line.find(',', comma + 1);
      // For the last number next is npos and the length becomes huge, but substr cuts it at the
      // end of the line.
      const int page = std::stoi(line.substr(comma + 1, next - comma - 1));
      EXPECT_GE(page, 1);
      EXPECT_LE(static_cast<size_t>(page), image.pages.size());
      comma = next;
    }
  }
}

TEST(DeliveredFiles, PrinterDefinitionsHaveAPlainTextEntry) {
  std::vector<fields::format::PrinterCode> codes;
  std::string error;
  ASSERT_TRUE(fields::format::DecodePrinterDefinitions(Build("ZRPRINT.DEF"),
                                                       &codes, &error));
  // The result points into codes, which has to stay unchanged while it is used.
  const auto* normal = fields::format::FindPrinterCode(codes, 'N');
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(fields::format::TrimControlText(normal->first), "");
  EXPECT_EQ(fields::format::TrimControlText(normal->second), "");
}

TEST(DeliveredFiles, AttributeFileHoldsTheDefaults) {
  // This file is read as it stands and not compiled. The comparison is exact, so a carriage return
  // or a missing last line end fails.
  EXPECT_EQ(ReadText(ResourcesDir() / "ZRATTR.SET"),
            "AV=112\nIV=7\nEV=15\nSNOW=N\n");
}

}  // namespace
}  // namespace zr::zrc
