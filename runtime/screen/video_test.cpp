/*
 * Pins the cell-level rules of the text screen as tables of inputs with exact results. The writer,
 * fill and copy tests run on plain vectors, so a wrong index shows up as a wrong cell without a
 * console being involved. The Video tests at the end run on a TestConsole and check start
 * switches, line counts and scrolling. Each test builds its own surfaces or console, so none
 * depends on what another left behind.
 */
#include "runtime/screen/video.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/screen/screen_test_console.h"

namespace zr::screen {
namespace {

using testing::TestConsole;

// Coded texts contain zero bytes, so they are built from numbers: a std::string made from a char
// pointer would end at the first zero, as in 255 1 0 '-' 'C'.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Attributes in the expectations: W 1Fh, R 4Eh, I 70h, . 07h.
// A 10 x 3 surface of '.' in attribute 07h.
struct SmallSurface {
  // surface() hands out a view of this vector, so the object must outlive the Surface. With rows
  // of 10 the indexes are easy to work out by hand: (2, 3) is cell 21.
  std::vector<uint16_t> cells = std::vector<uint16_t>(30, MakeCell('.', 0x07));
  Surface surface() { return {std::span<uint16_t>(cells), 10}; }
  std::string Characters() const {
    std::string s;
    for (uint16_t c : cells) s += static_cast<char>(CellCharacter(c));
    return s;
  }
  std::string Attributes() const {
    std::string s;
    for (uint16_t c : cells) {
      const uint8_t a = CellAttribute(c);
      s += a == 0x1F ? 'W' : a == 0x4E ? 'R' : a == 0x70 ? 'I' : '.';
    }
    return s;
  }
};

TEST(ScrPutText, EveryCodeAndRule) {
  struct Case {
    const char* name;
    int column;
    int row;
    uint8_t attribute;
    Direction direction;
    std::string text;
    const char* characters;  // the 30 cells afterwards
    const char* attributes;
  };
  // The surface has 30 cells, so the start (1, 4) is index 30, the first one outside, and the text
  // going down from (2, 1) fills cells 1, 11 and 21 and stops before 31. In the case with too few
  // bytes, 255 has two bytes after it where three are required, so neither C nor D is shown. In
  // the case of two codes in a row, the colour set by the first applies to the cells repeated by
  // the second.
  const Case cases[] = {
      {"plain", 1, 1, 0x1F, Direction::kAcross, "AB",
       "AB............................", "WW............................"},
      {"attribute code 0", 1, 1, 0x1F, Direction::kAcross,
       Bytes({'A', 255, 0, 0x4E, 'B'}), "AB............................",
       "WR............................"},
      {"attribute code 2", 1, 1, 0x1F, Direction::kAcross,
       Bytes({'A', 255, 2, 0x4E, 'B', 'C'}), "ABC...........................",
       "WRR..........................."},
      {"repeat", 2, 1, 0x1F, Direction::kAcross,
       Bytes({255, 1, 5, '-', 'C'}), ".-----C.......................",
       ".WWWWWW......................."},
      {"repeat of none", 1, 1, 0x1F, Direction::kAcross,
       Bytes({255, 1, 0, '-', 'C'}), "C.............................",
       "W............................."},
      {"255 255 shows 255", 1, 1, 0x1F, Direction::kAcross,
       Bytes({255, 255, 'A', 'B'}), "\xFF" "AB...........................",
       "WWW..........................."},
      {"255 with too few bytes after it stops", 1, 1, 0x1F, Direction::kAcross,
       Bytes({'A', 'B', 255, 'C', 'D'}), "AB............................",
       "WW............................"},
      {"attribute code then another code", 1, 1, 0x1F, Direction::kAcross,
       Bytes({255, 0, 0x4E, 255, 1, 2, 'Q', 'Z'}),
       "QQZ...........................", "RRR..........................."},
      {"attribute 0 keeps colours", 1, 2, 0x00, Direction::kAcross, "XY",
       "..........XY..................", ".............................."},
      {"character 0 keeps characters", 3, 1, 0x70, Direction::kAcross,
       Bytes({255, 1, 5, 0}), "..............................",
       "..IIIII......................."},
      {"runs on into the next row", 9, 1, 0x1F, Direction::kAcross, "ABCD",
       "........ABCD..................", "........WWWW.................."},
      {"stops at the end of the surface", 9, 3, 0x1F, Direction::kAcross,
       "ABCD", "............................AB",
       "............................WW"},
      {"down", 2, 1, 0x1F, Direction::kDown, "XYZW",
       ".X.........Y.........Z........", ".W.........W.........W........"},
      {"start outside the surface", 1, 4, 0x1F, Direction::kAcross, "AB",
       "..............................", ".............................."},
      {"empty text", 1, 1, 0x1F, Direction::kAcross, "",
       "..............................", ".............................."},
  };
  for (const Case& c : cases) {
    // A fresh surface per case keeps the cells of one case out of the expectations of the next.
    SmallSurface s;
    ScrPutText(c.column, c.row, c.attribute, c.direction, s.surface(), c.text);
    EXPECT_EQ(s.Characters(), c.characters) << c.name;
    EXPECT_EQ(s.Attributes(), c.attributes) << c.name;
  }
}

TEST(ScrPutText, ReportsTheCellsWritten) {
  SmallSurface s;
  // (3, 2) on rows of 10 is index (2 - 1) * 10 + (3 - 1) = 12. A, three x and B make five cells;
  // the count is of cells, not of the six bytes of text.
  const Touched t = ScrPutText(3, 2, 0x1F, Direction::kAcross, s.surface(),
                               Bytes({'A', 255, 1, 3, 'x', 'B'}));
  EXPECT_EQ(t.first, 12u);
  EXPECT_EQ(t.count, 5u);
}

TEST(TextWidth, CountsCellsOfCodedTexts) {
  struct Case {
    std::string text;
    int width;
  };
  // In the first text A and B give 2, the repeat 5 and C 1, together 8. In the last one the colour
  // code adds nothing, the repeat 3 and z 1, together 4.
  const Case cases[] = {
      {Bytes({'A', 'B', 255, 1, 5, '-', 'C'}), 8},
      {Bytes({255, 2, 0x1F, 'a', 'b'}), 2},
      {Bytes({255, 0, 0x1F, 'a', 'b'}), 5},  // 255 0 a is not recognised
      {"", 0},
      {"0123456789", 10},
      {Bytes({255, 1, 200, 'x', 255, 1, 100, 'y'}), 44},  // 300 as 8 bits
      {Bytes({255, 2, 0x1F, 255, 1, 3, '*', 'z'}), 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextWidth(c.text), c.width) << ::testing::PrintToString(c.text);
  }
}

TEST(AttrInvert, SwapsColoursAndFlipsIntensity) {
  // 4Eh is foreground 6 with intensity on background 4. Swapped, that is foreground 4 on
  // background 6, and the flipped intensity bit goes off: 64h. 8Fh to F0h shows that the blink bit
  // stays in place.
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x1F, 0x71}, {0x70, 0x0F}, {0x07, 0x78}, {0x8F, 0xF0}, {0x4E, 0x64}};
  for (const auto& [in, out] : cases) {
    // Cast to int because a uint8_t would be streamed as a character, not as a number.
    EXPECT_EQ(AttrInvert(in), out) << int(in);
  }
}

