/*
 * Turns RGBA pixels into the bytes that draw them on a terminal, with libchafa doing the
 * conversion. ChooseImageMode settles the output form, FitImage reduces an area of cells to the
 * picture's shape, and EncodeImage takes both results and returns one string without writing it
 * anywhere. Nothing is kept between calls: the environment is read again each time the terminal is
 * detected. FitImage's result should go to EncodeImage unchanged, because its column and row
 * become the cursor position and its width and height the size of chafa's canvas.
 */
#include "runtime/platform/console/image_output.h"

#include <chafa.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zr::platform {

namespace {

// chafa's terminal information for this environment, freed on leaving.
struct TermInfo {
  // g_get_environ hands over its own copy of the environment, so it is freed as soon as detection
  // has read it.
  TermInfo() {
    gchar** env = g_get_environ();
    info = chafa_term_db_detect(chafa_term_db_get_default(), env);
    g_strfreev(env);
  }
  ~TermInfo() {
    if (info != nullptr) chafa_term_info_unref(info);
  }
  // A copy would release the same info a second time in its destructor.
  TermInfo(const TermInfo&) = delete;
  TermInfo& operator=(const TermInfo&) = delete;
  ChafaTermInfo* info = nullptr;
};

}  // namespace

ImageMode ChooseImageMode(const char* setting) {
  // The names are compared with their case, so "Kitty" is not a choice: it goes on to detection,
  // as null and empty settings do.
  if (setting != nullptr && *setting != '\0') {
    if (std::strcmp(setting, "kitty") == 0) return ImageMode::kKitty;
    if (std::strcmp(setting, "sixel") == 0) return ImageMode::kSixel;
    if (std::strcmp(setting, "symbols") == 0) return ImageMode::kSymbols;
    if (std::strcmp(setting, "none") == 0) return ImageMode::kNone;
  }
  TermInfo t;
  if (t.info == nullptr) return ImageMode::kSymbols;
  // Kitty is asked for before sixel, so a terminal with both gets kitty.
  if (chafa_term_info_have_seq(t.info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    return ImageMode::kKitty;
  }
  if (chafa_term_info_have_seq(t.info, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return ImageMode::kSixel;
  return ImageMode::kSymbols;
}

ImageArea FitImage(const ImagePixels& pixels, const ImageArea& area, const ImageTerminal& t) {
  // The zero-sized result is one that EncodeImage answers with an empty string. Leaving here also
  // keeps zero out of the divisions below.
  if (pixels.width <= 0 || pixels.height <= 0 || area.width <= 0 || area.height <= 0) {
    return ImageArea{area.column, area.row, 0, 0};
  }
  const double cell_w = t.cell_width_px > 0 ? t.cell_width_px : 1.0;
  const double cell_h = t.cell_height_px > 0 ? t.cell_height_px : 2.0;
  // The picture's width and height measured in cells at the same scale.
  const double w = pixels.width / cell_w;
  const double h = pixels.height / cell_h;
  // The smaller ratio lets both sides fit. A 240x160 picture in 78x20 cells of unknown size
  // measures 240 by 80, so the scale is min(0.325, 0.25) = 0.25 and the result 60x20.
  const double scale = std::min(area.width / w, area.height / h);
  ImageArea fitted;
  // Adding 0.5 rounds to the nearest cell, and the clamp keeps a very flat or narrow picture at
  // least one cell thick.
  fitted.width = std::clamp(static_cast<int>(w * scale + 0.5), 1, area.width);
  fitted.height = std::clamp(static_cast<int>(h * scale + 0.5), 1, area.height);
  // When the spare cells are odd in number, the extra one falls to the right or below.
  fitted.column = area.column + (area.width - fitted.width) / 2;
  fitted.row = area.row + (area.height - fitted.height) / 2;
  return fitted;
}

std::string EncodeImage(const ImagePixels& pixels, const ImageArea& fitted, ImageMode mode,
                        const ImageTerminal& t) {
  // The buffer must hold exactly four bytes a pixel, since chafa reads it by width, height and row
  // length alone. The cast makes the product size_t, not int.
  if (mode == ImageMode::kNone || pixels.width <= 0 || pixels.height <= 0 || fitted.width <= 0 ||
      fitted.height <= 0 ||
      pixels.rgba.size() != static_cast<size_t>(pixels.width) * pixels.height * 4) {
    return "";
  }
  // The chafa objects made from here on are released by hand after printing, so a return added in
  // between would leak them.
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, fitted.width, fitted.height);
  ChafaSymbolMap* symbols = nullptr;
  switch (mode) {
    case ImageMode::kKitty:
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
      break;
    case ImageMode::kSixel:
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
      break;
    default: {
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
      const char* colorterm = std::getenv("COLORTERM");
      const bool truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                                      std::strcmp(colorterm, "24bit") == 0);
      // Monochrome outranks COLORTERM, which outranks the colour count. Counts from 16 to 255 keep
      // this 16-colour default.
      ChafaCanvasMode canvas = CHAFA_CANVAS_MODE_INDEXED_16;
      if (t.monochrome) {
        canvas = CHAFA_CANVAS_MODE_FGBG;
      } else if (truecolor) {
        canvas = CHAFA_CANVAS_MODE_TRUECOLOR;
      } else if (t.colours >= 256) {
        canvas = CHAFA_CANVAS_MODE_INDEXED_240;
      } else if (t.colours < 16) {
        canvas = CHAFA_CANVAS_MODE_INDEXED_8;
      }
      chafa_canvas_config_set_canvas_mode(config, canvas);
      symbols = chafa_symbol_map_new();
      // The Linux console's font has the half blocks; other terminals draw
      // every block symbol.
      const bool linux_console = t.term.rfind("linux", 0) == 0;
      chafa_symbol_map_add_by_tags(symbols, linux_console
                                                ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_HALF |
                                                                  CHAFA_SYMBOL_TAG_SPACE)
                                                : ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK |
                                                                  CHAFA_SYMBOL_TAG_SPACE));
      chafa_canvas_config_set_symbol_map(config, symbols);
      break;
    }
  }
  if (t.cell_width_px > 0 && t.cell_height_px > 0) {
    chafa_canvas_config_set_cell_geometry(config, t.cell_width_px, t.cell_height_px);
  }
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, pixels.rgba.data(),
                               pixels.width, pixels.height, pixels.width * 4);
  TermInfo term;
  GString* printed = chafa_canvas_print(canvas, term.info);
  const std::string body(printed->str, printed->len);
  g_string_free(printed, TRUE);
  chafa_canvas_unref(canvas);
  if (symbols != nullptr) chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);

  auto move = [](int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  };
  std::string out;
  if (mode == ImageMode::kSymbols) {
    // One line of symbols a row, each placed by a cursor move.
    int row = fitted.row;
    size_t at = 0;
    // The row limit also drops the empty piece left by a trailing newline. Allowing at to equal
    // the size lets an empty body still give one cursor move.
    while (at <= body.size() && row < fitted.row + fitted.height) {
      size_t end = body.find('\n', at);
      if (end == std::string::npos) end = body.size();
      out += move(row, fitted.column);
      out.append(body, at, end - at);
      at = end + 1;
      ++row;
    }
  } else {
    out = move(fitted.row, fitted.column) + body;
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace zr::platform
