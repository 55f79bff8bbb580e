/*
 * Gives the text of the help option as one fixed string. Nothing in it is computed from the
 * parsers or the format limits, so a new directive, a changed limit or another file extension has
 * to be entered here by hand. The usage comes first, then the rules common to the sources, then
 * one part with an example for each of the four kinds.
 */
#include "tools/zrc/compiler.h"

namespace zr::zrc {

// The string starts with the program's name, with no empty line before it, and ends with a line
// break, so a caller can print it as it is. It holds a box-drawing character in the repeat
// example, so this source file has to stay in UTF-8, and a console using another encoding may show
// that character wrongly.
std::string HelpText() {
  // In a raw literal, backslashes such as those of \" and \xHH reach the reader as typed, and so
  // does every blank at the start of a line. The literal ends at the first closing parenthesis
  // directly followed by a double quote, so the text must not contain that pair unless a delimiter
  // is added at both ends. A C++ comment written inside would be printed, and the # remarks in the
  // examples are part of the help.
  return R"(zrc - the resource compiler of the collector's catalogue

Usage:
  zrc SOURCE -o OUTPUT        compile a text source into a support file
  zrc --decompile FILE        write the source of a support file to stdout
      [--kind screen|menu|manual|printer]   when the name does not tell
  zrc --help                  this text

Sources are UTF-8; every character must exist in code page 437 (box
drawing, accented letters, the pictures of bytes 1..31 all do). The first
directive names the kind. "#" begins a comment line. Errors are reported as
FILE:LINE: message, and no output file is written.

Common to all: colours are "FOREGROUND on BACKGROUND" [blink] with the
names black blue green cyan red magenta brown light-grey dark-grey
light-blue light-green light-cyan light-red light-magenta yellow white
(backgrounds: the first eight), or a number (31, 0x1F, 1Fh). Quoted texts
know \" \\ \t \n \r \f \e and \xHH (the byte HH).

Screen and help files (.ZRW .ZRH .DSW .DSH):
  screen-file
  lines 25
  background " " white on black
  main-window                      # optional
    at 1 1
    size 80 25
    fill white on blue
    frame none
  end
  status date 3 1 0                # date, time, lock, path: column row extra
  window 1
    at 2 3                         # inside's top-left column and row
    size 76 17                     # inside width and height
    fill white on blue
    border yellow on blue
    shadow dark-grey on black      # or: none
    frame single                   # single, double, none, "8 characters"
    title " Item " top-centre      # top-, bottom-, left-, right- with
    text                           #   -left/-centre/-right, -top/-bottom
      paint a black on light-grey
      | Type of Item     Hello
      ~                  aaaaa     # letters under a row paint its cells
    end
    put 2 5 yellow on blue "exact text item"
  end
Each run of a row becomes one text item; runs in the block's colour lose
their outer blanks. Without size a window fits its texts; without at it is
centred on 80 x 25.

Menu files (.DMU .MEN):
  menu-file
  version 02                       # or: none (old 5-byte item heads)
  lines 25
  background " " white on black
  position date 3 1 0              # path, date, clock, lock
  title-window ... end             # optional, window as above
  menu 1 bar                       # or: pull-down
    at 1 1
    size 80 1
    fill black on cyan
    frame none
    item-colour black on cyan
    unavailable-colour dark-grey on cyan
    hot-colour red on cyan
    highlight-colour white on blue
    item "&Records" M 2            # & marks the hot letter; kind; argument
      level 0                      # also: at, ceiling, hot-key "R", run Y,
      help                         #   directory "...", parameters "..."
        |Adds, edits and deletes items.
      end
    end
  end
Items without at are laid out as the menu engine expects; a menu without
size fits its items. help-window ... end gives a help window in full.
run Y (or yes) makes the hand-over of the item end the menu program with
exit code 98, run N (or no, or none) with 99; a number stores that byte.

Manuals (.MAN):
  manual
  title "The Collector's Manual"
  style heading yellow on blue
  chapter "Getting Started"
  page "Welcome"
    index "Welcome"
    see "Adding Items"
    |{heading}Welcome
    |Plain text, {light-cyan on blue}coloured{white on blue} text,
    |{=yellow on blue}colour that carries on, {40*─} repeated characters.
The overview (chapters and titled pages) and the index (entries sorted
without regard to case, with their pages) are built by the compiler.

Printer definitions (ZRPRINT.DEF):
  printer-definitions
  code N "" ""                     # code, text before, text after a line
)";
}

}  // namespace zr::zrc
