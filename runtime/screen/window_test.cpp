/*
 * Checks the window layer by reading back the cells a test console ends up showing. Most tests
 * build a Rig, create windows through its screen, act on them and look at characters and
 * attributes at 1-based screen positions. Where windows overlap, move or close, the result is
 * compared cell by cell with a reference screen composed from scratch with the same windows in the
 * same order, so an incremental update must equal a full composition. The remaining tests cover
 * ownership through handles and references, title placement, hint placement, line switching and
 * the background.
 */
#include "runtime/screen/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/platform/clock.h"
#include "runtime/screen/screen_test_console.h"

namespace zr::screen {
namespace {

using testing::TestConsole;

// What a window is made of in these tests.
struct WindowShape {
  // With these defaults the view covers columns 10 to 29 and rows 5 to 10, the frame lies one cell
  // outside it (9 to 30, 4 to 11), and the shadow falls on column 31 and row 12. Many expectations
  // below are worked out from these numbers.
  int column = 10;
  int row = 5;
  int width = 20;
  int height = 6;
  uint8_t fill = 0x1F;
  uint8_t border_attribute = 0x1E;
  uint8_t shadow = 0x08;
  BorderCharacters border = kSingleFrame;
  uint8_t title_position = 1;
  std::string title = "TITLE";
  std::string label = "label";
};

// A fresh screen layer over its own console.
struct Rig {
  // Fifty terminal rows leave room for the switch between 25 and 50 lines. The monochrome flag and
  // the arguments matter only to the tests on colour mapping.
  explicit Rig(int terminal_rows = 50, bool monochrome = false,
               std::vector<std::string> args = {})
      : console(terminal_rows, monochrome),
        clock(platform::LocalTime{}),
        screen(console, clock, ScreenEnvironment{std::move(args), {}, {}}) {
    screen.ScrInit(nullptr);
    // The background gets a visible character instead of blanks, so a cell that was wrongly
    // cleared differs from one that was correctly uncovered. The settings take effect on the
    // screen only with the ScrRedraw that follows.
    screen.video().state().background_character = 176;
    screen.video().state().background_attribute = 0x17;
    screen.ScrRedraw();
  }

  // Creates a window, fills it and by default opens it last, so its first appearance already holds
  // all the labels. The screen keeps the window in its own list; the returned pointer does not own
  // it. A refused layout gives nullptr.
  Window* Make(const WindowShape& s, bool open = true) {
    Window* w = screen.WinCreate({.column = s.column,
                                  .row = s.row,
                                  .width = s.width,
                                  .height = s.height,
                                  .fill_attribute = s.fill,
                                  .border_attribute = s.border_attribute,
                                  .shadow_attribute = s.shadow,
                                  .border = s.border,
                                  .title_position = s.title_position,
                                  .title = s.title});
    if (w == nullptr) return nullptr;
    // A label on every row, so that wrong rows or columns show.
    for (int r = 1; r <= s.height; ++r) {
      // The start column varies with the row: row 1 begins in column 2, row 2 in column 3, row 3
      // in column 1. Later tests rely on this when they look for "label1" at the second view
      // column and "label2" at the third.
      screen.WinWrite(s.label + std::to_string(r), 0x1F, 1 + (r % 3), r, w);
    }
    if (open) screen.WinSetOpen(w, true);
    return w;
  }