TEST(AttributeMaps, IdentityAndMonochrome) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(IdentityMap()[i], i);
  // Most blinking inputs here give the plain result with bit 7 added, such as 01h to 07h and 81h
  // to 87h. Black on black is the exception: 00h stays 00h, but 80h becomes 88h. Applying the map
  // twice is not the same as applying it once, since 11h gives 08h and 08h gives 0Fh.
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x00, 0x00}, {0x01, 0x07}, {0x07, 0x07}, {0x08, 0x0F}, {0x0F, 0x0F},
      {0x70, 0x70}, {0x77, 0x77}, {0x71, 0x70}, {0x7F, 0x70}, {0x10, 0x70},
      {0x11, 0x08}, {0x17, 0x07}, {0x1F, 0x0F}, {0x41, 0x07}, {0x44, 0x08},
      {0x4C, 0x0F}, {0x60, 0x70}, {0x80, 0x88}, {0x81, 0x87}, {0x9F, 0x8F},
      {0x90, 0xF0}, {0xF7, 0xF7}, {0xF0, 0xF0}, {0x99, 0x8F}, {0x88, 0x8F},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(MonochromeMap()[in], out) << std::hex << int(in);
  }
}

TEST(ScrFill, StoresCellsUntranslatedAndStopsAtTheEnd) {
  std::vector<uint16_t> cells(5, 0);
  // Ten cells are asked for from index 3 of 5, so two are stored. 80h tells a raw store from a
  // mapped one, because the monochrome map would turn it into 88h.
  ScrFill(10, 'x', 0x80, cells, 3);
  EXPECT_EQ(cells[2], 0);
  EXPECT_EQ(cells[3], MakeCell('x', 0x80));
  EXPECT_EQ(cells[4], MakeCell('x', 0x80));
}

