// Pictures on a real terminal: what is sent to draw pixels over an area of
// cells, made by libchafa.
//
// Modes: sixel or the kitty graphics protocol where the terminal supports
// them (chafa's terminal database, asked with the environment), else
// Unicode block symbols in the terminal's colours (true colour when
// COLORTERM says so, else 256, 16 or two colours), or nothing. The setting
// ZRIMAGES=kitty|sixel|symbols|none chooses a mode instead.
#pragma once

#include <string>

#include "runtime/platform/console.h"

namespace zr::platform {

enum class ImageMode { kNone, kSymbols, kSixel, kKitty };

struct ImageTerminal {
  std::string term;             // TERM
  int colours = 16;             // the terminal's colours
  bool monochrome = false;      // NO_COLOR or no colours
  int cell_width_px = 0;        // a cell's size in pixels (0: not known)
  int cell_height_px = 0;
};

// ZRIMAGES when set to one of the mode names, else what chafa detects.
ImageMode ChooseImageMode(const char* setting);

// The area's cells that the picture takes when scaled to fit, centred, its
// proportions kept (cells taken as twice as tall as wide when their pixel
// size is not known).
ImageArea FitImage(const ImagePixels& pixels, const ImageArea& area, const ImageTerminal& t);

// The bytes that draw the picture over fitted (cursor moves included; they
// end with the colours reset). Empty for kNone or no pixels.
std::string EncodeImage(const ImagePixels& pixels, const ImageArea& fitted, ImageMode mode,
                        const ImageTerminal& t);

// What removes pictures of the kitty protocol (the other modes are painted
// over by the cells).
inline constexpr const char* kKittyDeleteImages = "\x1b_Ga=d\x1b\\";

}  // namespace zr::platform