  // Members are built in this order and destroyed in reverse, so the console and clock exist
  // before the screen that is given them and outlast it. Keep screen last.
  TestConsole console;
  platform::VirtualClock clock;
  Screen screen;
};

// The screen a fresh layer shows after making and opening these windows in
// order.
std::vector<uint16_t> Fresh(const std::vector<WindowShape>& shapes) {
  // The reference runs on its own Rig, so nothing left over from the steps under test can leak
  // into it.
  Rig rig;
  for (const WindowShape& s : shapes) rig.Make(s);
  return rig.console.Shown();
}

// Compares two screens and names the first cell that differs.
::testing::AssertionResult SameScreen(const std::vector<uint16_t>& actual,
                                      const std::vector<uint16_t>& expected) {
  // The sizes must agree before the loop, which indexes both vectors by the length of the first.
  // They differ when one screen shows 25 rows and the other 50.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << "row counts differ";
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      // Turns the 0-based index into a 1-based column and row at 80 cells a row: index 405 is
      // reported as (6, 6).
      return ::testing::AssertionFailure()
             << "cell (" << i % 80 + 1 << ", " << i / 80 + 1 << ") is "
             << std::hex << actual[i] << ", expected " << expected[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Positions run in threes: the position divided by 3 picks the line (top, bottom, left, right) and
// the remainder picks start, middle or end. On 12 cells a title of 4 starts at cell 2, just after
// the corner, at (12 - 4 + 2) div 2 = 5, or at 12 - 4 = 8, which leaves cell 12 for the other
// corner.
TEST(TitleTable, AllTwelvePositions) {
  struct Case {
    int position;
    int line;
    int start;
  };
  // A line of 12 cells and a title of 4.
  const Case cases[] = {{0, 0, 2},  {1, 0, 5},  {2, 0, 8},  {3, 1, 2},
                        {4, 1, 5},  {5, 1, 8},  {6, 2, 2},  {7, 2, 5},
                        {8, 2, 8},  {9, 3, 2},  {10, 3, 5}, {11, 3, 8}};
  for (const Case& c : cases) {
    TitlePlace place;
    ASSERT_TRUE(PlaceTitle(c.position, 12, 4, &place)) << c.position;
    EXPECT_EQ(place.line, c.line) << c.position;
    EXPECT_EQ(place.start, c.start) << c.position;
    EXPECT_EQ(place.length, 4);
  }
}

TEST(TitleTable, LongTitlesAreCutAndShortLinesHaveNone) {
  TitlePlace place;
  // The two corners are kept free, so 6 cells hold at most 4 characters of the 10. The cut title
  // then starts at 6 - 4 = 2.
  ASSERT_TRUE(PlaceTitle(2, 6, 10, &place));
  EXPECT_EQ(place.length, 4);
  EXPECT_EQ(place.start, 2);
  ASSERT_TRUE(PlaceTitle(1, 7, 2, &place));
  EXPECT_EQ(place.start, 3);  // (7 - 2 + 2) div 2
  // Three reasons for having no title: a line that is nothing but corners, a position past the
  // last one (11), and an empty title.
  EXPECT_FALSE(PlaceTitle(0, 2, 1, &place));
  EXPECT_FALSE(PlaceTitle(12, 20, 4, &place));
  EXPECT_FALSE(PlaceTitle(0, 20, 0, &place));
}

TEST(Frame, TitleOnEachSideOfTheFrame) {
  struct Case {
    uint8_t position;
    std::string expected;  // the frame line holding the title
    bool vertical;
    int column;  // where that line is read (screen)
    int row;
  };
  // View 10 x 4 at (11, 6): frame 12 x 6 from (10, 5) to (21, 10).
  const std::string top = "\xDA\xC4\xC4\xC4" "ABCD" "\xC4\xC4\xC4\xBF";
  const Case cases[] = {
      {1, top, false, 10, 5},
      {5, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4" "ABCD\xD9", false, 10, 10},
      {6, "\xDA" "ABCD\xC0", true, 10, 5},
      {10, "\xBF" "ABCD\xD9", true, 21, 5},
  };
  for (const Case& c : cases) {
    Rig rig;
    WindowShape s;
    s.column = 11;
    s.row = 6;
    s.width = 10;
    s.height = 4;
    // Without a shadow, the only cells outside the view that change are those of the frame.
    s.shadow = 0;
    s.title = "ABCD";
    s.title_position = c.position;
    rig.Make(s);
    std::string line;
    // Gathers the frame line cell by cell, downwards for the left and right sides and across for
    // the top and bottom. The side lines are 6 cells long, so a title of 4 fills them from corner
    // to corner.
    for (size_t i = 0; i < c.expected.size(); ++i) {
      line += static_cast<char>(
          c.vertical ? rig.console.CharAt(c.column, c.row + i)
                     : rig.console.CharAt(c.column + i, c.row));
    }
    // The position is a uint8_t, which a stream would print as a character; the cast makes it a
    // number.
    EXPECT_EQ(line, c.expected) << int(c.position);
    EXPECT_EQ(rig.console.AttributeAt(c.column, c.row), 0x1E);
  }
}

// The view is 6 x 2 at (3, 2), so the frame covers columns 2 to 9 and rows 1 to 4. The shadow sits
// one cell to the right and one down: column 10 from row 2 on, and row 5 from column 3 to 10.
// Snapshot rows count from 0, so screen row 5 is index 4.
TEST(Frame, SnapshotOfAFramedWindowWithTitleAndShadow) {
  Rig rig;
  Window* w = rig.screen.WinCreate({.column = 3,
                                    .row = 2,
                                    .width = 6,
                                    .height = 2,
                                    .fill_attribute = 0x1F,
                                    .border_attribute = 0x1E,
                                    .shadow_attribute = 0x08,
                                    .border = kSingleFrame,
                                    .title_position = 1,
                                    .title = "Hi"});
  rig.screen.WinWrite("abc", 0x1F, 1, 1, w);
  rig.screen.WinSetOpen(w, true);
  const platform::Snapshot snap = rig.console.headless().TakeSnapshot();
  // The shade character takes several bytes in UTF-8, so it has to be appended as a string; the
  // count-and-char constructor of std::string could not repeat it.
  const auto shade = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u2591";
    return s;
  };
  const auto hex = [](const char* a, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += a;
    return s;
  };
  EXPECT_EQ(snap.text[0], shade(1) + "\u250C\u2500\u2500Hi\u2500\u2500\u2510" + shade(71));
  EXPECT_EQ(snap.text[1], shade(1) + "\u2502abc   \u2502" + shade(71));
  EXPECT_EQ(snap.text[3], shade(1) + "\u2514" + std::string(
      "\u2500\u2500\u2500\u2500\u2500\u2500") + "\u2518" + shade(71));
  // Attributes are two hex digits per cell. The top row has no shadow: 1 + 8 + 71 cells make up
  // the 80.
  EXPECT_EQ(snap.attributes[0], "17" + hex("1E", 8) + hex("17", 71));
  EXPECT_EQ(snap.attributes[1],
            "17" "1E" + hex("1F", 6) + "1E" "08" + hex("17", 70));
  EXPECT_EQ(snap.attributes[3], "17" + hex("1E", 8) + "08" + hex("17", 70));
  EXPECT_EQ(snap.attributes[4], hex("17", 2) + hex("08", 8) + hex("17", 70));
  // A shadow changes attributes only. The characters beneath it stay, so this row still reads as
  // unbroken background although 8 of its cells have attribute 08.
  EXPECT_EQ(snap.text[4], shade(80));
}

TEST(Frame, ClippedAtEveryScreenEdgeWithoutWrapping) {
  Rig rig;
  const std::vector<uint16_t> before = rig.console.Shown();
  // View from column 0 (frame from -1) to column 80 (frame to 81), rows 1 to
  // 25 (frame rows 0 and 26): only the inside shows, nothing wraps.
  Window* w = rig.screen.WinCreate({.column = 0,
                                    .row = 1,
                                    .width = 81 - 1,
                                    .height = 25,
                                    .fill_attribute = 0x1F,
                                    .border_attribute = 0x1E,
                                    .shadow_attribute = 0x08,
                                    .border = kSingleFrame,
                                    .title_position = 1,
                                    .title = "T"});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->column, 0);
  // Buffer column 1 lies on screen column 0 and is cut off, so the X must not show up anywhere;
  // the Y is the first visible cell.
  rig.screen.WinWrite("XY", 0x1F, 1, 1, w);
  rig.screen.WinSetOpen(w, true);
  EXPECT_EQ(rig.console.CharAt(1, 1), 'Y');  // buffer column 2
  // Column 79 is the last column of the view and must still be blank inside, with the frame
  // directly to its right.
  EXPECT_EQ(rig.console.CharAt(79, 2), ' ');
  // The right frame column is 80 (view 0..79); the shadow would be at 81.
  EXPECT_EQ(rig.console.CharAt(80, 2), 0xB3);
  EXPECT_EQ(rig.console.AttributeAt(80, 2), 0x1E);
  // Row 26 of the screen memory (not shown) stays untouched.
  const uint16_t* cells = rig.console.Cells();
  // The bottom frame line belongs to row 26, which starts at index 25 * 80. Finding the old cell
  // value there shows that clipping also holds below the visible rows, not just at the sides.
  for (int c = 0; c < 80; ++c) EXPECT_EQ(cells[25 * 80 + c], 0x0720);
  rig.screen.WinSetOpen(w, false);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), before));
}

