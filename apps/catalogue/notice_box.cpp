/*
 * Builds a framed window one line high, writes the text into it and only then opens it, handing
 * the window to the caller. Frame, inside and text share one attribute, so the box has a single
 * colour scheme.
 */
#include "apps/catalogue/notice_box.h"

#include "runtime/screen/video.h"

namespace zr::catalogue {

screen::WindowHandle ShowNoticeBox(screen::Screen& screen, int column, int row, int width,
                                   std::string_view text, uint8_t shadow) {
  screen::WindowHandle box = screen.WinMake({.column = column,
                                             .row = row,
                                             .width = width,
                                             .height = 1,
                                             .fill_attribute = kNoticeBoxAttribute,
                                             .border_attribute = kNoticeBoxAttribute,
                                             .shadow_attribute = shadow,
                                             .border = screen::kSingleFrame,
                                             .title_position = 1});
  // Without a window there is nothing to write into or open, so the empty handle goes back at
  // once.
  if (!box) return box;
  screen.WinWrite(screen::LiteralText(text), kNoticeBoxAttribute, 1, 1, box.get());
  screen.WinSetOpen(box.get(), true);
  return box;
}

}  // namespace zr::catalogue
