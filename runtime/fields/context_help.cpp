/*
 * Runs a modal help loop: a window is opened, one key is read and the window is closed, with
 * another round only after F1 has opened the manual from a caller's window. With no window given,
 * a one-line box is built here and lasts just for the call. The manual hook in context.fields
 * decides both whether F1 leads anywhere and whether the bottom frame carries the mark.
 */
#include "runtime/fields/context_help.h"

#include "runtime/fields/picture.h"
#include "runtime/platform/console.h"
#include "runtime/screen/attributes.h"

namespace zr::fields {
namespace {

namespace key = screen::key;
using platform::CursorKeeper;

// Shows an opened help window's manual mark on its bottom frame.
void ShowManualMark(const FieldContext& context, const screen::Window& window) {
  // The frame adds two columns to view_width and the total must exceed 20: 19 inner columns get
  // the 18-character mark, 18 do not.
  if (!context.fields.manual.IsAvailable() || !window.has_frame() || window.view_width + 2 <= 20) {
    return;
  }
  context.screen.WinWrite(kOnlineManualMark, window.border_attribute, window.view_column,
                          window.view_row + window.view_height, nullptr);
}

}  // namespace

screen::Window* ContextHelp(const FieldContext& context, screen::Window* help) {
  screen::Screen& screen = context.screen;
  CursorKeeper cursor(screen.console());
  screen::Window* box = nullptr;
  screen::Window* window = help;
  if (window == nullptr) {
    box = screen.WinCreate({.column = 10,
                            .row = 12,
                            .width = 61,
                            .height = 1,
                            .fill_attribute = screen::kHelpWindowFill,
                            .border_attribute = screen::kHelpWindowBorder,
                            .shadow_attribute = screen::kHelpWindowShadow,
                            .border = screen::kHelpWindowFrame,
                            .title_position = 1});
    // A failed creation returns without reading a key; the result is the same nullptr as after a
    // normal call without a help window.
    if (box == nullptr) return nullptr;
    screen.WinWrite(LiteralText(kNoHelpText), 0, 2, 1, box);
    window = box;
  }
  for (;;) {
    screen.WinSetOpen(window, true);
    // Drawn on every pass, since the loop closes the window after each key.
    ShowManualMark(context, *window);
    const uint8_t k = context.keyboard.KbdRead();
    const bool f1 = context.keyboard.extended() == key::kF1 && k == key::kF1;
    // Closed before the key is acted on, so that the manual does not open over the help window.
    screen.WinSetOpen(window, false);
    if (!f1 || !context.fields.manual.IsAvailable()) break;
    context.fields.manual.open();
    if (help == nullptr) break;
  }
  screen.WinDispose(box);
  return help;
}

}  // namespace zr::fields