// A bad size is refused with nullptr, while a bad column is replaced by 1. A column is good as
// long as one view column is on the screen: with width 10, column -8 ends at -8 + 10 - 1 = 1 and
// is kept, while -9 ends at 0 and is replaced. On the right, 80 is kept and 81 is not.
TEST(WinCreate, PositionAndSizeRules) {
  struct Case {
    int column;
    int width;
    int height;
    bool made;
    int expected_column;
  };
  const Case cases[] = {
      {0, 10, 3, true, 0},    {-20, 10, 3, true, 1},  {-8, 10, 3, true, -8},
      {-9, 10, 3, true, 1},  {80, 10, 3, true, 80},  {81, 10, 3, true, 1},
      {1, 0, 3, false, 0},    {1, 81, 3, false, 0},   {1, 80, 25, true, 1},
      {1, 10, 26, false, 0},  {1, 10, 0, false, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    Window* w = rig.screen.WinCreate({.column = c.column,
                                      .row = 1,
                                      .width = c.width,
                                      .height = c.height,
                                      .fill_attribute = 0x1F,
                                      .border_attribute = 0x1E});
    EXPECT_EQ(w != nullptr, c.made) << c.column << " " << c.width;
    // A refused window has no fields to check, and the expected column in those rows of the table
    // is only a filler.
    if (w == nullptr) continue;
    EXPECT_EQ(w->column, c.expected_column) << c.column;
    EXPECT_EQ(w->view_column, c.expected_column);
    EXPECT_FALSE(w->open);
    // The buffer takes two bytes for each cell, one character and one attribute. A new window also
    // starts closed and with a hidden cursor.
    EXPECT_EQ(w->buffer_size(), c.width * c.height * 2);
    EXPECT_EQ(w->cursor.shape, platform::CursorShape::kHidden);
  }
}

// The 40-character limit applies to the stored title whatever the frame can hold: this window is
// only 5 columns wide and still keeps 40.
TEST(WinCreate, CutsTheTitleToFortyCharacters) {
  Rig rig;
  Window* w = rig.screen.WinCreate({.column = 1,
                                    .row = 1,
                                    .width = 5,
                                    .height = 5,
                                    .fill_attribute = 7,
                                    .border_attribute = 7,
                                    .title = std::string(50, 'x')});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title.size(), 40u);
}

TEST(WindowHandle, DisposesItsWindowOnceAndSeesWhatDisposeAllTook) {
  Rig rig;
  const std::vector<uint16_t> before = rig.console.Shown();
  const WindowLayout layout{.column = 10,
                        .row = 5,
                        .width = 20,
                        .height = 3,
                        .fill_attribute = 0x1F,
                        .border_attribute = 0x1E,
                        .shadow_attribute = 0x08,
                        .border = kSingleFrame,
                        .title_position = 1,
                        .title = "HELD"};
  {
    // The handle owns the window, so the inner block ends with an open window being disposed. That
    // must both drop it from the list and restore the cells below it.
    WindowHandle held = rig.screen.WinMake(layout);
    ASSERT_TRUE(held);
    rig.screen.WinSetOpen(held.get(), true);
    EXPECT_FALSE(SameScreen(rig.console.Shown(), before));
    // A move hands the window on; the moved-from handle is empty.
    WindowHandle taken = std::move(held);
    EXPECT_FALSE(held);
    EXPECT_EQ(taken->title, "HELD");
    EXPECT_EQ(rig.screen.windows().size(), 1u);
  }
  // Gone with its handle, and the screen is what it was.
  EXPECT_TRUE(rig.screen.windows().empty());
  EXPECT_TRUE(SameScreen(rig.console.Shown(), before));

  // A window taken by WinDisposeAll is not touched again, even when a new
  // window of the same size takes its place in memory.
  WindowHandle stale = rig.screen.WinMake(layout);
  rig.screen.WinDisposeAll();
  // The handle was not reset here; it finds out by itself that its window is gone.
  EXPECT_FALSE(stale);
  Window* other = rig.screen.WinCreate(layout);
  ASSERT_NE(other, nullptr);
  // Resetting the outdated handle must do nothing. If it went by the address alone, it could
  // dispose the new window, and the two checks below would fail.
  stale.reset();
  EXPECT_EQ(rig.screen.windows().size(), 1u);
  EXPECT_EQ(rig.screen.windows()[0].get(), other);

  // A layout that cannot be made gives an empty handle.
  EXPECT_FALSE(rig.screen.WinMake({.width = 0}));
}

TEST(WindowRef, NeverDisposesAndReadsEmptyOnceTheWindowIsGone) {
  Rig rig;
  const WindowLayout layout{.column = 4,
                            .row = 3,
                            .width = 12,
                            .height = 2,
                            .fill_attribute = 0x1F,
                            .border_attribute = 0x1F,
                            .border = kSingleFrame};
  WindowHandle owner = rig.screen.WinMake(layout);
  rig.screen.WinSetOpen(owner.get(), true);
  const std::vector<uint16_t> shown = rig.console.Shown();
  {
    // Copies and dropped references leave the window and the screen as
    // they are.
    WindowRef ref(rig.screen, owner.get());
    const WindowRef copy = ref;
    EXPECT_EQ(copy.get(), owner.get());
    // Resetting a reference empties that one alone; the copy still reaches the window, and the
    // window stays in the list.
    ref.reset();
    EXPECT_FALSE(ref);
    EXPECT_EQ(copy->width, 12);
  }
  EXPECT_EQ(rig.screen.windows().size(), 1u);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), shown));

  // Gone with its owner: every reference, the owner's own among them.
  const WindowRef by_owner = owner.ref();
  const WindowRef by_hand(rig.screen, owner.get());
  owner.reset();
  EXPECT_FALSE(by_owner);
  EXPECT_FALSE(by_hand);
  EXPECT_FALSE(WindowRef(rig.screen, nullptr));

  // Disposed through a reference: that reference is emptied and the others
  // read as gone.
  WindowRef first(rig.screen, rig.screen.WinCreate(layout));
  const WindowRef second = first;
  // WinDispose takes the reference itself and empties it. The copy is not passed in and learns of
  // the disposal only when it is read.
  rig.screen.WinDispose(first);
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(rig.screen.windows().empty());

  // Taken by WinDisposeAll: a window made afterwards (perhaps where the old
  // one lay in memory) is neither seen through the reference nor disposed
  // by it.
  WindowRef stale(rig.screen, rig.screen.WinCreate(layout));
  rig.screen.WinDisposeAll();
  Window* other = rig.screen.WinCreate(layout);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(stale.get(), nullptr);
  // Disposing through an outdated reference is allowed and leaves the list alone, even with
  // another window in it.
  rig.screen.WinDispose(stale);
  ASSERT_EQ(rig.screen.windows().size(), 1u);
  EXPECT_EQ(rig.screen.windows()[0].get(), other);
}

