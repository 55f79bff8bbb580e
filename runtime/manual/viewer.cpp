/*
 * Shows a manual one page at a time and lets the reader scroll, jump, and pick pages from an
 * overview, a searchable index or a cross-reference menu. Open makes the windows and draws the
 * page, then Run feeds keys to HandleKey until one ends the viewer. The lists draw into the page
 * window itself and hand a page number to GoToChosen, which draws a page over them. The free
 * functions read coded texts and lay out list screens; the counting ones record where each screen
 * starts. Page, scroll and line offsets live in the ManualView.
 */
#include "runtime/manual/viewer.h"

#include <algorithm>

#include "runtime/fields/dialogs.h"
#include "runtime/fields/fixed_help.h"
#include "runtime/manual/manual_print.h"
#include "runtime/menus/menu_engine.h"
#include "runtime/menus/menu_set.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::manual {

namespace key = screen::key;

namespace {

// Opens a code in a coded text. A literal 255 therefore cannot stand bare in such a text and has
// to be written as a code itself.
constexpr char kCode = '\xFF';
constexpr uint8_t kHeadingOpen = 174;   // «
constexpr uint8_t kHeadingClose = 175;  // »
// Splitting an index line needs a column wide enough to keep some of it.
constexpr int kNarrowestSplitColumn = 11;

// One character cell run of a coded text as the screen writer reads it:
// the colour codes before it and the character with its repeat count.
struct CodedUnit {
  int colour = -1;   // the last colour code's attribute, -1: none
  int carried = -1;  // the last 255 2 a code's attribute, -1: none
  uint8_t character = ' ';
  int repeat = 1;
};

// Reads a coded text exactly as the screen writer does: 255 0 a and 255 2 a
// set the colour for the character after them, 255 1 n c repeats, 255 x is
// x, and a 255 with fewer than three bytes after it ends the text. Calls
// visit with each unit; a visit giving false stops the walk.
template <typename Visit>
void ForEachUnit(std::string_view text, Visit&& visit) {
  // The bytes are read unsigned: where char is signed, a 255 would come out as -1 and the tests
  // against 255 would never match.
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  size_t i = 0;
  while (i < text.size()) {
    CodedUnit unit;
    uint8_t character = byte(i++);
    // Colour codes can follow one another before a character, so the loop runs on until it has a
    // character that is not 255 or a code that supplies one. A later colour replaces an earlier
    // one in the same unit.
    while (character == 255) {
      // The check for three bytes covers the longest read below, a code with its argument and the
      // character after it, so none of the reads in this round can pass the end of the text.
      if (text.size() - i < 3) return;
      const uint8_t code = byte(i++);
      if (code == 0 || code == 2) {
        unit.colour = byte(i++);
        if (code == 2) unit.carried = unit.colour;
        character = byte(i++);
      } else if (code == 1) {
        // The repeated character is taken as it stands, even when it is 255. This is what lets 255
        // 1 1 255 mean one literal 255. The count may be 0, which gives a unit that covers no
        // cells.
        unit.repeat = byte(i++);
        character = byte(i++);
        break;
      } else {
        character = code;
        break;
      }
    }
    unit.character = character;
    if (!visit(unit)) return;
  }
}

// The inverse of ForEachUnit for one unit, with the repeat passed in so that a caller can shorten
// a run. The repeat has to lie between 1 and 255 because it is stored in one byte.
void AppendUnit(const CodedUnit& unit, int repeat, std::string* out) {
  if (unit.colour >= 0) {
    out->push_back(kCode);
    out->push_back(unit.carried >= 0 ? '\x02' : '\x00');
    out->push_back(static_cast<char>(unit.colour));
  }
  // A single ordinary character goes out bare. A 255 takes the run form even when it stands once,
  // since a bare one would be read back as the start of a code.
  if (repeat == 1 && unit.character != 255) {
    out->push_back(static_cast<char>(unit.character));
    return;
  }
  out->push_back(kCode);
  out->push_back('\x01');
  out->push_back(static_cast<char>(repeat));
  out->push_back(static_cast<char>(unit.character));
}

// The text cut to cells and padded with a coded run of spaces to them.
std::string FitCoded(std::string_view text, int cells) {
  std::string shown = CutCoded(text, cells);
  int missing = cells - CodedWidth(shown);
  while (missing > 0) {
    // The count of a run is one byte, so wide gaps take several runs: 300 missing cells become a
    // run of 255 and one of 45.
    const int run = std::min(missing, 255);
    shown.push_back(kCode);
    shown.push_back('\x01');
    shown.push_back(static_cast<char>(run));
    shown.push_back(' ');
    missing -= run;
  }
  return shown;
}

// Writes piece into row from column (from 1), cut at the row's end.
void Place(std::string* row, int column, std::string_view piece) {
  // Bytes that would fall past the row's end are dropped one by one, while a column below 1 drops
  // the whole piece. A status text that finds no room in a narrow window is thus cut or left out
  // and never writes outside the row.
  for (size_t i = 0; i < piece.size(); ++i) {
    const size_t at = static_cast<size_t>(column - 1) + i;
    if (column < 1 || at >= row->size()) continue;
    (*row)[at] = piece[i];
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Coded texts

int CodedWidth(std::string_view text) {
  // Counts cells, not bytes: 255 1 10 followed by a dash is four bytes long but ten cells wide,
  // and colour codes add nothing. Padding and cutting have to use this count instead of size().
  int cells = 0;
  ForEachUnit(text, [&](const CodedUnit& unit) {
    cells += unit.repeat;
    return true;
  });
  return cells;
}

// Rebuilds the text unit by unit, so a code is never cut in the middle. A run that crosses the
// limit is shortened: ten dashes cut to 4 cells come out as 255 1 4 and a dash. Codes past the
// limit are lost, which is why a caller that needs the carried colour has to look for it in the
// uncut text.
std::string CutCoded(std::string_view text, int cells) {
  std::string out;
  int used = 0;
  ForEachUnit(text, [&](const CodedUnit& unit) {
    if (used >= cells) return false;
    const int repeat = std::min(unit.repeat, cells - used);
    if (repeat <= 0) return true;  // a run of no cells shows nothing
    AppendUnit(unit, repeat, &out);
    used += repeat;
    return true;
  });
  return out;
}

// Later codes overwrite earlier ones, so the last 255 2 colour in the text wins. When there is
// none, colour is left untouched and the result is false. A colour code with no character after it
// never reaches visit and does not count.
bool CarriedColour(std::string_view text, uint8_t* colour) {
  bool found = false;
  ForEachUnit(text, [&](const CodedUnit& unit) {
    if (unit.carried >= 0) {
      *colour = static_cast<uint8_t>(unit.carried);
      found = true;
    }
    return true;
  });
  return found;
}

// Runs are written out in full and colours dropped, so the result has one byte for each cell.
std::string PlainCoded(std::string_view text) {
  std::string out;
  ForEachUnit(text, [&](const CodedUnit& unit) {
    out.append(static_cast<size_t>(unit.repeat), static_cast<char>(unit.character));
    return true;
  });
  return out;
}

// ---------------------------------------------------------------------------
// Index layout

void SplitIndexLine(std::string_view line, int column_width, std::string* part,
                    std::string* rest) {
  // Looks for a comma at positions w-1 down to w-6, counted from 1, and cuts just before it. With
  // w = 40 and a comma at position 36, part gets 35 bytes and rest begins with the comma. That
  // comma must stay with rest, because PageReferences only finds a reference that has a comma in
  // front of it. The rightmost comma in the range wins, which keeps part as long as possible.
  const int w = column_width;
  int split = 0;
  for (int p = w - 1; p >= w - 6 && p >= 1; --p) {
    if (static_cast<size_t>(p) <= line.size() && line[static_cast<size_t>(p) - 1] == ',') {
      split = p;
      break;
    }
  }
  // Without a comma in reach the cut is fixed: for w = 40 the split is 33 and part keeps 32 bytes.
  // At the narrowest column that is split, 11, it keeps 3 bytes. Two of them may be the indent of
  // a continuation, so each further split still uses up at least one byte of the line.
  if (split == 0) split = w - 7;
  const size_t cut = std::min(line.size(), static_cast<size_t>(std::max(split - 1, 0)));
  part->assign(line.substr(0, cut));
  rest->assign(line.substr(cut));
}

// Everything after a comma, up to the next comma or the end, is one reference. In "Files, 12, 15"
// the first has start 7 and length 2, the second start 11 and length 2. Start counts from 0 in the
// row, so the caller adds it to the row's first column to place the highlight. A comma followed
// only by spaces gives no reference, and text before the first comma is never one.
std::vector<PageReference> PageReferences(std::string_view row_text) {
  std::vector<PageReference> references;
  for (size_t i = 0; i < row_text.size(); ++i) {
    if (row_text[i] != ',') continue;
    size_t end = row_text.find(',', i + 1);
    if (end == std::string_view::npos) end = row_text.size();
    size_t begin = i + 1;
    while (begin < end && row_text[begin] == ' ') ++begin;
    std::string text = screen::StrNoSpaces(row_text.substr(i + 1, end - i - 1));
    if (text.size() > static_cast<size_t>(kReferenceLimit)) text.resize(kReferenceLimit);
    if (text.empty()) continue;
    PageReference reference;
    reference.start = static_cast<int>(begin);
    // The length is that of the row's own text, limited like the reference, and not that of the
    // text with its spaces removed, because it says how many cells on the screen to highlight.
    reference.length = static_cast<int>(std::min<size_t>(kReferenceLimit, end - begin));
    reference.text = std::move(text);
    references.push_back(std::move(reference));
  }
  return references;
}

// Fills two columns of rows cells, stored one after the other: with 20 rows, indexes 0 to 19 are
// the left column and 20 to 39 the right. The start's heading is the letter in force before the
// first line, so a heading is drawn only where the letter rises. The result also says where the
// next screen starts and whether the index ended here.
IndexScreen LayOutIndexScreen(ManualFile& file, const ScreenStart& start, int64_t end,
                              int column_width, int rows) {
  IndexScreen screen;
  rows = std::max(rows, 1);
  screen.rows.resize(static_cast<size_t>(2 * rows));
  uint8_t heading = start.heading;
  int64_t offset = start.offset;
  int row = 1;
  int column = 1;
  // The line whose rest is still to be written, with what stood before it.
  std::string pending;
  // At most one rest waits at a time, and it is written before another line is read. A rest that
  // is still too long is split again, so one line can take several rows and run from the left
  // column into the right.
  bool has_pending = false;
  int pending_line = -1;
  std::vector<uint8_t> heading_before;  // by line
  std::vector<int> heading_row;         // by line: its heading's row, -1: none

  // Writes at the current place and steps on, from the foot of the left column to the top of the
  // right. When column becomes 3 the screen is full and the loop below ends.
  const auto put = [&](IndexRow out) {
    screen.rows[static_cast<size_t>((column - 1) * rows + row - 1)] = std::move(out);
    if (++row > rows) {
      row = 1;
      ++column;
    }
  };

  while (column <= 2) {
    IndexRow out;
    std::string line;
    if (has_pending) {
      line = std::move(pending);
      has_pending = false;
      out.kind = IndexRow::Kind::kLine;
      out.line = pending_line;
    } else if (row <= rows - 2 && offset < end) {
      const int64_t at = offset;
      if (!file.ReadText(&offset, &line)) break;
      out.kind = IndexRow::Kind::kLine;
      out.line = static_cast<int>(screen.line_offsets.size());
      out.first = true;
      screen.line_offsets.push_back(at);
      // Keeps the letter in force before this line, ahead of the update below. If the line is
      // moved to the next screen, its heading can then be drawn again there.
      heading_before.push_back(heading);
      heading_row.push_back(-1);
      const uint8_t first = line.empty() ? ' ' : static_cast<uint8_t>(line[0]);
      // A letter lower than the one before becomes the current one without a heading, and a line
      // that is empty or begins with a space changes nothing. The bytes are compared unsigned and
      // case counts, so 'a' after 'Z' opens a new heading.
      if (first != heading && first != ' ') {
        if (first > heading) {
          IndexRow title;
          title.kind = IndexRow::Kind::kHeading;
          title.text = {static_cast<char>(kHeadingOpen), static_cast<char>(first),
                        static_cast<char>(kHeadingClose)};
          heading_row.back() = (column - 1) * rows + row - 1;
          put(std::move(title));
        }
        heading = first;
      }
    } else {
      out.text = " ";
      put(std::move(out));
      continue;
    }
    // A line as long as the column is split too, so an unsplit one leaves at least one blank cell
    // before the next column. The two spaces put before the rest mark a continuation and count
    // towards its length when it is checked again.
    if (static_cast<int>(line.size()) >= column_width && column_width >= kNarrowestSplitColumn) {
      std::string part;
      std::string rest;
      SplitIndexLine(line, column_width, &part, &rest);
      line = std::move(part);
      pending = "  " + rest;
      has_pending = true;
      pending_line = out.line;
    }
    out.text = std::move(line);
    put(std::move(out));
  }

  screen.next = {offset, heading};
  if (has_pending && pending_line > 0) {
    // The line does not fit on this screen: it goes whole onto the next one
    // (a line that began this screen is cut instead, so the layout always
    // moves on).
    const size_t line = static_cast<size_t>(pending_line);
    // Clears every row the line has used, which may lie in both columns, and below also the
    // heading it brought with it. Otherwise the same entry would show on two screens.
    for (IndexRow& r : screen.rows) {
      if (r.line == pending_line) r = IndexRow{IndexRow::Kind::kBlank, " ", -1, false};
    }
    if (heading_row[line] >= 0) {
      screen.rows[static_cast<size_t>(heading_row[line])] =
          IndexRow{IndexRow::Kind::kBlank, " ", -1, false};
    }
    // Going back to the line's own offset also keeps ended false when it is the last line of the
    // index, so a further screen follows for it.
    screen.next = {screen.line_offsets[line], heading_before[line]};
    screen.line_offsets.resize(line);
  }
  // Judged by next and not by offset, since a line that was moved on has been read but is not
  // shown here.
  screen.ended = screen.next.offset >= end;
  return screen;
}

// Lays out every screen once just to learn where the next one starts, so that any screen can be
// drawn later without those before it. The starts hold only for the same column_width and rows;
// with other sizes the screens would overlap or skip lines. On a read failure the result is false
// and screens holds only the starts found so far.
bool CountIndexScreens(ManualFile& file, int64_t start, int64_t end, int column_width, int rows,
                       std::vector<ScreenStart>* screens) {
  screens->clear();
  ScreenStart at{start, ' '};
  while (true) {
    screens->push_back(at);
    const IndexScreen screen = LayOutIndexScreen(file, at, end, column_width, rows);
    if (file.failed()) return false;
    // A start that does not advance ends the count. With fewer than three rows, for example, no
    // line can be placed, and the loop would otherwise never finish.
    if (screen.ended || screen.next.offset <= at.offset) return true;
    at = screen.next;
  }
}

// ---------------------------------------------------------------------------
// Overview layout

std::string OverviewText(std::string_view title, std::string_view page, int width) {
  // Seven cells are kept for what follows the title: one dot, five for the page number and a
  // closing blank. With a width of 60 the title and its dots fill 53 cells, the number stands in
  // cells 55 to 59 and cell 60 is blank. RunOverview's highlight and the page parsed in
  // LayOutOverviewScreen both rely on these places.
  const size_t lead = static_cast<size_t>(std::max(width - 7, 0));
  std::string text(title.substr(0, std::min(title.size(), lead)));
  text.append(lead - text.size(), '.');
  text += '.';
  std::string number = screen::StrTrimLeft(screen::StrTrimRight(page));
  if (number.size() > 5) number.resize(5);
  text += screen::StrPad(number, 5, false);
  text += ' ';
  return text;
}

// Each entry is three texts in the file: chapter, title and page. They are read together, so a
// failure in any of them ends the screen without a half-filled row. An empty row goes before each
// rise in the chapter number, except at the top of a screen, where last_chapter starts again from
// 0.
OverviewScreen LayOutOverviewScreen(ManualFile& file, int64_t start, int64_t end, int width,
                                    int rows) {
  OverviewScreen screen;
  rows = std::max(rows, 1);
  screen.rows.resize(static_cast<size_t>(rows));
  int row = 1;
  int last_chapter = 0;
  int64_t offset = start;
  while (row <= rows && offset < end) {
    const int64_t at = offset;
    std::string chapter;
    std::string title;
    std::string page;
    if (!file.ReadText(&offset, &chapter) || !file.ReadText(&offset, &title) ||
        !file.ReadText(&offset, &page)) {
      break;
    }
    const int number = screen::StrToInt(chapter);
    if (number > last_chapter) {
      if (row > 1) {
        // The empty row and the entry must both fit; otherwise the entry
        // opens the next screen.
        if (row + 1 > rows) {
          // Steps back over the three texts just read, so the next screen starts with this entry.
          // This happens only when row is above 1, so a screen always takes at least one entry
          // before it hands over.
          offset = at;
          break;
        }
        ++row;
      }
      last_chapter = number;
    }
    OverviewRow& out = screen.rows[static_cast<size_t>(row - 1)];
    out.empty = false;
    out.text = OverviewText(title, page, width);
    // The page is read back from the four cells that RunOverview highlights, so the number opened
    // is the one the reader sees selected. With a width of 60 these are the cells at index 55 to
    // 58. Below 8 cells the row has no room for this layout and the page text itself is used.
    out.page = width >= 8 ? screen::StrToInt(std::string_view(out.text).substr(
                                static_cast<size_t>(width - 5), 4))
                          : screen::StrToInt(page);
    ++row;
  }
  screen.used = row - 1;
  screen.next = {offset, ' '};
  screen.ended = offset >= end;
  return screen;
}

// Works like CountIndexScreens. The heading in each start is a plain space because the overview
// has no letters, and the starts are good only for the same width and rows.
bool CountOverviewScreens(ManualFile& file, int64_t start, int64_t end, int width, int rows,
                          std::vector<ScreenStart>* screens) {
  screens->clear();
  ScreenStart at{start, ' '};
  while (true) {
    screens->push_back(at);
    const OverviewScreen screen = LayOutOverviewScreen(file, at.offset, end, width, rows);
    if (file.failed()) return false;
    if (screen.ended || screen.next.offset <= at.offset) return true;
    at = screen.next;
  }
}

// ---------------------------------------------------------------------------
// Cross references

std::vector<std::string> CrossReferenceParts(std::string_view line) {
  // Splits at '|', trims each part and drops the empty ones, so "Files | | Windows" gives "Files"
  // and "Windows". An empty line gives no parts at all. Only parts that are kept count towards the
  // limit; once it is reached, the rest of the line is ignored.
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= line.size() && parts.size() < format::kMaxCrossReferences) {
    size_t end = line.find('|', begin);
    if (end == std::string_view::npos) end = line.size();
    std::string part = screen::StrTrimLeft(screen::StrTrimRight(line.substr(begin, end - begin)));
    if (part.size() > format::kCrossReferenceCapacity) {
      part.resize(format::kCrossReferenceCapacity);
    }
    if (!part.empty()) parts.push_back(std::move(part));
    begin = end + 1;
  }
  return parts;
}

// The choice menu: one pull-down built in memory, centred on the screen.
int ChooseFromMenu(const ManualContext& context, const std::vector<std::string>& parts) {
  // Returns the chosen part's number from 1, or 0 when there is nothing to choose, the menu cannot
  // be drawn or Esc is pressed.
  if (parts.empty()) return 0;
  screen::Screen& screen = context.fields.screen;
  screen::Keyboard& keyboard = context.fields.keyboard;
  menus::MenuSet set;
  auto menu = std::make_unique<menus::MenuRecord>();
  size_t widest = 0;
  std::vector<std::string> titles;
  for (size_t i = 0; i < parts.size() && i < format::kMaxCrossReferences; ++i) {
    titles.push_back(std::string(1, static_cast<char>('A' + i)) + " - " + parts[i]);
    widest = std::max(widest, titles.back().size());
  }
  // One blank cell on each side of the longest title; the items start at column 2 for the same
  // reason.
  const int width = static_cast<int>(widest) + 2;
  const int height = static_cast<int>(titles.size());
  screen::format::WindowRecord& window = menu->record.window;
  window.id = 1;
  window.width = static_cast<uint8_t>(width);
  window.height = static_cast<uint8_t>(height);
  // Centres the box with its frame: on 80 columns a width of 20 takes 22 cells, which leaves 29 on
  // each side. The text then starts at (80 - 22) / 2 + 2 = 31, one cell inside the frame. The row
  // is worked out the same way but never falls below 2, so that the frame's top edge stays on the
  // screen.
  window.column = static_cast<int16_t>((screen.columns() - (width + 2)) / 2 + 2);
  window.row = static_cast<int16_t>(std::max((screen.rows() - (height + 2)) / 2 + 2, 2));
  window.fill_attribute = kMenuColour;
  window.border_attribute = kMenuColour;
  window.shadow_attribute = kStatusShadow;
  window.border = screen::kSingleFrame;
  window.title_position = 1;
  menu->record.available_attribute = kMenuColour;
  menu->record.unavailable_attribute = kMenuColour;
  menu->record.hot_attribute = kMenuHotColour;
  menu->record.highlight_attribute = kMenuHighlightColour;
  menu->record.bar = 0;
  for (size_t i = 0; i < titles.size(); ++i) {
    auto item = std::make_unique<menus::MenuItem>();
    item->head.column = 2;
    item->head.row = static_cast<uint8_t>(i + 1);
    // The letter put before each title is its hot character, so typing B picks the second entry.
    item->head.hot_position = 1;
    item->head.kind = 'P';
    item->title = titles[i];
    item->menu = menu.get();
    menu->items.push_back(std::move(item));
  }
  const size_t count = menu->items.size();
  // Links the items into a ring, so moving on from the last one leads to the first. Adding count
  // before taking 1 away keeps the unsigned index from wrapping below zero at the first item. A
  // single item becomes its own neighbour on both sides.
  for (size_t i = 0; i < count; ++i) {
    menu->items[i]->next = menu->items[(i + 1) % count].get();
    menu->items[i]->previous = menu->items[(i + count - 1) % count].get();
  }
  menu->first = menu->items.front().get();
  menu->current = menu->first;
  // The plain pointer is taken before the record moves into the set, since menu is null
  // afterwards. The record itself stays where it is in memory, so the items' pointers to it remain
  // good. It is owned by set, which has to outlive the engine's work here.
  menus::MenuRecord* record = menu.get();
  set.menus[1] = std::move(menu);
  set.current_menu = record;
  set.current_item = record->first;

  menus::MenuEngine engine(context.fields, menus::MenuEnvironment{});
  engine.MenuInit();
  engine.MenuDraw(*record);
  if (!record->drawn()) return 0;
  engine.MenuHighlight(set);
  // Turns the set's current item back into its number by comparing addresses. It is called only
  // after Enter or an accepted hot letter, so it reports whatever item the engine has made current
  // by then.
  const auto chosen = [&] {
    for (size_t i = 0; i < count; ++i) {
      if (record->items[i].get() == set.current_item) return static_cast<int>(i) + 1;
    }
    return 0;
  };
  int result = 0;
  while (true) {
    const uint8_t code = keyboard.KbdRead();
    const bool extended = keyboard.extended() != 0;
    if (!extended && code == key::kEsc) break;
    if (!extended && code == key::kEnter) {
      result = chosen();
      break;
    }
    if (extended && (code == key::kUp || code == key::kDown)) {
      engine.MenuVertical(set, code == key::kDown);
      engine.MenuHighlight(set);
    } else if (!extended && engine.MenuHotLetter(set, keyboard.KeyUpper(code))) {
      result = chosen();
      break;
    }
  }
  engine.MenuFree(set);
  return result;
}

// ---------------------------------------------------------------------------
// Viewer

Viewer::Viewer(Manual& manual)
    : manual_(manual), context_(manual.context()), screen_(context_.fields.screen) {}

// Closes the windows in the reverse of the order in which Open made them.
Viewer::~Viewer() {
  status_.reset();
  page_.reset();
}

bool Viewer::Open() {
  const Geometry geometry = manual_.WindowGeometry();
  width_ = geometry.width;
  height_ = geometry.height;
  page_ = screen_.WinMake({.column = 2,
                           .row = 2,
                           .width = width_,
                           .height = height_,
                           .fill_attribute = kWindowColour,
                           .border_attribute = kWindowColour,
                           .border = kPageFrame,
                           .title_position = 1,
                           .title = manual_.tables().title});
  // The two rows of this window are the screen's third-last and second-last, which leaves the last
  // one for the frame: on 25 rows they are 23 and 24. Row 1 holds the status line and row 2 the
  // key help.
  status_ = screen_.WinMake({.column = 2,
                             .row = screen_.rows() - 2,
                             .width = width_,
                             .height = 2,
                             .fill_attribute = kWindowColour,
                             .border_attribute = kWindowColour,
                             .shadow_attribute = kStatusShadow,
                             .border = kStatusFrame,
                             .title_position = 1});
  // Both windows or neither: the later code uses status_ after testing page_ alone, so a page
  // window must not remain without its status window.
  if (!page_ || !status_) {
    status_.reset();
    page_.reset();
    return false;
  }
  screen_.WinSetOpen(page_.get(), true);
  screen_.WinSetOpen(status_.get(), true);
  ShowKeyHelp(kPageKeyHelp);
  // Opens at the page the view remembers, but at its first line. The status row comes after this
  // because it shows the page, the scroll position and the line count that ShowPage sets.
  ShowPage(manual_.view().page, 1);
  if (!CheckFile()) return false;
  ShowStatus();
  return true;
}

void Viewer::Run() {
  if (!page_ || failed_) return;
  screen::Keyboard& keyboard = context_.fields.keyboard;
  while (true) {
    const uint8_t code = keyboard.KbdRead();
    if (!HandleKey(code, keyboard.extended() != 0)) return;
  }
}

// Called after work that reads the file. The first failure it sees is reported through FailRead;
// failed_ then keeps it from being reported twice and makes Run and HandleKey stop.
bool Viewer::CheckFile() {
  if (failed_) return false;
  if (!manual_.file().failed()) return true;
  failed_ = true;
  manual_.FailRead();
  return false;
}

// Only the starting cell is checked here. Callers fit the text to the width with FitCoded first.
// The screen changes when Show is called, so several rows can be written before the reader sees
// any of them.
void Viewer::Put(std::string_view text, uint8_t attribute, int column, int row) {
  if (column < 1 || row < 1 || column > page_->width || row > page_->height) return;
  screen::ScrPutText(column, row, attribute, screen::Direction::kAcross, page_->surface(), text);
}

void Viewer::Paint(int count, uint8_t attribute, int column, int row) {
  if (row < 1 || row > page_->height) return;
  // Only the colour half of each cell is replaced and its character kept, so a highlight can be
  // laid over a row that is already written. Columns outside the window are skipped.
  for (int c = std::max(column, 1); c < column + count && c <= page_->width; ++c) {
    uint16_t& cell = page_->buffer[static_cast<size_t>((row - 1) * page_->width + c - 1)];
    cell = screen::MakeCell(screen::CellCharacter(cell), attribute);
  }
}

void Viewer::Clear() {
  std::fill(page_->buffer.begin(), page_->buffer.end(),
            screen::MakeCell(' ', page_->fill_attribute));
}

void Viewer::Scroll(bool up) {
  const auto width = static_cast<ptrdiff_t>(page_->width);
  std::vector<uint16_t>& cells = page_->buffer;
  if (cells.size() < static_cast<size_t>(width)) return;
  // Up moves the text up, which is what the Down key needs. The two ranges overlap, so the copy
  // has to run from the front when moving up and from the back when moving down; the other way
  // round would repeat one row across the window.
  if (up) {
    std::copy(cells.begin() + width, cells.end(), cells.begin());
  } else {
    std::copy_backward(cells.begin(), cells.end() - width, cells.end());
  }
  // The new row is blanked, keeping its colours.
  const auto first = up ? cells.end() - width : cells.begin();
  for (auto it = first; it != first + width; ++it) {
    *it = screen::MakeCell(' ', screen::CellAttribute(*it));
  }
}

void Viewer::Show() { screen_.WinShow(page_.get()); }

void Viewer::ShowKeyHelp(std::string_view help) {
  screen_.WinWrite(screen::StrCentre(help, width_), kKeyHelpColour, 1, 2, status_.get());
}

void Viewer::ClearStatusRow() {
  screen_.WinWrite(std::string(static_cast<size_t>(width_), ' '), kStatusColour, 1, 1,
                   status_.get());
}

void Viewer::ShowLine(const std::string& line, int row) {
  // The line is drawn in the view's colour, and a carried colour found in it then applies to
  // whichever line is drawn next. The uncut line is searched, so a colour change beyond the
  // window's right edge still takes effect.
  ManualView& view = manual_.view();
  Put(FitCoded(line, width_), view.colour, 1, row);
  uint8_t colour = 0;
  if (CarriedColour(line, &colour)) view.colour = colour;
}

void Viewer::ShowPage(int page, int scroll) {
  ManualView& view = manual_.view();
  const ManualTables& tables = manual_.tables();
  // A page outside the manual leaves the window and the view as they are.
  if (page < 1 || page > tables.page_count()) return;
  view.page = page;
  view.scroll = std::max(scroll, 1);
  view.line_offsets.clear();
  view.cross_references.clear();
  Clear();
  // Lines beyond the 100th are never shown, but the page's cross references
  // are still its last text.
  const bool read = manual_.ReadPage(
      page, static_cast<int>(format::kMaxPageLines),
      [&](int64_t at, const std::string& text) {
        view.line_offsets.push_back(at);
        const int row = static_cast<int>(view.line_offsets.size()) - view.scroll + 1;
        if (row >= 1 && row <= height_) ShowLine(text, row);
        return true;
      },
      &view.cross_references);
  if (read) Show();
}

void Viewer::ShowStatus() {
  const ManualView& view = manual_.view();
  const ManualTables& tables = manual_.tables();
  std::string row(static_cast<size_t>(width_), ' ');
  const std::string chapter = "Chapter" + screen::IntToStr(tables.ChapterOf(view.page), 4) +
                              ", [" + screen::IntToStr(tables.chapter_count(), 0) + "]";
  Place(&row, 2, chapter);
  const bool above = view.scroll > 1;
  // The last line in view is scroll + height - 1. With a height of 20, scroll 1 and 21 lines this
  // gives 20 < 21, so there is more below. The first character of the text marks lines above and
  // the last one marks lines below; with neither, blanks replace the whole text.
  const bool below = view.scroll + height_ - 1 < line_count();
  std::string more(kMoreText);
  if (above || below) {
    if (above) more.front() = '\x18';
    if (below) more.back() = '\x19';
  } else {
    more.assign(kMoreText.size(), ' ');
  }
  Place(&row, (width_ - static_cast<int>(more.size())) / 2 + 1, more);
  const std::string page = "Page" + screen::IntToStr(view.page, 4) + ", [" +
                           screen::IntToStr(tables.page_count(), 0) + "]";
  // Ends the text two cells short of the right edge: in a window 76 wide, 14 characters start at
  // column 61 and end at 74. The pieces are placed from left to right, so in a narrow window this
  // one overwrites the others.
  Place(&row, width_ - 2 - static_cast<int>(page.size()) + 1, page);
  screen_.WinWrite(row, kStatusColour, 1, 1, status_.get());
}

// The lists have drawn over the page window, so the page has to be drawn again even when nothing
// was chosen. They return the current page on Esc, and that case, like a number outside the
// manual, keeps the scroll position. A file that has failed is not read again; HandleKey reports
// it after the key.
void Viewer::GoToChosen(int page) {
  ShowKeyHelp(kPageKeyHelp);
  ManualView& view = manual_.view();
  if (manual_.file().failed()) return;
  if (page >= 1 && page <= manual_.tables().page_count() && page != view.page) {
    ShowPage(page, 1);
  } else {
    ShowPage(view.page, view.scroll);
  }
}

// Handles one key and returns false when the viewer should end: on Esc or once the file has
// failed. Each other key, known or not, goes on to the file check and a fresh status row, so the
// branches need not do either themselves.
bool Viewer::HandleKey(uint8_t code, bool extended) {
  if (failed_ || !page_) return false;
  ManualView& view = manual_.view();
  const ManualTables& tables = manual_.tables();
  const fields::FieldContext& fc = context_.fields;
  const int lines = line_count();
  if (!extended) {
    switch (code) {
      case key::kEsc:
        return false;
      case 'P':
      case 'p': {
        const int n = screen::StrToInt(fields::Prompt(fc, 'N', "Page", "", "4#", "", {}, {}));
        if (n >= 1 && n <= tables.page_count()) ShowPage(n, 1);
        break;
      }
      case 'C':
      case 'c': {
        const int n = screen::StrToInt(fields::Prompt(fc, 'N', "Chapter", "", "4#", "", {}, {}));
        if (n >= 1 && n <= tables.chapter_count()) {
          const int first = tables.ChapterFirstPage(n);
          // A chapter's first page may lie beyond the last page of the manual; such a chapter is
          // passed over and the current page stays.
          if (first <= tables.page_count()) ShowPage(first, 1);
        }
        break;
      }
      case key::kCtrlP:
        RunPrinting(manual_, status_.get());
        break;
      default:
        break;
    }
  } else {
    const int chapter = tables.ChapterOf(view.page);
    const auto show_chapter = [&](int c) {
      const int first = tables.ChapterFirstPage(c);
      if (c >= 1 && c <= tables.chapter_count() && first <= tables.page_count()) {
        ShowPage(first, 1);
      }
    };
    switch (code) {
      case key::kUp:
        if (view.scroll > 1) {
          Scroll(false);
          --view.scroll;
          // A copy of the stored offset is passed, because ReadText moves on the offset it is
          // given and the stored one is needed again. The new top line is number scroll, at index
          // scroll - 1.
          int64_t at = view.line_offsets[static_cast<size_t>(view.scroll - 1)];
          std::string text;
          if (manual_.file().ReadText(&at, &text)) ShowLine(text, 1);
          Show();
        }
        break;
      case key::kDown:
        if (view.scroll + height_ - 1 < lines) {
          Scroll(true);
          ++view.scroll;
          int64_t at = view.line_offsets[static_cast<size_t>(view.scroll + height_ - 2)];
          std::string text;
          if (manual_.file().ReadText(&at, &text)) ShowLine(text, height_);
          Show();
        }
        break;
      case key::kHome:
        ShowPage(view.page, 1);
        break;
      case key::kEnd:
        // Puts the last line on the bottom row: 50 lines in a height of 20 give scroll 31. A page
        // shorter than the window stays at 1.
        ShowPage(view.page, std::max(1, lines - height_ + 1));
        break;
      case key::kPgUp:
        if (view.page > 1) ShowPage(view.page - 1, 1);
        break;
      case key::kPgDn:
        if (view.page < tables.page_count()) ShowPage(view.page + 1, 1);
        break;
      case key::kCtrlPgUp:
        if (chapter > 1) show_chapter(chapter - 1);
        break;
      case key::kCtrlPgDn:
        if (chapter < tables.chapter_count()) show_chapter(chapter + 1);
        break;
      case key::kCtrlHome:
        show_chapter(1);
        break;
      case key::kCtrlEnd:
        show_chapter(tables.chapter_count());
        break;
      case key::kF8:
        GoToChosen(RunOverview());
        break;
      case key::kF9:
        GoToChosen(RunIndex(""));
        break;
      case key::kF7:
        CrossReferences();
        break;
      case key::kF1: {
        screen::WindowHandle help = fields::ManualCommandsHelp(screen_);
        fields::ContextHelp(fc, help.get());
        help.reset();
        break;
      }
      default:
        break;
    }
  }
  if (!CheckFile()) return false;
  ShowStatus();
  return true;
}

// ---------------------------------------------------------------------------
// Overview (F8)

int Viewer::RunOverview() {
  // Returns the page picked, or the current page on Esc or a read failure, which GoToChosen takes
  // as no change. The work is done on a copy of the remembered position. Only Enter stores it
  // back, so leaving with Esc forgets the browsing.
  ManualView& view = manual_.view();
  const ManualTables& tables = manual_.tables();
  const std::vector<ScreenStart>& screens = tables.overview_screens;
  if (screens.empty()) return view.page;
  OverviewPosition position = view.overview;
  if (position.screen < 0 || position.screen >= static_cast<int>(screens.size())) {
    position = OverviewPosition{};
  }
  ShowKeyHelp(kListKeyHelp);
  screen::Keyboard& keyboard = context_.fields.keyboard;
  // Gap rows, unused rows and entries without a page number cannot be selected, so the keys skip
  // them.
  const auto selectable = [](const OverviewScreen& s, int row) {
    return row >= 1 && row <= static_cast<int>(s.rows.size()) &&
           !s.rows[static_cast<size_t>(row - 1)].empty &&
           s.rows[static_cast<size_t>(row - 1)].page != 0;
  };
  const auto first_selectable = [&](const OverviewScreen& s) {
    for (int row = 1; row <= static_cast<int>(s.rows.size()); ++row) {
      if (selectable(s, row)) return row;
    }
    return 0;
  };
  const auto draw_row = [&](const OverviewScreen& s, int row, bool selected) {
    const OverviewRow& r = s.rows[static_cast<size_t>(row - 1)];
    Put(FitCoded(r.empty ? std::string_view() : std::string_view(r.text), width_), kListColour, 1,
        row);
    if (selected) Paint(4, kSelectedColour, width_ - 4, row);
  };

  bool lay_out = true;
  OverviewScreen shown;
  while (true) {
    if (lay_out) {
      // The overview's texts end where the index begins, so index_offset serves as their end.
      shown = LayOutOverviewScreen(manual_.file(), screens[static_cast<size_t>(position.screen)].offset,
                                   tables.header.index_offset, width_, height_);
      if (manual_.file().failed()) return view.page;
      // Row 0 means no selection. Turning to another screen sets it, and this line then picks the
      // first usable row. If the screen has none, it stays 0, nothing is highlighted and Enter is
      // ignored.
      if (!selectable(shown, position.row)) position.row = first_selectable(shown);
      for (int row = 1; row <= height_; ++row) draw_row(shown, row, row == position.row);
      lay_out = false;
    }
    Show();
    const uint8_t code = keyboard.KbdRead();
    const bool extended = keyboard.extended() != 0;
    if (!extended && code == key::kEsc) return view.page;
    if (!extended && code == key::kEnter) {
      if (position.row == 0) continue;
      view.overview = position;
      return shown.rows[static_cast<size_t>(position.row - 1)].page;
    }
    if (!extended) continue;
    int row = position.row;
    switch (code) {
      case key::kUp:
        // Up and Down stay within the screen shown: with no usable row further on, the selection
        // does not move. Only PgUp and PgDn change the screen.
        for (int r = position.row - 1; r >= 1; --r) {
          if (selectable(shown, r)) {
            row = r;
            break;
          }
        }
        break;
      case key::kDown:
        for (int r = position.row + 1; r <= height_; ++r) {
          if (selectable(shown, r)) {
            row = r;
            break;
          }
        }
        break;
      case key::kPgUp:
        if (position.screen > 0) {
          --position.screen;
          position.row = 0;
          lay_out = true;
        }
        break;
      case key::kPgDn:
        if (position.screen + 1 < static_cast<int>(screens.size())) {
          ++position.screen;
          position.row = 0;
          lay_out = true;
        }
        break;
      default:
        break;
    }
    // Within one screen only the old and the new row are drawn again. After a change of screen the
    // layout step above draws them all.
    if (!lay_out && row != position.row) {
      draw_row(shown, position.row, false);
      position.row = row;
      draw_row(shown, position.row, true);
    }
  }
}

// ---------------------------------------------------------------------------
// Index with search (F9)

namespace {

// The rows of an index screen that hold page references, and their
// references.
struct IndexSelection {
  // Points to the caller's screen and does not own it, so that screen has to live as long as this
  // object. The references are worked out once from the rows; when the screen gets new rows, a new
  // selection has to be built.
  const IndexScreen* screen = nullptr;
  std::vector<std::vector<PageReference>> references;  // by row

  explicit IndexSelection(const IndexScreen& s) : screen(&s) {
    for (const IndexRow& row : s.rows) {
      references.push_back(row.kind == IndexRow::Kind::kLine ? PageReferences(row.text)
                                                             : std::vector<PageReference>{});
    }
  }
  int rows() const { return static_cast<int>(references.size()); }
  bool HasReferences(int row) const {
    return row >= 1 && row <= rows() && !references[static_cast<size_t>(row - 1)].empty();
  }
  // Tells whether a position names an existing reference on this screen. Row 0 fails here, so a
  // position without a selection can be passed in; Reference itself checks nothing and needs this
  // test first.
  bool Valid(const IndexPosition& p) const {
    return HasReferences(p.row) && p.reference >= 0 &&
           p.reference < static_cast<int>(references[static_cast<size_t>(p.row - 1)].size());
  }
  // The first row at or after row (from 1) with references; 0: none.
  int NextFrom(int row) const {
    for (int r = std::max(row, 1); r <= rows(); ++r) {
      if (HasReferences(r)) return r;
    }
    return 0;
  }
  int PreviousFrom(int row) const {
    for (int r = std::min(row, rows()); r >= 1; --r) {
      if (HasReferences(r)) return r;
    }
    return 0;
  }
  const IndexRow& Row(int row) const { return screen->rows[static_cast<size_t>(row - 1)]; }
  const PageReference& Reference(const IndexPosition& p) const {
    return references[static_cast<size_t>(p.row - 1)][static_cast<size_t>(p.reference)];
  }
  int Count(int row) const {
    return static_cast<int>(references[static_cast<size_t>(row - 1)].size());
  }
};

}  // namespace

int Viewer::RunIndex(std::string search) {
  ManualView& view = manual_.view();
  const ManualTables& tables = manual_.tables();
  const std::vector<ScreenStart>& screens = tables.index_screens;
  if (screens.empty()) return view.page;
  ManualFile& file = manual_.file();
  const int64_t end = tables.file_size;
  // The index offers its lines in two columns of equal width. An odd width leaves one cell over at
  // the right.
  const int column_width = width_ / 2;
  IndexPosition position = view.index;
  if (position.screen < 0 || position.screen >= static_cast<int>(screens.size())) {
    position = IndexPosition{};
  }
  screen::Keyboard& keyboard = context_.fields.keyboard;

  // The screen shown and its page references, found once per layout.
  IndexScreen shown;
  // Built on the empty screen first, then rebuilt by lay_out. Its pointer stays good because shown
  // is assigned in place and never replaced by another object.
  IndexSelection sel(shown);
  const auto lay_out = [&](int s) {
    shown = LayOutIndexScreen(file, screens[static_cast<size_t>(s)], end, column_width, height_);
    sel = IndexSelection(shown);
    return !file.failed();
  };
  const auto draw_row = [&](int row, const IndexPosition* selected) {
    const int column = (row - 1) / height_;
    const int line = (row - 1) % height_ + 1;
    const int x = column * column_width + 1;
    Put(FitCoded(sel.Row(row).text, column_width), kListColour, x, line);
    if (selected != nullptr && selected->row == row && sel.Valid(*selected)) {
      const PageReference& reference = sel.Reference(*selected);
      Paint(reference.length, kSelectedColour, x + reference.start, line);
    }
  };
  const auto draw = [&](const IndexPosition& p) {
    // Clearing first is needed because the two columns may not cover the last cell of an odd
    // width, where text of the manual page would otherwise remain.
    Clear();
    for (int row = 1; row <= sel.rows(); ++row) draw_row(row, &p);
  };
  // The status row shows the search text from the first change to it (also
  // when a Backspace has emptied it) until another key clears it.
  bool searching = false;
  const auto show_search = [&] {
    ClearStatusRow();
    if (searching) {
      screen_.WinWrite("Search For\"" + search + "\" ", kStatusColour, 2, 1, status_.get());
    }
  };
  // Moves the selection to the first line that sorts at or after the search
  // text, from the screen whose headings reach its first letter on (an empty
  // text: the first line of the index).
  const auto apply_search = [&]() -> bool {
    const std::string wanted = screen::UpperCaseText(search);
    int from = 0;
    if (!wanted.empty()) {
      const uint8_t letter = static_cast<uint8_t>(wanted[0]);
      for (int s = 0; s < static_cast<int>(screens.size()); ++s) {
        // Takes the last screen whose opening letter is still below the wanted one. If screens
        // open under ' ', D, M, M and T, a search for "mouse" starts at the D screen. The first M
        // entries may begin in the middle of it, so starting at a screen that opens under M could
        // miss them.
        if (screen::UpperCase(screens[static_cast<size_t>(s)].heading) < letter) from = s;
      }
    }
    // Only the first row of an entry is compared, as a continuation begins with an indent and
    // would sort wrongly. The selection goes to the next row with references, which may be below
    // the matching one. When no line qualifies, shown holds the last screen tried, so the old one
    // has to be laid out again before returning. The result is false only on a read failure.
    for (int s = from; s < static_cast<int>(screens.size()); ++s) {
      if (!lay_out(s)) return false;
      for (int row = 1; row <= sel.rows(); ++row) {
        const IndexRow& r = sel.Row(row);
        if (r.kind != IndexRow::Kind::kLine || !r.first) continue;
        if (screen::UpperCaseText(r.text) < wanted) continue;
        position = IndexPosition{s, sel.NextFrom(row), 0};
        return true;
      }
    }
    // Nothing sorts after it: the selection stays where it was.
    return lay_out(position.screen);
  };

  ShowKeyHelp(kListKeyHelp);
  if (!lay_out(position.screen)) return view.page;
  if (!search.empty()) {
    if (search.size() > static_cast<size_t>(kSearchLimit)) search.resize(kSearchLimit);
    if (!apply_search()) return view.page;
    searching = true;
  }
  show_search();
  // Covers a remembered position that no longer fits and a search that ended on a screen with no
  // reference below the match: the first reference on the screen is taken, or row 0 if there is
  // none.
  if (!sel.Valid(position)) position = IndexPosition{position.screen, sel.NextFrom(1), 0};
  bool redraw = true;
  while (true) {
    if (redraw) {
      draw(position);
      redraw = false;
    }
    Show();
    const uint8_t code = keyboard.KbdRead();
    const bool extended = keyboard.extended() != 0;
    const bool printable = !extended && code >= 32 && code != 127 && code != 255;
    const bool backspace = !extended && code == key::kBackspace;
    if (printable || backspace) {
      // Each change searches again from scratch, so Backspace can move the selection back. A
      // character beyond the limit, or Backspace on an empty text, is ignored and leaves the
      // search row as it is.
      if (printable && search.size() < static_cast<size_t>(kSearchLimit)) {
        search.push_back(static_cast<char>(code));
      } else if (backspace && !search.empty()) {
        search.pop_back();
      } else {
        continue;
      }
      if (!apply_search()) return view.page;
      if (!sel.Valid(position)) position = IndexPosition{position.screen, sel.NextFrom(1), 0};
      searching = true;
      show_search();
      redraw = true;
      continue;
    }
    // Any other key ends the search but keeps the entry it found, and is then carried out as
    // usual. Enter straight after typing therefore opens the found entry's reference.
    if (searching) {
      search.clear();
      searching = false;
      show_search();
    }
    if (!extended && code == key::kEsc) return view.page;
    if (!extended && code == key::kEnter) {
      if (!sel.Valid(position)) continue;
      view.index = position;
      // The number is not checked here; GoToChosen stays on the current page if it lies outside
      // the manual.
      return screen::StrToInt(sel.Reference(position).text);
    }
    IndexPosition next = position;
    if (!extended && code == key::kTab) {
      if (position.row >= 1) {
        const int rows = height_;
        // Tab goes to the same line of the other column, then looks downward from there and after
        // that upward, without leaving that column. With a height of 20, row 5 leads to 25, then
        // 26 to 40, then 24 to 21. If the column has no references, the selection stays.
        const int other = position.row <= rows ? position.row + rows : position.row - rows;
        const int low = other <= rows ? 1 : rows + 1;
        const int high = low + rows - 1;
        int row = 0;
        for (int r = other; r <= high && row == 0; ++r) {
          if (sel.HasReferences(r)) row = r;
        }
        for (int r = other - 1; r >= low && row == 0; --r) {
          if (sel.HasReferences(r)) row = r;
        }
        if (row != 0) next = IndexPosition{position.screen, row, 0};
      }
    } else if (extended) {
      switch (code) {
        case key::kUp:
          if (position.row > 1) {
            // Rows count on through both columns, so Up from the top of the right column reaches
            // the foot of the left one. Down works the same way in the other direction.
            const int row = sel.PreviousFrom(position.row - 1);
            if (row != 0) next = IndexPosition{position.screen, row, 0};
          }
          break;
        case key::kDown: {
          const int row = sel.NextFrom(position.row + 1);
          if (row != 0) next = IndexPosition{position.screen, row, 0};
          break;
        }
        case key::kLeft:
          if (sel.Valid(position) && position.reference > 0) {
            --next.reference;
          } else if (sel.Valid(position) && position.row > 1 &&
                     sel.Row(position.row - 1).line == sel.Row(position.row).line &&
                     sel.HasReferences(position.row - 1)) {
            next = IndexPosition{position.screen, position.row - 1, sel.Count(position.row - 1) - 1};
          }
          break;
        case key::kRight:
          if (sel.Valid(position) && position.reference + 1 < sel.Count(position.row)) {
            ++next.reference;
          } else if (sel.Valid(position) && position.row < sel.rows() &&
                     sel.Row(position.row + 1).line == sel.Row(position.row).line &&
                     sel.HasReferences(position.row + 1)) {
            next = IndexPosition{position.screen, position.row + 1, 0};
          }
          break;
        case key::kPgUp:
        case key::kPgDn: {
          const int s = position.screen + (code == key::kPgUp ? -1 : 1);
          if (s >= 0 && s < static_cast<int>(screens.size())) {
            if (!lay_out(s)) return view.page;
            // The position is set directly because the rows it refers to have changed. Drawing
            // only the old and the new row would leave the rest of the previous screen in place,
            // so a full redraw is asked for and the step below is skipped.
            position = IndexPosition{s, sel.NextFrom(1), 0};
            redraw = true;
          }
          continue;
        }
        default:
          break;
      }
    }
    if (!(next == position)) {
      const IndexPosition old = position;
      position = next;
      // The old row is drawn plain first, which removes its highlight, and then the new one. The
      // order matters when only the reference within one row has changed, since both calls then
      // draw the same row.
      if (old.row >= 1) draw_row(old.row, nullptr);
      draw_row(position.row, &position);
    }
  }
}

// ---------------------------------------------------------------------------
// Cross references (F7)

void Viewer::CrossReferences() {
  // Uses the line that ShowPage stored for the current page. The chosen part becomes the index's
  // search text, so the index opens at the first entry that sorts at or after it, whether or not
  // the two match exactly. Leaving the menu without a choice changes nothing.
  const std::vector<std::string> parts = CrossReferenceParts(manual_.view().cross_references);
  if (parts.empty()) {
    fields::ErrorMessage(context_.fields, kNoCrossReferences);
    return;
  }
  const int chosen = ChooseFromMenu(context_, parts);
  if (chosen < 1) return;
  GoToChosen(RunIndex(parts[static_cast<size_t>(chosen - 1)]));
}

}  // namespace zr::manual
