/*
 * Checks how pictures are fitted, encoded and recorded, with no real terminal needed. A table
 * gives FitImage its cases, the symbol output is searched for its cursor moves, and a headless
 * console is asked about the picture it was given. Solid makes the pixels for these tests.
 */
#include "runtime/platform/console/image_output.h"

#include <gtest/gtest.h>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"

namespace zr::platform {
namespace {

// The buffer has exactly the four bytes a pixel that EncodeImage insists on; alpha is 200 as well.
ImagePixels Solid(int w, int h) {
  ImagePixels p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<size_t>(w) * h * 4, 200);
  return p;
}

TEST(ImageOutput, FitKeepsProportionsAndCentres) {
  // The first case, 160x200, measures 160 by 100 in unknown cells; scale 0.2 gives 32x20, and
  // column 2 + (78 - 32) / 2 = 25.
  const ImageArea area{2, 4, 78, 20};
  const struct {
    int w, h;
    ImageTerminal t;
    ImageArea fitted;
  } cases[] = {
      // Cells twice as tall as wide when the terminal does not tell.
      {160, 200, {}, {25, 4, 32, 20}},
      {240, 160, {}, {11, 4, 60, 20}},
      {4000, 100, {}, {2, 13, 78, 1}},
      // 10 x 20 pixel cells as the terminal reports them.
      {200, 400, {"xterm", 256, false, 10, 20}, {31, 4, 20, 20}},
  };
  for (const auto& c : cases) {
    const ImageArea f = FitImage(Solid(c.w, c.h), area, c.t);
    EXPECT_EQ(f.column, c.fitted.column) << c.w << "x" << c.h;
    EXPECT_EQ(f.row, c.fitted.row) << c.w << "x" << c.h;
    EXPECT_EQ(f.width, c.fitted.width) << c.w << "x" << c.h;
    EXPECT_EQ(f.height, c.fitted.height) << c.w << "x" << c.h;
  }
  EXPECT_EQ(FitImage(ImagePixels{}, area, {}).width, 0);
}

TEST(ImageOutput, SymbolsArePlacedRowByRow) {
  const ImageArea at{11, 5, 12, 3};
  // COLORTERM can still change the colours here, so the checks keep to cursor moves and the final
  // reset.
  const std::string out = EncodeImage(Solid(24, 12), at, ImageMode::kSymbols, {"xterm", 16});
  ASSERT_FALSE(out.empty());
  for (int row = 5; row <= 7; ++row) {
    EXPECT_NE(out.find("\x1b[" + std::to_string(row) + ";11H"), std::string::npos) << row;
  }
  EXPECT_EQ(out.find("\x1b[8;11H"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[0m");
  EXPECT_TRUE(EncodeImage(Solid(24, 12), at, ImageMode::kNone, {}).empty());
  EXPECT_EQ(ChooseImageMode("sixel"), ImageMode::kSixel);
  EXPECT_EQ(ChooseImageMode("none"), ImageMode::kNone);
}

TEST(ImageOutput, HeadlessConsoleRecordsWhatWouldBeShown) {
  VirtualClock clock(LocalTime{2024, 5, 1, 9, 0, 0, 0, 3});
  HeadlessConsole console(&clock, "");
  EXPECT_EQ(console.image(), nullptr);
  console.ShowImage(Solid(3, 2), ImageArea{2, 4, 78, 20}, "clock.png");
  ASSERT_NE(console.image(), nullptr);
  EXPECT_NE(FormatSnapshot(console.TakeSnapshot("x"))
                .find("\n--- image clock.png at 2,4 size 78x20 cells pixels 3x2 checksum "),
            std::string::npos);
  console.ClearImage();
  EXPECT_EQ(console.image(), nullptr);
  EXPECT_EQ(FormatSnapshot(console.TakeSnapshot("y")).find("--- image"), std::string::npos);
  // The history keeps the picture after ClearImage has removed the current one.
  ASSERT_EQ(console.images().size(), 1u);
}

}  // namespace
}  // namespace zr::platform