TEST(Windows, ClosingALowerWindowRestoresTheScreenExactly) {
  WindowShape a;  // lower
  WindowShape b;  // upper, overlapping, with a shadow over part of a
  b.column = 20;
  b.row = 8;
  b.label = "upper";
  Rig rig;
  const std::vector<uint16_t> empty = rig.console.Shown();
  Window* wa = rig.Make(a);
  // Taken before the upper window exists, so it can serve later as the exact picture to return to
  // once that window closes.
  const std::vector<uint16_t> only_a = rig.console.Shown();
  Window* wb = rig.Make(b);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a, b})));

  rig.screen.WinSetOpen(wa, false);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({b})));
  // Opening does not raise a window. The lower one comes back beneath the upper one, so the
  // expected order is still a, then b.
  rig.screen.WinSetOpen(wa, true);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a, b})));
  rig.screen.WinSetOpen(wb, false);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), only_a));
  rig.screen.WinSetOpen(wa, false);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), empty));
}

TEST(Windows, ShadowUnderAnUpperWindowOverALowerOne) {
  // The upper window's shadow falls on the lower window; closing the lower
  // one leaves the shadow on the background.
  WindowShape a;
  // Leaves out the lower window's own shadow, so the attribute checked at (16, 5) can come only
  // from the upper window.
  a.shadow = 0;
  WindowShape b;
  b.column = 5;
  b.row = 3;
  b.width = 10;
  b.height = 3;
  Rig rig;
  Window* wa = rig.Make(a);
  rig.Make(b);
  // b's frame spans columns 4..15, rows 2..6; its shadow is column 16 and
  // row 7. a's frame starts at column 9, row 4.
  EXPECT_EQ(rig.console.AttributeAt(16, 5), 0x08);
  // The shadow keeps the character of the window below. Index 4 * 80 + 15 is column 16 of row 5,
  // buffer column 7 of the lower window, where the last character of "label1" stands.
  EXPECT_EQ(rig.console.CharAt(16, 5), CellCharacter(Fresh({a})[4 * 80 + 15]));
  rig.screen.WinSetOpen(wa, false);
  EXPECT_EQ(rig.console.AttributeAt(16, 5), 0x08);
  // With the lower window closed the same cell is still in shadow, but now shows the background
  // character, so the shadow was laid again over what is really beneath it.
  EXPECT_EQ(rig.console.CharAt(16, 5), 176);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({b})));
}

TEST(Windows, ToFrontRedrawsInTheNewOrder) {
  WindowShape a;
  WindowShape b;
  b.column = 20;
  b.row = 8;
  b.label = "upper";
  Rig rig;
  Window* wa = rig.Make(a);
  rig.Make(b);
  // The two windows overlap, so drawing a in place without changing the order would give a
  // different picture from b, then a.
  rig.screen.WinToFront(wa);
  EXPECT_EQ(rig.screen.top_window(), wa);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({b, a})));
}

TEST(Windows, MovingTopAndLowerWindows) {
  WindowShape a;
  WindowShape b;
  b.column = 20;
  b.row = 8;
  b.label = "upper";
  Rig rig;
  Window* wa = rig.Make(a);
  Window* wb = rig.Make(b);

  rig.screen.WinMoveTo(40, 12, wb);
  WindowShape b_moved = b;
  b_moved.column = 40;
  b_moved.row = 12;
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a, b_moved})));

  // Moves the window that is not on top. The expected order stays a, then b, so a move does not
  // raise the window either.
  rig.screen.WinMoveTo(30, 2, wa);
  WindowShape a_moved = a;
  a_moved.column = 30;
  a_moved.row = 2;
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a_moved, b_moved})));

  // A position that would take the view wholly off the screen is refused.
  const std::vector<uint16_t> before = rig.console.Shown();
  rig.screen.WinMoveTo(81, 3, wb);
  // With width 20 this is column -19, which puts the last view column at -19 + 20 - 1 = 0, just
  // off the screen. The other two calls start just past column 80 and just past row 25.
  rig.screen.WinMoveTo(-b.width + 1, 3, wb);
  rig.screen.WinMoveTo(3, 26, wb);
  EXPECT_EQ(wb->view_column, 40);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), before));
  // Partly off the screen is allowed.
  rig.screen.WinMoveTo(-b.width + 2, 3, wb);
  EXPECT_EQ(wb->view_column, -b.width + 2);
}

TEST(Windows, SteppingInEachDirection) {
  struct Case {
    StepDirection direction;
    int dc;
    int dr;
  };
  const Case cases[] = {{StepDirection::kUp, 0, -1},
                        {StepDirection::kDown, 0, 1},
                        {StepDirection::kLeft, -1, 0},
                        {StepDirection::kRight, 1, 0}};
  for (const Case& c : cases) {
    // Each direction is tried on the top window and on the one beneath it, since the latter must
    // also leave the overlapping upper window intact.
    for (bool step_lower : {false, true}) {
      WindowShape a;
      WindowShape b;
      b.column = 20;
      b.row = 8;
      b.label = "upper";
      Rig rig;
      Window* wa = rig.Make(a);
      Window* wb = rig.Make(b);
      Window* stepped = step_lower ? wa : wb;
      const int cursor_column = stepped->cursor.column;
      rig.screen.WinStep(c.direction, stepped);
      // The shape is changed through a reference, so the same pair a and b then describes the
      // expected screen without changing their order.
      WindowShape& moved = step_lower ? a : b;
      moved.column += c.dc;
      moved.row += c.dr;
      EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a, b})))
          << static_cast<int>(c.direction) << " lower " << step_lower;
      // The window's cursor is kept in screen coordinates and therefore has to travel with the
      // window.
      EXPECT_EQ(stepped->cursor.column, cursor_column + c.dc);
    }
  }
}