TEST(ScrCopyRect, CopiesBlockWithSkipThroughTheMap) {
  std::vector<uint16_t> screen(kImageCells, MakeCell('.', 0x07));
  // A 4 x 2 source of which the middle 2 x 2 is copied.
  const std::vector<uint16_t> source = {
      MakeCell('a', 0x1F), MakeCell('b', 0x1F), MakeCell('c', 0x1F),
      MakeCell('d', 0x1F), MakeCell('e', 0x1F), MakeCell('f', 0x1F),
      MakeCell('g', 0x1F), MakeCell('h', 0x1F)};
  // The source starts at b. After b and c the skip of 2 passes over d and e, so the second row
  // starts at f. Columns 79 and 80 put the block flush against the right edge.
  ScrCopyRect(79, 3, 2, 2, 2, {std::span<uint16_t>(screen), kColumns},
              std::span<const uint16_t>(source).subspan(1), MonochromeMap());
  const auto at = [&](int c, int r) { return screen[(r - 1) * 80 + c - 1]; };
  EXPECT_EQ(at(79, 3), MakeCell('b', 0x0F));
  EXPECT_EQ(at(80, 3), MakeCell('c', 0x0F));
  EXPECT_EQ(at(79, 4), MakeCell('f', 0x0F));
  EXPECT_EQ(at(80, 4), MakeCell('g', 0x0F));
  EXPECT_EQ(at(78, 3), MakeCell('.', 0x07));
  // Nothing for a width of 0.
  ScrCopyRect(1, 1, 0, 2, 0, {std::span<uint16_t>(screen), kColumns}, source,
              IdentityMap());
  EXPECT_EQ(at(1, 1), MakeCell('.', 0x07));
}

TEST(ScrCopyRect, ClipsColumnsInsteadOfWrapping) {
  std::vector<uint16_t> screen(kImageCells, MakeCell('.', 0x07));
  const std::vector<uint16_t> source(3, MakeCell('z', 0x1F));
  // Three cells from column 79 would need column 81. In a flat array that is index 80, the first
  // cell of row 2, which is why the copy has to cut by column and not just by the end of the
  // surface.
  ScrCopyRect(79, 1, 3, 1, 0, {std::span<uint16_t>(screen), kColumns}, source,
              IdentityMap());
  EXPECT_EQ(CellCharacter(screen[78]), 'z');
  EXPECT_EQ(CellCharacter(screen[79]), 'z');
  EXPECT_EQ(CellCharacter(screen[80]), '.');  // not on row 2
}

TEST(ScrCopyRun, CopiesAcrossAndDownFromTheSamePlace) {
  std::vector<uint16_t> screen(kImageCells, MakeCell('.', 0x07));
  std::vector<uint16_t> image(kImageCells);
  // The letters change from cell to cell, so a copy taken from a neighbouring place would give a
  // different character.
  for (int i = 0; i < kImageCells; ++i) image[i] = MakeCell('a' + i % 26, 0x1F);
  const Surface dest{std::span<uint16_t>(screen), kColumns};
  // The two runs use different maps: the one across must turn 1Fh into 0Fh, while the one down
  // must bring the image's cells over unchanged.
  ScrCopyRun(5, 2, 3, Direction::kAcross, dest, image, MonochromeMap());
  ScrCopyRun(10, 5, 2, Direction::kDown, dest, image, IdentityMap());
  const auto at = [&](int c, int r) { return screen[(r - 1) * 80 + c - 1]; };
  for (int c = 5; c <= 7; ++c) {
    EXPECT_EQ(at(c, 2), MakeCell(CellCharacter(image[80 + c - 1]), 0x0F));
  }
  EXPECT_EQ(at(8, 2), MakeCell('.', 0x07));
  EXPECT_EQ(at(10, 5), image[4 * 80 + 9]);
  EXPECT_EQ(at(10, 6), image[5 * 80 + 9]);
  EXPECT_EQ(at(10, 7), MakeCell('.', 0x07));
}

