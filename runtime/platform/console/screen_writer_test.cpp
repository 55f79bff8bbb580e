#include "runtime/platform/console/screen_writer.h"

#include <gtest/gtest.h>

#include <array>

namespace zr::platform {
namespace {

TEST(AnsiColour, RedAndBlueSwap) {
  // DOS: black blue green cyan red magenta brown grey;
  // ANSI: black red green yellow blue magenta cyan white.
  const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int dos = 0; dos < 8; ++dos) EXPECT_EQ(AnsiColour(dos), kAnsi[dos]) << dos;
}

TEST(SgrFor, EveryColourMode) {
  WriterOptions sixteen;
  WriterOptions bright = sixteen;
  bright.blink_as_bright = true;
  WriterOptions eight;
  eight.colours = ColourMode::kEight;
  WriterOptions mono;
  mono.colours = ColourMode::kMonochrome;
  const struct {
    const WriterOptions* options;
    uint8_t attribute;
    const char* sgr;
  } kCases[] = {
      {&sixteen, 0x07, "\x1b[0;37;40m"},
      {&sixteen, 0x1F, "\x1b[0;97;44m"},   // bright white on blue
      {&sixteen, 0x4E, "\x1b[0;93;41m"},   // yellow on red
      {&sixteen, 0x30, "\x1b[0;30;46m"},   // black on cyan
      {&sixteen, 0x6C, "\x1b[0;91;43m"},   // light red on brown
      {&sixteen, 0x9F, "\x1b[0;97;44;5m"}, // blinking
      {&bright, 0x9F, "\x1b[0;97;104m"},   // ZRBLINK=bright
      {&bright, 0x1F, "\x1b[0;97;44m"},
      {&eight, 0x1F, "\x1b[0;1;37;44m"},   // bright as bold
      {&eight, 0x17, "\x1b[0;37;44m"},
      {&eight, 0xC1, "\x1b[0;34;41;5m"},
      {&mono, 0x07, "\x1b[0m"},
      {&mono, 0x0F, "\x1b[0;1m"},
      {&mono, 0x70, "\x1b[0;7m"},
      {&mono, 0x01, "\x1b[0;4m"},          // underline, as a monochrome display
      {&mono, 0x87, "\x1b[0;5m"},
      {&mono, 0xF0, "\x1b[0;7;5m"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SgrFor(c.attribute, *c.options), c.sgr) << std::hex << int(c.attribute);
  }
}

class ScreenWriterTest : public ::testing::Test {
 protected:
  ScreenWriterTest() : writer_(WriterOptions()) {
    cells_.fill(0x1F20);  // blanks, white on blue
  }
  void Set(int column, int row, uint8_t ch, uint8_t attr) {
    cells_[(row - 1) * kScreenColumns + column - 1] = static_cast<uint16_t>(ch | attr << 8);
  }
  std::string Render(int rows = 25) {
    std::string out;
    writer_.Render(cells_.data(), rows, cursor_, &out);
    return out;
  }
  std::array<uint16_t, kScreenCells> cells_{};
  CursorState cursor_;
  ScreenWriter writer_;
};

TEST_F(ScreenWriterTest, FirstFrameClearsAndDrawsEveryCell) {
  Set(1, 1, 0xC9, 0x1F);
  Set(80, 25, 0xBC, 0x1F);
  const std::string out = Render();
  EXPECT_EQ(out.find("\x1b[0m\x1b[H\x1b[2J"), 0u);
  EXPECT_NE(out.find("\x1b[0;97;44m╔"), std::string::npos);
  EXPECT_NE(out.find("╝"), std::string::npos);
  EXPECT_TRUE(writer_.valid());
  // Nothing changed: nothing to send.
  EXPECT_EQ(Render(), "");
}

TEST_F(ScreenWriterTest, OneChangedCellIsOneMoveAndOneCharacter) {
  Render();
  Set(10, 5, 'x', 0x1F);
  cursor_.column = 11;  // the cursor right after the typed character
  cursor_.row = 5;
  // The cursor was left at (1,1); after writing it stands where it must.
  EXPECT_EQ(Render(), "\x1b[5;10Hx");
  Set(11, 5, 'y', 0x1F);
  cursor_.column = 12;
  EXPECT_EQ(Render(), "y");
}

TEST_F(ScreenWriterTest, ColourChangesOnlyWhenTheAttributeDiffers) {
  Render();
  Set(1, 2, 'a', 0x4E);
  Set(2, 2, 'b', 0x4E);
  Set(3, 2, 'c', 0x1F);
  EXPECT_EQ(Render(), "\x1b[2H\x1b[0;93;41mab\x1b[0;97;44mc\x1b[H");
}

TEST_F(ScreenWriterTest, ShortGapsAreRewrittenLongOnesJumped) {
  Render();
  Set(1, 3, 'a', 0x1F);
  Set(4, 3, 'b', 0x1F);   // two unchanged blanks between: rewritten
  Set(20, 3, 'c', 0x1F);  // far: a forward jump
  EXPECT_EQ(Render(), "\x1b[3Ha  b\x1b[15Cc\x1b[H");
}

TEST_F(ScreenWriterTest, CharacterZeroShowsBlank) {
  Render();
  Set(2, 1, 0, 0x1F);
  Set(3, 1, 0xC4, 0x1F);
  // The blank before it is rewritten: shorter than a move.
  EXPECT_EQ(Render(), "  ─\x1b[H");
}

TEST_F(ScreenWriterTest, TheCursorMovesAndChangesShape) {
  Render();
  cursor_.column = 40;
  cursor_.row = 13;
  cursor_.shape = CursorShape::kInsert;
  EXPECT_EQ(Render(), "\x1b[13;40H\x1b[?25h\x1b[2 q");
  cursor_.shape = CursorShape::kHidden;
  EXPECT_EQ(Render(), "\x1b[?25l");
  cursor_.shape = CursorShape::kNormal;
  EXPECT_EQ(Render(), "\x1b[?25h\x1b[0 q");
}

TEST_F(ScreenWriterTest, InvalidateAndOtherRowCountsRedraw) {
  Render();
  writer_.Invalidate();
  EXPECT_FALSE(writer_.valid());
  EXPECT_EQ(Render().find("\x1b[2J"), 7u);
  EXPECT_NE(Render(50).find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(Render(50), "");
}

TEST_F(ScreenWriterTest, BottomRightCellLeftAloneWhereItWouldScroll) {
  WriterOptions options;
  options.skip_bottom_right = true;
  ScreenWriter writer(options);
  std::string out;
  writer.Render(cells_.data(), 25, cursor_, &out);
  Set(80, 25, 'z', 0x1F);
  Set(79, 25, 'y', 0x1F);
  out.clear();
  writer.Render(cells_.data(), 25, cursor_, &out);
  EXPECT_EQ(out, "\x1b[25;79Hy\x1b[H");
}

TEST_F(ScreenWriterTest, WritingTheLastColumnForgetsWhereTheCursorIs) {
  Render();
  Set(80, 7, 'q', 0x1F);
  cursor_.column = 1;
  cursor_.row = 8;
  // After the last column the cursor is placed absolutely, never assumed.
  EXPECT_EQ(Render(), "\x1b[7;80Hq\x1b[8H");
}

}  // namespace
}  // namespace zr::platform