// A step is refused when it would take the last visible row or column of the view off the screen.
// For the left edge, column -5 with width 7 ends at column 1; for the top, row -2 with height 4
// ends at row 1.
TEST(Windows, SteppingStopsAtTheEdges) {
  struct Case {
    StepDirection direction;
    int column;
    int row;
    int width;
    int height;
  };
  const Case cases[] = {
      {StepDirection::kUp, 10, -2, 5, 4},     // view's bottom row is 1
      {StepDirection::kDown, 10, 25, 5, 4},   // view starts on the last row
      {StepDirection::kLeft, -5, 3, 7, 4},    // view's right column is 1
      {StepDirection::kRight, 80, 3, 5, 4},   // view starts in column 80
  };
  for (const Case& c : cases) {
    Rig rig;
    Window* w = rig.screen.WinCreate({.column = c.column,
                                      .row = c.row,
                                      .width = c.width,
                                      .height = c.height,
                                      .fill_attribute = 0x1F,
                                      .border_attribute = 0x1E,
                                      .shadow_attribute = 0x08,
                                      .border = kSingleFrame});
    ASSERT_NE(w, nullptr);
    // WinCreate may replace a position it does not accept. Without this check the step could start
    // somewhere else and miss the edge.
    ASSERT_EQ(w->column, c.column);
    rig.screen.WinSetOpen(w, true);
    const std::vector<uint16_t> before = rig.console.Shown();
    rig.screen.WinStep(c.direction, w);
    EXPECT_EQ(w->view_column, c.column) << static_cast<int>(c.direction);
    EXPECT_EQ(w->view_row, c.row) << static_cast<int>(c.direction);
    EXPECT_TRUE(SameScreen(rig.console.Shown(), before));
  }
  // A closed window does not move.
  Rig rig;
  Window* w = rig.Make(WindowShape{}, false);
  rig.screen.WinStep(StepDirection::kRight, w);
  EXPECT_EQ(w->view_column, WindowShape{}.column);
}

TEST(Windows, ResizingTheView) {
  Rig rig;
  WindowShape s;
  Window* w = rig.Make(s);
  const std::vector<uint16_t> whole = rig.console.Shown();

  // Growing past the buffer's left edge changes nothing.
  rig.screen.WinResizeView(1, 0, 0, 0, w);
  EXPECT_EQ(w->view_column, s.column);
  EXPECT_EQ(w->view_width, s.width);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), whole));

  // Shrinking by one on every side: the frame moves in, the inside cells
  // stay where they were.
  rig.screen.WinResizeView(-1, -1, -1, -1, w);
  // From 20 x 6 at (10, 5) the view becomes 18 x 4 at (11, 6). The cursor ends on its new first
  // cell.
  EXPECT_EQ(w->view_column, s.column + 1);
  EXPECT_EQ(w->view_row, s.row + 1);
  EXPECT_EQ(w->view_width, s.width - 2);
  EXPECT_EQ(w->view_height, s.height - 2);
  EXPECT_EQ(w->cursor.column, s.column + 1);
  EXPECT_EQ(w->cursor.row, s.row + 1);
  EXPECT_EQ(rig.console.CharAt(s.column, s.row), 0xDA);  // new corner
  const int inside = (s.row + 1) * 80 + s.column + 1;    // (col+2, row+2)
  EXPECT_EQ(rig.console.Shown()[inside], whole[inside]);
  EXPECT_EQ(rig.console.CharAt(s.column - 1, s.row - 1), 176);  // uncovered

  // Shrinking hides cells but does not discard them: the buffer still holds the outer rows and
  // columns, so growing back gives exactly the first picture.
  rig.screen.WinResizeView(1, 1, 1, 1, w);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), whole));
  // A view of width 0 is refused.
  rig.screen.WinResizeView(0, 0, -s.width, 0, w);
  EXPECT_EQ(w->view_width, s.width);
}

TEST(Windows, ScrollingKeepsColoursOfTheNewLine) {
  Rig rig;
  WindowShape s;
  s.height = 3;
  s.shadow = 0;
  Window* w = rig.Make(s);
  // Built piece by piece because a plain literal turned into a std::string would end at the zero
  // byte. The sequence affects colours only: "label3" is still readable after the scroll, and the
  // sixth cell of the row keeps 0x1F.
  rig.screen.WinWrite(std::string(1, '\xFF') + '\x01' + '\x05' + '\0', 0x4E, 1,
                      3, w);  // row 3 repainted 4Eh
  rig.screen.WinScroll(true, w);
  EXPECT_EQ(rig.console.TextAt(s.column + 2, s.row, 6), "label2");
  EXPECT_EQ(rig.console.TextAt(s.column, s.row + 1, 6), "label3");
  // Scrolling up blanks the text of the line that becomes free but leaves each cell the attribute
  // it had, hence 0x4E in the first cell and 0x1F in the sixth.
  EXPECT_EQ(rig.console.TextAt(s.column, s.row + 2, 20), std::string(20, ' '));
  EXPECT_EQ(rig.console.AttributeAt(s.column, s.row + 2), 0x4E);
  EXPECT_EQ(rig.console.AttributeAt(s.column + 5, s.row + 2), 0x1F);
  // Scrolling down brings the labels back by one row and blanks the first row. "label1" was pushed
  // out by the first scroll and does not return.
  rig.screen.WinScroll(false, w);
  EXPECT_EQ(rig.console.TextAt(s.column, s.row, 20), std::string(20, ' '));
  EXPECT_EQ(rig.console.TextAt(s.column + 2, s.row + 1, 6), "label2");
  EXPECT_EQ(rig.console.TextAt(s.column, s.row + 2, 6), "label3");
}

TEST(Windows, WriteThroughStoresOnlyTheChangedCells) {
  WindowShape a;
  WindowShape b;
  b.column = 40;
  b.row = 12;
  b.label = "upper";
  Rig rig;
  rig.Make(a);
  Window* wb = rig.Make(b);
  // A mark in the background image shows whether it was composed again.
  Surface image = rig.screen.video().background();
  image.cells[24 * 80 + 79] = MakeCell('!', 0x4F);
  const std::vector<uint16_t> before = rig.console.Shown();
  // Replaces the third character of "upper2", which starts in buffer column 3. One changed cell
  // out of the whole screen is the proof that nothing else was altered.
  rig.screen.WinWrite("Q", 0x70, 5, 2, wb);
  const std::vector<uint16_t> after = rig.console.Shown();
  int changed = 0;
  for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(rig.console.CharAt(b.column + 4, b.row + 1), 'Q');
  EXPECT_EQ(rig.console.AttributeAt(b.column + 4, b.row + 1), 0x70);
  EXPECT_EQ(image.cells[24 * 80 + 79], MakeCell('!', 0x4F));
}

