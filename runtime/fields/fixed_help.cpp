/*
 * Builds the fixed help windows from text tables. Each public routine hands a position, a title
 * and its table to MakeHelpWindow, which takes the window's size from the table, so changing a
 * text also changes its window. The caller owns the returned handle and must test it, since it is
 * empty when no window could be made.
 */
#include "runtime/fields/fixed_help.h"

#include <span>
#include <string>

#include "runtime/screen/attributes.h"

namespace zr::fields {

// The first line sets the window's width (57 here), so the blanks that pad the other lines to the
// same length must be kept.
const std::array<std::string_view, 4> kPickCharHelpLines = {
    " Use the cursor arrow keys to move the cursor block over ",
    " the character you desire,  then press the  <Enter> key. ",
    " You may also  select  any  character from the  standard ",
    " keyboard by pressing that key.  Press  <Esc> to  Abort. ",
};

// The escapes \x18 and \x19 are the up and down arrows of code page 437 and fill one cell each. A
// hex escape runs on through any hex digits after it, so the comma and the blank also serve to end
// them.
const std::array<std::string_view, 11> kManualCommandsLines = {
    " \x18,\x19 ..................... Scroll Up and Down.                           ",
    " Home, End ............... Go to the Top and Bottom of the current page. ",
    " PgDn, PgUp .............. Go to the Next and Previous Page.             ",
    " Ctrl PgDn, Ctrl PgUp .... Go to the Next and Previous Chapter.          ",
    " Ctrl Home, Ctrl End ..... Go to the First and Last Chapter.             ",
    " P(n) .................... Enter the Page No. to Jump to.                ",
    " C(n) .................... Enter the Chapter No. to Jump to.             ",
    " F8 ...................... Go to the Overview to select a page.          ",
    " F9 ...................... Go to the Index to select a page.             ",
    " Ctrl P .................. Print Manual.  Print Pages, Chapters, etc.    ",
    " ESC ..................... Leave the Online Manual.                      ",
};

// The blanks at the line ends bring each line to 40 characters.
const std::array<std::string_view, 6> kChooseHelpLines = {
    " Select  one of the  choices  listed in ",
    " the choose box,  by either  moving the ",
    " highlight bar over the required choice ",
    " and  pressing enter,  or  pressing the ",
    " character  that  corresponds  to  the  ",
    " first letter of the required choice.   ",
};

namespace {

// Creates a fixed help window (closed) and writes its lines in the fill
// attribute (attribute 0 keeps the cells' own).
screen::WindowHandle MakeHelpWindow(screen::Screen& screen, int column, int row,
                                    std::string_view title,
                                    std::span<const std::string_view> lines) {
  // Only the first line is measured, and the table must not be empty, because front() has no
  // meaning then.
  const int width = static_cast<int>(lines.front().size());
  const int height = static_cast<int>(lines.size());
  screen::WindowHandle window = screen.WinMake({.column = column,
                                                .row = row,
                                                .width = width,
                                                .height = height,
                                                .fill_attribute = screen::kHelpWindowFill,
                                                .border_attribute = screen::kHelpWindowBorder,
                                                .shadow_attribute = screen::kHelpWindowShadow,
                                                .border = screen::kSingleFrame,
                                                .title_position = 1,
                                                .title = title});
  // Without a window there is nothing to write into; the empty handle tells the caller.
  if (!window) return window;
  for (int i = 0; i < height; ++i) {
    screen.WinWrite(lines[static_cast<size_t>(i)], 0, 1, i + 1, window.get());
  }
  return window;
}

}  // namespace

// In code page 437 \xB4 and \xC3 are single-line frame pieces that join a line on the left and on
// the right, so the title looks set into the frame.
screen::WindowHandle PickCharHelp(screen::Screen& screen) {
  return MakeHelpWindow(screen, 12, 17, "\xB4 Pick Character \xC3", kPickCharHelpLines);
}

screen::WindowHandle ManualCommandsHelp(screen::Screen& screen) {
  return MakeHelpWindow(screen, 4, 9, "\xB4 Manual Commands \xC3", kManualCommandsLines);
}

// Here \xC4, the plain horizontal line, stands on both sides of the title.
screen::WindowHandle ChooseHelp(screen::Screen& screen) {
  return MakeHelpWindow(screen, 20, 10, "\xC4 Choose Help \xC4", kChooseHelpLines);
}

}  // namespace zr::fields