TEST(VideoInit, StartSwitchesAndMonochromeConsole) {
  struct Case {
    std::vector<std::string> args;
    bool monochrome_console;
    bool lcd;
    bool snow;
    bool monochrome_map;
    uint16_t segment;
    int mode;
  };
  // The LCD switch picks the monochrome map but leaves the segment at B800h and the mode at 3;
  // here a monochrome console is what gives B000h and mode 7. The switch must match as a whole, in
  // either case, so "/LCDX" and a lone "-" count for nothing.
  const Case cases[] = {
      {{}, false, false, false, false, 0xB800, 3},
      {{"/cs"}, false, false, true, false, 0xB800, 3},
      {{"-LCD"}, false, true, false, true, 0xB800, 3},
      {{"/lcd", "-Cs"}, false, true, true, true, 0xB800, 3},
      {{"LCD", "CS"}, false, false, false, false, 0xB800, 3},  // no - or /
      {{"/LCDX", "-CSS", "-", ""}, false, false, false, false, 0xB800, 3},
      {{}, true, false, false, true, 0xB000, 7},
  };
  for (const Case& c : cases) {
    TestConsole console(50, c.monochrome_console);
    Video video(console);
    video.Init(c.args);
    const std::string name = ::testing::PrintToString(c.args);
    EXPECT_EQ(video.state().lcd, c.lcd) << name;
    EXPECT_EQ(video.state().snow, c.snow) << name;
    EXPECT_EQ(video.state().monochrome_map, c.monochrome_map) << name;
    // Compares addresses, not contents: map() returns a reference to one of the two shared tables.
    EXPECT_EQ(&video.map(),
              c.monochrome_map ? &MonochromeMap() : &IdentityMap())
        << name;
    EXPECT_EQ(video.state().video_segment, c.segment) << name;
    EXPECT_EQ(video.state().saved_mode, c.mode) << name;
    EXPECT_EQ(video.columns(), 80);
    EXPECT_EQ(video.rows(), 25);
    EXPECT_EQ(video.state().surface_size, 8000);
  }
}

TEST(VideoInit, FillsTheBackgroundImage) {
  TestConsole console;
  Video video(console);
  // Set before Init, because Init fills the image from these two fields.
  video.state().background_character = 176;
  video.state().background_attribute = 0x17;
  video.Init({});
  for (uint16_t cell : video.background_cells()) {
    // ASSERT stops at the first wrong cell instead of reporting up to 4000 of them.
    ASSERT_EQ(cell, MakeCell(176, 0x17));
  }
}

TEST(VideoToggleRows, FollowsWhatTheTerminalCanShow) {
  struct Case {
    int terminal_rows;
    int after_first;
    int after_second;
  };
  // A terminal of 60 rows is held to 50, one of 45 gets 43, and one of 30 has no taller count to
  // offer, so toggling leaves it at 25.
  const Case cases[] = {{50, 50, 25}, {60, 50, 25}, {45, 43, 25}, {30, 25, 25}};
  for (const Case& c : cases) {
    TestConsole console(c.terminal_rows);
    Video video(console);
    video.Init({});
    EXPECT_EQ(video.ToggleRows(), c.after_first) << c.terminal_rows;
    EXPECT_EQ(video.rows(), c.after_first);
    EXPECT_EQ(video.ToggleRows(), c.after_second) << c.terminal_rows;
    // Goes back to the tall count where there is one, so that Restore has something to undo.
    video.ToggleRows();
    video.Restore();
    EXPECT_EQ(console.Rows(), 25);
  }
}

TEST(VideoConsoleWrite, WritesLinesAndScrollsAtTheBottom) {
  TestConsole console;
  Video video(console);
  video.Init({});
  // From row 24 the first "\n" moves to row 25, where the text is written. The second one goes
  // past the last row, so the text moves up to row 24 and the cursor ends at the start of row 25.
  console.SetCursor(1, 24);
  video.ConsoleWrite("\nNeeds :43\n");
  EXPECT_EQ(console.TextAt(1, 24, 9), "Needs :43");  // scrolled up by one
  int column = 0;
  int row = 0;
  console.GetCursor(&column, &row);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 25);
}

}  // namespace
}  // namespace zr::screen