TEST(Windows, WritesIntoLowerWindowsKeepTheScreenExact) {
  for (bool write_through : {true, false}) {
    WindowShape a;
    WindowShape b;
    b.column = 20;
    b.row = 8;
    b.label = "upper";
    Rig rig;
    rig.screen.set_write_through(write_through);
    Window* wa = rig.Make(a);
    rig.Make(b);
    // Row 5 of a lies partly under b.
    rig.screen.WinWrite("ZZZZZZZZZZZZZZZZZZZZ", 0x4E, 1, 5, wa);
    // The reference writes before the upper window is made, so covering the text is left to
    // ordinary composition. Both write-through settings must lead to that same picture.
    Rig expected;
    Window* ea = expected.Make(a);
    expected.screen.WinWrite("ZZZZZZZZZZZZZZZZZZZZ", 0x4E, 1, 5, ea);
    expected.Make(b);
    EXPECT_TRUE(SameScreen(rig.console.Shown(), expected.console.Shown()))
        << "write-through " << write_through;
  }
}

TEST(Windows, WriteThroughOffRedrawsTheWindow) {
  Rig rig;
  rig.screen.set_write_through(false);
  WindowShape s;
  Window* w = rig.Make(s);
  // With write-through off the text must still reach the screen without a separate redraw call
  // from the test.
  rig.screen.WinWrite("new", 0x4E, 2, 2, w);
  EXPECT_EQ(rig.console.TextAt(s.column + 1, s.row + 1, 3), "new");
  EXPECT_EQ(rig.console.AttributeAt(s.column + 1, s.row + 1), 0x4E);
}

TEST(Windows, WriteThroughNeverReachesCellsOutsideTheView) {
  Rig rig;
  WindowShape s;
  s.shadow = 0;
  Window* w = rig.Make(s);
  // Takes 10 columns off the right side. The frame moves to screen column 20, directly over buffer
  // column 11, which is where an unclipped write would do damage.
  rig.screen.WinResizeView(0, 0, -10, 0, w);  // view is columns 10..19
  const std::vector<uint16_t> before = rig.console.Shown();
  rig.screen.WinWrite("abcdefghijklmno", 0x1F, 6, 2, w);  // buffer 6..20
  // Only buffer columns 6..10 are shown.
  EXPECT_EQ(rig.console.TextAt(s.column + 5, s.row + 1, 5), "abcde");
  EXPECT_EQ(rig.console.Shown()[s.row * 80 + s.column + 9],
            before[s.row * 80 + s.column + 9]);  // the frame stays
  EXPECT_EQ(rig.console.CharAt(s.column + 10, s.row + 1), 0xB3);
  // The part of the text that was cut on the screen went into the buffer all the same, so widening
  // the view brings out all 15 characters.
  rig.screen.WinResizeView(0, 0, 10, 0, w);
  EXPECT_EQ(rig.console.TextAt(s.column + 5, s.row + 1, 15),
            "abcdefghijklmno");
}

TEST(Windows, WriteWithoutAWindowGoesOntoTheScreenThroughTheMap) {
  Rig rig(50, true);
  // With no window the position is a screen position. The colour still passes through the
  // monochrome mapping, which turns 0x1F into 0x0F.
  rig.screen.WinWrite("Hi", 0x1F, 70, 25, nullptr);
  EXPECT_EQ(rig.console.TextAt(70, 25, 2), "Hi");
  EXPECT_EQ(rig.console.AttributeAt(70, 25), 0x0F);
}

TEST(Windows, MonochromeDisplayAndLcdSwitchShowWhiteOnBlueAsBright) {
  struct Case {
    bool monochrome;
    std::vector<std::string> args;
    uint8_t shown;
  };
  const Case cases[] = {{false, {}, 0x1F},
                        {true, {}, 0x0F},
                        {false, {"/LCD"}, 0x0F},
                        {false, {"-lcdx"}, 0x1F}};
  for (const Case& c : cases) {
    Rig rig(50, c.monochrome, c.args);
    WindowShape s;
    rig.Make(s);
    // Buffer cell (2, 2) lies before the label of that row, which starts in column 3, so this
    // reads a plain fill cell.
    EXPECT_EQ(rig.console.AttributeAt(s.column + 1, s.row + 1), c.shown);
  }
}

TEST(Windows, RestoreOnCloseOffBlanksInAttributeFifteen) {
  Rig rig;
  // Has to be set before the window closes, because it decides whether closing brings back what
  // lay beneath or just blanks the place.
  rig.screen.set_restore_on_close(false);
  WindowShape s;
  Window* w = rig.Make(s);
  rig.screen.WinSetOpen(w, false);
  // The frame area is spaces in 0Fh; the shadow keeps its characters.
  EXPECT_EQ(rig.console.TextAt(s.column - 1, s.row - 1, s.width + 2),
            std::string(s.width + 2, ' '));
  EXPECT_EQ(rig.console.AttributeAt(s.column - 1, s.row - 1), 0x0F);
  // The view ends at column 29 and the frame is column 30, so the shadow is 10 + 20 + 1 = 31.
  const int shadow_column = s.column + s.width + 1;
  EXPECT_EQ(rig.console.CharAt(shadow_column, s.row + 2), 176);
  EXPECT_EQ(rig.console.AttributeAt(shadow_column, s.row + 2), 0x0F);
}

TEST(Windows, ReadAndWriteCellsCutAtTheRowEnd) {
  Rig rig;
  WindowShape s;
  // Six columns are too few for "label1" from column 2: the write is cut as well and leaves
  // "label" in columns 2 to 6. Reading from column 3 then yields 4 cells instead of the 10 asked
  // for.
  s.width = 6;
  s.height = 2;
  Window* w = rig.Make(s);
  std::string characters;
  std::string attributes;
  rig.screen.WinReadCells(3, 1, 10, w, &characters, &attributes);
  EXPECT_EQ(characters, "abel");  // "label1" from column 2, cut at column 6
  EXPECT_EQ(attributes, std::string(4, '\x1F'));
  // Row 3 does not exist in a window of 2 rows. Both strings still hold the previous result, so
  // finding them empty shows that the call clears them even when there is nothing to read.
  rig.screen.WinReadCells(1, 3, 2, w, &characters, &attributes);
  EXPECT_TRUE(characters.empty());
  EXPECT_TRUE(attributes.empty());

  rig.screen.WinWriteCells(3, 1, 10, "WXYZ", "\x4E\x4E\x4E\x4E", w);
  EXPECT_EQ(rig.console.TextAt(s.column + 2, s.row, 4), "WXYZ");
  EXPECT_EQ(rig.console.AttributeAt(s.column + 2, s.row), 0x4E);
  // Fewer characters than count: only those are written.
  rig.screen.WinWriteCells(1, 2, 5, "Q", "\x70", w);
  EXPECT_EQ(rig.console.CharAt(s.column, s.row + 1), 'Q');
}

TEST(Windows, SetFillChangesOnlyCellsInTheOldFill) {
  Rig rig;
  WindowShape s;
  s.shadow = 0;
  Window* w = rig.Make(s);
  rig.screen.WinWrite("red", 0x4E, 10, 3, w);
  // The comparison is by attribute: cells in the old fill 0x1F become 0x2F, while the word written
  // in 0x4E keeps its colour.
  rig.screen.WinSetFill(0x2F, w);
  EXPECT_EQ(w->fill_attribute, 0x2F);
  EXPECT_EQ(rig.console.AttributeAt(s.column, s.row), 0x2F);
  EXPECT_EQ(rig.console.AttributeAt(s.column + 9, s.row + 2), 0x4E);
}

TEST(Windows, FlashSpanShowsUntilAKeyWaitsThenPutsItBack) {
  TestConsole console;
  // These variables are declared ahead of the screen because its callback refers to them; they
  // have to live at least as long as it does.
  platform::VirtualClock clock(platform::LocalTime{});
  std::vector<uint16_t> during;
  int polls = 0;
  int column = 0;
  int row = 0;
  Screen screen(console, clock,
                ScreenEnvironment{{}, {}, [&] {
                                    if (++polls == 1) {
                                      during = console.Shown();
                                      console.GetCursor(&column, &row);
                                    }
                                    return polls == 3;
                                  }});
  screen.ScrInit(nullptr);
  Window* w = screen.WinCreate({.column = 5,
                                .row = 5,
                                .width = 10,
                                .height = 2,
                                .fill_attribute = 0x1F,
                                .border_attribute = 0x1E});
  screen.WinWrite("abc\xFF\xFF\xFF\xFFz", 0x1F, 1, 1, w);
  screen.WinSetOpen(w, true);
  const std::vector<uint16_t> before = console.Shown();
  // Character 0 keeps the characters and changes only the attribute. Columns 2 to 4 of row 1 are
  // screen columns 6 to 8 of row 5, at indexes 4 * 80 + 5 to 4 * 80 + 7; the next cell must be
  // unaffected.
  screen.WinFlashSpan(2, 1, 3, 0x70, 0, w);
  ASSERT_EQ(polls, 3);
  EXPECT_EQ(during[4 * 80 + 5], MakeCell('b', 0x70));
  EXPECT_EQ(during[4 * 80 + 6], MakeCell('c', 0x70));
  EXPECT_EQ(during[4 * 80 + 7], MakeCell(255, 0x70));
  EXPECT_EQ(during[4 * 80 + 8], MakeCell(' ', 0x1F));
  EXPECT_TRUE(SameScreen(console.Shown(), before));
  // While the span is lit, the cursor stands on its first cell.
  EXPECT_EQ(column, 6);
  EXPECT_EQ(row, 5);

  // Starts the count again, so the callback records a new picture and ends the wait on its third
  // call. This time a character is given and replaces the text of all 4 cells.
  polls = 0;
  screen.WinFlashSpan(1, 2, 4, 0x70, '*', w);
  EXPECT_EQ(during[5 * 80 + 4], MakeCell('*', 0x70));
  EXPECT_EQ(during[5 * 80 + 7], MakeCell('*', 0x70));
  EXPECT_TRUE(SameScreen(console.Shown(), before));
}

TEST(Windows, ClearAndPaint) {
  Rig rig;
  WindowShape s;
  s.shadow = 0;
  Window* w = rig.Make(s);
  // The buffer has only 20 * 6 = 120 cells, so painting has to stop at its end. Before that it
  // runs on from row to row and reaches the last cell, leaving the characters as they are.
  rig.screen.WinPaint(300, 0x4E, 1, 1, w);  // runs on over the buffer
  EXPECT_EQ(rig.console.AttributeAt(s.column + 19, s.row + 5), 0x4E);
  EXPECT_EQ(rig.console.CharAt(s.column + 1, s.row), 'l');
  // Clearing gives both blanks and the fill attribute, so the painted 0x4E is gone too.
  rig.screen.WinClear(w);
  EXPECT_EQ(rig.console.TextAt(s.column, s.row + 1, 20), std::string(20, ' '));
  EXPECT_EQ(rig.console.AttributeAt(s.column, s.row), 0x1F);
}

TEST(Windows, DisposeRestoresAndMovesTheCursorToTheNewTop) {
  WindowShape a;
  WindowShape b;
  b.column = 20;
  b.row = 8;
  Rig rig;
  Window* wa = rig.Make(a);
  wa->cursor = {platform::CursorShape::kNormal, 12, 7};
  Window* wb = rig.Make(b);
  // The pointer is passed by reference and set to nullptr. The window below becomes the top one,
  // and the console cursor goes to the position stored in it, (12, 7).
  rig.screen.WinDispose(wb);
  EXPECT_EQ(wb, nullptr);
  EXPECT_EQ(rig.screen.top_window(), wa);
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a})));
  int column = 0;
  int row = 0;
  rig.console.GetCursor(&column, &row);
  EXPECT_EQ(column, 12);
  EXPECT_EQ(row, 7);
  // The former lower window is the top now: changes draw straight on.
  rig.screen.WinStep(StepDirection::kDown, wa);
  WindowShape a_moved = a;
  a_moved.row += 1;
  EXPECT_TRUE(SameScreen(rig.console.Shown(), Fresh({a_moved})));

  Window* none = nullptr;
  // A null pointer is accepted and does nothing.
  rig.screen.WinDispose(none);
  rig.Make(b);
  // The hint is itself a window in the list. WinDisposeAll therefore also has to forget it, or
  // hint_window() would point to a window that is gone.
  rig.screen.HintShow(nullptr, "hint");
  rig.screen.WinDisposeAll();
  EXPECT_TRUE(rig.screen.windows().empty());
  EXPECT_EQ(rig.screen.hint_window(), nullptr);
}

// A hint of 10 characters is 14 wide and is wanted at the top right, from column 80 - 14 + 1 = 67.
// If the window covers that place, the top left is used, then the bottom left. If that is covered
// as well, no hint is shown.
TEST(HintShow, PlacementAwayFromTheWindow) {
  struct Case {
    const char* name;
    bool avoid;
    int column, row, width, height;  // the window to avoid (view, no frame)
    bool shown;
    int hint_column;
    int hint_row;
  };
  const Case cases[] = {
      {"no window", false, 0, 0, 0, 0, true, 67, 1},
      {"window elsewhere", true, 10, 5, 20, 5, true, 67, 1},
      {"window at the top right", true, 60, 1, 21, 3, true, 1, 1},
      {"window along the top", true, 1, 1, 80, 3, true, 1, 25},
      {"top row free of it", true, 60, 2, 21, 3, true, 67, 1},
      {"window over everything", true, 1, 1, 80, 25, false, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    Window* avoid = nullptr;
    if (c.avoid) {
      avoid = rig.screen.WinCreate({.column = c.column,
                                    .row = c.row,
                                    .width = c.width,
                                    .height = c.height,
                                    .fill_attribute = 0x1F,
                                    .border_attribute = 0x1F});
      rig.screen.WinSetOpen(avoid, true);
    }
    rig.screen.HintShow(avoid, "0123456789");
    Window* hint = rig.screen.hint_window();
    ASSERT_EQ(hint != nullptr, c.shown) << c.name;
    // For the window that covers the whole screen, having no hint is the expected outcome and
    // there is nothing more to look at.
    if (hint == nullptr) continue;
    EXPECT_EQ(hint->column, c.hint_column) << c.name;
    EXPECT_EQ(hint->row, c.hint_row) << c.name;
    EXPECT_EQ(hint->width, 14);
    EXPECT_TRUE(hint->open);
    const int col = c.hint_column;
    const int row = c.hint_row;
    EXPECT_EQ(rig.console.TextAt(col, row, 14), "\x10 0123456789 \x11") << c.name;
    // The two cells at each end and the text between them use attributes that differ only in the
    // top bit: 0xCF is 0x4F with 0x80 added.
    EXPECT_EQ(rig.console.AttributeAt(col, row), 0xCF);
    EXPECT_EQ(rig.console.AttributeAt(col + 1, row), 0xCF);
    EXPECT_EQ(rig.console.AttributeAt(col + 2, row), 0x4F);
    EXPECT_EQ(rig.console.AttributeAt(col + 11, row), 0x4F);
    EXPECT_EQ(rig.console.AttributeAt(col + 12, row), 0xCF);
    EXPECT_EQ(rig.console.AttributeAt(col + 13, row), 0xCF);
  }
}

TEST(HintShow, ReplacesAndRemovesTheHint) {
  Rig rig;
  const std::vector<uint16_t> empty = rig.console.Shown();
  rig.screen.HintShow(nullptr, "first hint");
  rig.screen.HintShow(nullptr, "second");
  EXPECT_EQ(rig.screen.windows().size(), 1u);
  // The new hint takes the place of the old one and is placed by its own length: 6 + 4 = 10 cells,
  // starting at column 71.
  EXPECT_EQ(rig.console.TextAt(80 - 6 - 3, 1, 10), "\x10 second \x11");
  rig.screen.HintShow(nullptr, "");
  EXPECT_EQ(rig.screen.hint_window(), nullptr);
  EXPECT_TRUE(rig.screen.windows().empty());
  EXPECT_TRUE(SameScreen(rig.console.Shown(), empty));
  // A text that is too long is not refused; the hint's width stops at the 80 columns of the
  // screen.
  rig.screen.HintShow(nullptr, std::string(100, 'h'));
  ASSERT_NE(rig.screen.hint_window(), nullptr);
  EXPECT_EQ(rig.screen.hint_window()->width, 80);
}

TEST(ScreenLines, ToggleRedrawsAllRows) {
  Rig rig;
  WindowShape s;
  rig.Make(s);
  // Puts the cursor at a known place, which the switch to 50 lines must preserve.
  rig.console.SetCursor(3, 4);
  rig.screen.ScrToggleLines();
  EXPECT_EQ(rig.screen.rows(), 50);
  // Rows 26 to 50 were not shown before, so they have to be filled with background, while the
  // window stays where it was.
  EXPECT_EQ(rig.console.CharAt(1, 50), 176);
  EXPECT_EQ(rig.console.AttributeAt(80, 50), 0x17);
  EXPECT_EQ(rig.console.TextAt(s.column + 1, s.row, 6), "label1");
  int column = 0;
  int row = 0;
  rig.console.GetCursor(&column, &row);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(row, 4);
  rig.screen.ScrToggleLines();
  EXPECT_EQ(rig.screen.rows(), 25);
}

TEST(ScreenLines, ExitStepPutsTwentyFiveLinesBack) {
  TestConsole console;
  platform::VirtualClock clock(platform::LocalTime{});
  Screen screen(console, clock, ScreenEnvironment{});
  {
    // The steps are declared after the console and the screen and end with the inner block, so
    // they run while both still exist. The screen adds its own step in ScrInit; without that, the
    // 50 lines would remain.
    platform::ExitSteps steps;
    screen.ScrInit(&steps);
    screen.ScrToggleLines();
    EXPECT_EQ(console.Rows(), 50);
  }
  EXPECT_EQ(console.Rows(), 25);
}

TEST(ScreenBackground, ClearBackgroundAndRedraw) {
  Rig rig;
  rig.screen.ScrClearBackground();
  // Clearing replaces the composed image with blanks in 0x0F but leaves the background settings
  // alone, which is why the redraw below can bring character 176 back.
  for (uint16_t cell : rig.screen.video().background_cells()) {
    ASSERT_EQ(cell, MakeCell(' ', 0x0F));
  }
  rig.screen.ScrRedraw();  // composes again with the background settings
  EXPECT_EQ(rig.console.CharAt(1, 1), 176);
}

}  // namespace
}  // namespace zr::screen
