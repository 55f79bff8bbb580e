#include "tools/zrc/menu_source.h"

#include <algorithm>

#include "tools/zrc/window_source.h"

namespace zr::zrc {
namespace {

namespace mf = menus::format;

// Returns false so that a parser can record its message and fail in one statement. The error
// pointer is written without a test, so callers must supply one.
bool Error(CompileError* error, int line, std::string message) {
  *error = {line, std::move(message)};
  return false;
}

// A title with & before its hot letter: the shown title and the position.
bool SplitHotLetter(const std::string& marked, std::string* title,
                    int* hot_position) {
  // Positions count shown characters from 1, and -1 means no mark was found. "Save && E&xit" gives
  // the title "Save & Exit" with position 9, because eight characters are already in the title
  // when the mark is met.
  title->clear();
  *hot_position = -1;
  for (size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] != '&') {
      *title += marked[i];
      continue;
    }
    // The doubled form has to be tested before the single mark, or "&&" would be read as a mark on
    // an ampersand.
    if (i + 1 < marked.size() && marked[i + 1] == '&') {
      *title += '&';
      ++i;
      continue;
    }
    // Refuses a second mark and a mark with no letter after it. The outputs may be partly filled
    // by then, so they count only when the result is true.
    if (*hot_position >= 0 || i + 1 >= marked.size()) return false;
    *hot_position = static_cast<int>(title->size()) + 1;
  }
  return true;
}

// Writes the marked form that SplitHotLetter reads, doubling plain ampersands. Position 0 matches
// no letter, so it gives the title escaped but unmarked.
std::string MarkHotLetter(const std::string& title, int hot_position) {
  std::string out;
  for (size_t i = 0; i < title.size(); ++i) {
    if (static_cast<int>(i) + 1 == hot_position) out += '&';
    out += title[i] == '&' ? std::string("&&") : std::string(1, title[i]);
  }
  return out;
}

// The help window made from a help text.
WindowBlock AutoHelpWindow(const std::string& title,
                           std::vector<TextItem> texts) {
  WindowBlock block;
  auto& r = block.record;
  r.id = 0;
  r.fill_attribute = kHelpWindowDefaults.fill;
  r.border_attribute = kHelpWindowDefaults.border;
  r.shadow_attribute = kHelpWindowDefaults.shadow;
  r.border = kHelpWindowDefaults.frame;
  r.title_position = 1;
  // The blanks around the title count towards its capacity, so a long title loses its trailing
  // blank first and then its last letters. An empty title stays empty rather than becoming two
  // blanks.
  r.title = title.empty() ? std::string() : " " + title + " ";
  if (r.title.size() > screen::format::kTitleCapacity) {
    r.title.resize(screen::format::kTitleCapacity);
  }
  block.texts = std::move(texts);
  CompleteWindow(false, false, &block);
  // One blank column on the right as on the left.
  if (block.record.width < 80) {
    // The width tested is the one the first CompleteWindow call left in the record. A width of 79
    // grows to 80, while 80 stays as it is because there is no column left to add.
    ++block.record.width;
    CompleteWindow(true, false, &block);
  }
  return block;
}

bool StringArgument(const SourceLine& line, std::string* out,
                    CompileError* error) {
  // The directive word is token 0, so two tokens mean exactly one argument.
  if (line.tokens.size() != 2) {
    return Error(error, line.number,
                 Cp437ToUtf8(line.tokens[0].text) + " takes one text");
  }
  // The limit applies to the bytes of the token as held here, not to the UTF-8 form used in
  // messages. The output is left alone when the line is refused.
  if (line.tokens[1].text.size() > mf::kStringCapacity) {
    return Error(error, line.number, "a text has at most 255 bytes");
  }
  *out = line.tokens[1].text;
  return true;
}

bool ByteArgument(const SourceLine& line, long max, uint8_t* out,
                  CompileError* error) {
  // The limit passed in must not exceed 255, or the cast to a byte would drop high bits. The
  // callers here pass 9 or 255.
  long value = 0;
  if (line.tokens.size() != 2 ||
      !ParseNumber(line.tokens[1].text, 0, max, &value)) {
    return Error(error, line.number,
                 Cp437ToUtf8(line.tokens[0].text) +
                     " takes a number from 0 to " + std::to_string(max));
  }
  *out = static_cast<uint8_t>(value);
  return true;
}

// The run flag: Y or N (also yes, no, in either case) stores the letter the
// menu program tests (Y ends a hand-over with exit code 98); a number stores
// that byte as it stands, so that any file decompiles and compiles back.
bool RunFlagArgument(const SourceLine& line, uint8_t* out,
                     CompileError* error) {
  // A missing or surplus argument leaves the word empty, which fails every test below and ends in
  // the one error message.
  std::string word = line.tokens.size() == 2 ? line.tokens[1].text : "";
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  long value = 0;
  if (word == "y" || word == "yes") {
    *out = 'Y';
  } else if (word == "n" || word == "no") {
    *out = 'N';
  } else if (!word.empty() && ParseNumber(word, 0, 255, &value)) {
    *out = static_cast<uint8_t>(value);
  } else {
    return Error(error, line.number,
                 "run takes Y or N (yes, no), or a byte from 0 to 255");
  }
  return true;
}

bool ColourArgument(const SourceLine& line, uint8_t* out,
                    CompileError* error) {
  // Parsing starts at token 1, after the directive word. ParseAttribute moves the position past
  // the colour, so a position short of the end means there are surplus words.
  size_t pos = 1;
  std::string message;
  if (!ParseAttribute(line.tokens, &pos, out, &message)) {
    return Error(error, line.number, message);
  }
  if (pos != line.tokens.size()) {
    return Error(error, line.number, "unexpected words after the colour");
  }
  return true;
}

// item "TITLE" KIND [ARGUMENT] ... end; lines[*i] is the item line.
bool ParseItem(const std::vector<SourceLine>& lines, size_t* i,
               mf::MenuItem* item, bool* has_position, CompileError* error) {
  // Expects a fresh item, since properties the source does not mention are not reset here. The
  // opening line is kept by reference because the index moves on while later errors still need its
  // number.
  const SourceLine& opening = lines[*i];
  if (opening.tokens.size() < 3 || opening.tokens.size() > 4 ||
      opening.tokens[2].text.size() != 1) {
    return Error(error, opening.number,
                 "item \"TITLE\" KIND [ARGUMENT] (KIND is one letter)");
  }
  int hot = -1;
  if (!SplitHotLetter(opening.tokens[1].text, &item->title, &hot)) {
    return Error(error, opening.number,
                 "mark one hot letter with & (&& is a plain &)");
  }
  if (item->title.size() > mf::kStringCapacity) {
    return Error(error, opening.number, "a title has at most 255 bytes");
  }
  // Without a mark the first letter is hot: "E&xit" gives 2, "Exit" gives 1 and an empty title
  // gives 0. The title length was checked just before, so the position fits a byte.
  item->head.hot_position =
      static_cast<uint8_t>(hot >= 0 ? hot : (item->title.empty() ? 0 : 1));
  item->head.kind = static_cast<uint8_t>(opening.tokens[2].text[0]);
  if (opening.tokens.size() == 4) item->argument = opening.tokens[3].text;
  *has_position = false;
  ++*i;
  while (*i < lines.size()) {
    const SourceLine& line = lines[*i];
    if (line.kind != SourceLine::Kind::kDirective) {
      return Error(error, line.number,
                   "rows belong inside a help block (help ... end)");
    }
    const std::string& word = line.tokens[0].text;
    long a = 0;
    long b = 0;
    // Only a bare "end" closes the item. The index steps past it, so the caller continues with the
    // line after the block.
    if (word == "end" && line.tokens.size() == 1) {
      ++*i;
      return true;
    }
    if (word == "at") {
      if (line.tokens.size() != 3 ||
          !ParseNumber(line.tokens[1].text, 0, 255, &a) ||
          !ParseNumber(line.tokens[2].text, 0, 255, &b)) {
        return Error(error, line.number, "at COLUMN ROW (0..255)");
      }
      item->head.column = static_cast<uint8_t>(a);
      item->head.row = static_cast<uint8_t>(b);
      *has_position = true;
    } else if (word == "level") {
      if (!ByteArgument(line, 9, &item->head.level, error)) return false;
    } else if (word == "ceiling") {
      if (!ByteArgument(line, 9, &item->head.ceiling, error)) return false;
    } else if (word == "hot") {
      // Replaces the position taken from the title, as the item line is handled first. Values
      // beyond the title's length are accepted, which lets such a stored byte be written as source
      // and read again.
      if (!ByteArgument(line, 255, &item->head.hot_position, error)) {
        return false;
      }
    } else if (word == "run") {
      if (!RunFlagArgument(line, &item->run_flag, error)) return false;
    } else if (word == "directory") {
      if (!StringArgument(line, &item->working_directory, error)) return false;
    } else if (word == "parameters") {
      if (!StringArgument(line, &item->parameters, error)) return false;
    } else if (word == "argument") {
      if (!StringArgument(line, &item->argument, error)) return false;
    } else if (word == "hot-key") {
      std::string keys;
      if (!StringArgument(line, &keys, error)) return false;
      if (keys.size() > mf::kHotKeySize) {
        return Error(error, line.number, "a hot key has at most 3 characters");
      }
      // The key field has a fixed size, so shorter keys are filled with blanks: "F1" is stored as
      // "F1" and one blank. WriteItem strips trailing blanks again.
      keys.resize(mf::kHotKeySize, ' ');
      std::copy(keys.begin(), keys.end(), item->hot_key.begin());
    } else if (word == "help" && line.tokens.size() == 1) {
      // help and help-window fill the same field, so an item may have one of them, once.
      if (item->help) {
        return Error(error, line.number, "the item already has help");
      }
      ++*i;
      std::vector<TextItem> texts;
      if (!ParseTextRows(lines, i, line.number, kHelpWindowDefaults.fill, 2,
                         1, &texts, error)) {
        return false;
      }
      if (texts.empty()) {
        return Error(error, line.number, "the help text is empty");
      }
      item->help = AutoHelpWindow(item->title, std::move(texts));
      // The row parser has already moved the index past the help block. Falling through to the
      // step at the bottom of the loop would skip the next property.
      continue;
    } else if (word == "help-window" && line.tokens.size() == 1) {
      if (item->help) {
        return Error(error, line.number, "the item already has help");
      }
      ++*i;
      WindowBlock block;
      if (!ParseWindowBody(lines, i, line.number, kHelpWindowDefaults, &block,
                           error)) {
        return false;
      }
      item->help = std::move(block);
      continue;
    } else {
      return Error(error, line.number,
                   "unknown item property \"" + Cp437ToUtf8(word) + "\"");
    }
    ++*i;
  }
  // The lines ran out before an "end", so the error points to the line that opened the item.
  return Error(error, opening.number, "the item has no end");
}

// Lays out items that were given no position, and sizes the menu when its
// source gave no size.
bool LayOutMenu(const WindowPlacement& placement, int positioned, int line,
                mf::Menu* menu, CompileError* error) {
  const int count = static_cast<int>(menu->items.size());
  // Mixed menus are refused because the automatic layout takes no account of positions given by
  // hand.
  if (positioned != 0 && positioned != count) {
    return Error(error, line,
                 "give every item of a menu a position (at), or none");
  }
  // Reads the stored byte rather than the word on the menu line, since a bar-flag line may have
  // changed it. With "bar-flag 0" a menu opened as bar is laid out in rows.
  const bool bar = menu->record.bar != 0;
  if (positioned == 0) {
    int column = 2;
    for (int n = 0; n < count; ++n) {
      mf::MenuItem& item = menu->items[n];
      if (bar) {
        // In a bar, titles follow each other with two blank columns between them: "File" goes to
        // column 2 and the next title to 2 + 4 + 2 = 8. The limit keeps the column within its
        // byte.
        item.head.column = static_cast<uint8_t>(std::min(column, 255));
        item.head.row = 1;
        column += static_cast<int>(item.title.size()) + 2;
      } else {
        item.head.column = 2;
        item.head.row = static_cast<uint8_t>(std::min(n + 1, 255));
      }
    }
  }
  auto& window = menu->record.window;
  if (!placement.has_size) {
    int width = 1;
    int height = 1;
    for (const mf::MenuItem& item : menu->items) {
      // Column plus length is one more than the title's last column, which leaves a blank column
      // at the right. "File" at column 2 ends in column 5 and asks for width 6. Positions given by
      // hand are measured in the same way, and a menu without items becomes 1 by 1.
      width = std::max<int>(width, item.head.column +
                                       static_cast<int>(item.title.size()));
      height = std::max<int>(height, item.head.row);
    }
    window.width = static_cast<uint8_t>(std::min(width, 80));
    window.height = static_cast<uint8_t>(std::min(height, 50));
  }
  if (!placement.has_position) {
    window.column = 1;
    window.row = 1;
  }
  return true;
}

// menu NUMBER bar|pull-down ... end; lines[*i] is the menu line.
bool ParseMenu(const std::vector<SourceLine>& lines, size_t* i,
               mf::Menu* menu, CompileError* error) {
  const SourceLine& opening = lines[*i];
  long number = 0;
  if (opening.tokens.size() != 3 ||
      !ParseNumber(opening.tokens[1].text, 1, 255, &number) ||
      (opening.tokens[2].text != "bar" &&
       opening.tokens[2].text != "pull-down")) {
    return Error(error, opening.number, "menu NUMBER (1..255) bar|pull-down");
  }
  menu->record.bar = opening.tokens[2].text == "bar" ? 1 : 0;
  // These record which colours the source gave. The defaults for the others depend on the window's
  // fill, which is known only after the whole body has been read.
  bool available = false, unavailable = false, hot = false, highlight = false;
  int positioned = 0;
  // Called by ParseWindowBody with the index on a line. It returns 1 when it has taken the line or
  // block and moved the index past it, -1 when it has set the error, and 0, with nothing changed,
  // for a word that is not its own.
  const auto extra = [&](const std::vector<SourceLine>& all, size_t* at,
                         CompileError* err) -> int {
    const SourceLine& line = all[*at];
    const std::string& word = line.tokens[0].text;
    uint8_t* colour = nullptr;
    if (word == "item-colour") {
      colour = &menu->record.available_attribute;
      available = true;
    } else if (word == "unavailable-colour") {
      colour = &menu->record.unavailable_attribute;
      unavailable = true;
    } else if (word == "hot-colour") {
      colour = &menu->record.hot_attribute;
      hot = true;
    } else if (word == "highlight-colour") {
      colour = &menu->record.highlight_attribute;
      highlight = true;
    }
    if (colour != nullptr) {
      if (!ColourArgument(line, colour, err)) return -1;
      ++*at;
      return 1;
    }
    if (word == "unused") {
      if (!ByteArgument(line, 255, &menu->record.unused, err)) return -1;
      ++*at;
      return 1;
    }
    if (word == "bar-flag") {
      // The stored bar byte, for files that use a value other than 1.
      if (!ByteArgument(line, 255, &menu->record.bar, err)) return -1;
      ++*at;
      return 1;
    }
    if (word == "item") {
      mf::MenuItem item;
      bool has_position = false;
      if (!ParseItem(all, at, &item, &has_position, err)) return -1;
      if (has_position) ++positioned;
      // The count is stored in one byte, so the 255th item is accepted and the 256th refused.
      if (menu->items.size() == 255) {
        *err = {line.number, "a menu has at most 255 items"};
        return -1;
      }
      menu->items.push_back(std::move(item));
      return 1;
    }
    return 0;
  };
  const WindowDefaults defaults = {0x70, 0x70, 0, kSingleFrame, 1};
  WindowPlacement placement;
  ++*i;
  WindowBlock window;
  if (!ParseWindowBody(lines, i, opening.number, defaults, &window, error,
                       extra, &placement)) {
    return false;
  }
  // Only the window's record is carried over into the menu, so any texts would be lost without
  // notice if they were let through.
  if (!window.texts.empty()) {
    return Error(error, opening.number,
                 "a menu's window holds its items only (no text or put)");
  }
  menu->record.window = window.record;
  // Must follow the copy of the window record, which would otherwise overwrite the number.
  menu->record.window.id = static_cast<uint8_t>(number);
  const uint8_t fill = menu->record.window.fill_attribute;
  if (!available) menu->record.available_attribute = fill;
  if (!unavailable) {
    // Keeps the background half of the fill and replaces the foreground half. The default fill
    // 0x70 gives 0x78 here and 0x74 for the hot letter.
    menu->record.unavailable_attribute = static_cast<uint8_t>((fill & 0xF0) | 0x08);
  }
  if (!hot) menu->record.hot_attribute = static_cast<uint8_t>((fill & 0xF0) | 0x04);
  if (!highlight) menu->record.highlight_attribute = 0x1F;
  menu->record.item_count = static_cast<uint8_t>(menu->items.size());
  // Layout comes last because it needs all the items, the final bar byte and the knowledge of
  // whether a size or position was given.
  return LayOutMenu(placement, positioned, opening.number, menu, error);
}

// Parses a source fragment with one parser; used to check that a friendly
// form written by the decompiler reads back exactly.
template <typename T, typename Parse>
bool ReadsBackAs(const std::string& fragment, const T& expected, Parse parse) {
  // Errors are dropped on purpose, as a failure only means that this form cannot be used. The
  // whole fragment must be consumed as well, so a parser that stops early does not count as a
  // match.
  std::vector<SourceLine> lines;
  CompileError error;
  if (!ReadSource(fragment, &lines, &error) || lines.empty()) return false;
  T value;
  size_t i = 0;
  if (!parse(lines, &i, &value, &error)) return false;
  return i == lines.size() && value == expected;
}

void WriteItem(const mf::MenuItem& item, int version, bool with_position,
               const std::string& indent, std::string* out) {
  std::string o;
  const int length = static_cast<int>(item.title.size());
  // A stored position may be 0 or lie past the title. No letter can carry the mark then, so the
  // title is written unmarked and a hot line may have to give the number.
  const bool marked =
      item.head.hot_position >= 1 && item.head.hot_position <= length;
  o += indent + "item " +
       Quote(marked ? MarkHotLetter(item.title, item.head.hot_position)
                    : MarkHotLetter(item.title, 0)) +
       " " + QuoteIfNeeded(std::string(1, static_cast<char>(item.head.kind)));
  const bool argument_inline = !item.argument.empty();
  if (argument_inline) o += " " + QuoteIfNeeded(item.argument);
  o += "\n";
  const std::string in = indent + "  ";
  // An unmarked title reads back as position 1, or 0 if it is empty, so any other case needs its
  // own line. "Exit" with position 0 or 9 gets one, an empty title with 0 does not.
  if (!marked && !(item.head.hot_position == 0 && length == 0)) {
    o += in + "hot " + std::to_string(item.head.hot_position) + "\n";
  }
  if (with_position) {
    o += in + "at " + std::to_string(item.head.column) + " " +
         std::to_string(item.head.row) + "\n";
  }
  o += in + "level " + std::to_string(item.head.level) + "\n";
  // CompileMenuSource refuses a ceiling other than 0 in version 1, so writing one there would give
  // source that does not compile.
  if (version != 1 && item.head.ceiling != 0) {
    o += in + "ceiling " + std::to_string(item.head.ceiling) + "\n";
  }
  if (item.run_flag == 'Y' || item.run_flag == 'N') {
    o += in + "run " + std::string(1, static_cast<char>(item.run_flag)) + "\n";
  } else if (item.run_flag != 0) {
    // Other bytes must be written as numbers. A stored lower-case 'y' becomes "run 121", since
    // "run y" would read back as upper-case 'Y'.
    o += in + "run " + std::to_string(item.run_flag) + "\n";
  }
  if (!item.working_directory.empty()) {
    o += in + "directory " + Quote(item.working_directory) + "\n";
  }
  if (!item.parameters.empty()) {
    o += in + "parameters " + Quote(item.parameters) + "\n";
  }
  std::string keys(item.hot_key.begin(), item.hot_key.end());
  while (!keys.empty() && keys.back() == ' ') keys.pop_back();
  if (!keys.empty()) o += in + "hot-key " + Quote(keys) + "\n";
  if (item.help) {
    // The help text form when it makes the same window, else the window.
    std::vector<TextItem> shifted = item.help->texts;
    // ParseItem reads help rows with a start column of 2, so the rows are written one column
    // further left. Text left of column 2 cannot be expressed that way. The loop still shifts it,
    // but the shifted copy is then not used.
    bool shiftable = true;
    for (TextItem& text : shifted) {
      if (text.column < 2) shiftable = false;
      --text.column;
    }
    std::string rows;
    // The rebuilt window uses the unshifted texts and must equal the stored one in full, including
    // colours, size and title. Rows that WriteTextRows cannot express also lead to the full window
    // form.
    if (shiftable &&
        AutoHelpWindow(item.title, item.help->texts) == *item.help &&
        WriteTextRows(shifted, kHelpWindowDefaults.fill, in, &rows)) {
      o += in + "help\n" + rows + in + "end\n";
    } else {
      o += in + "help-window\n";
      WriteWindowBody(*item.help, in + "  ", &o);
      o += in + "end\n";
    }
  }
  o += indent + "end\n";
  *out += o;
}

void WriteMenu(const mf::Menu& menu, int version, bool auto_items,
               bool auto_size, std::string* out) {
  const auto& r = menu.record;
  std::string& o = *out;
  o += "menu " + std::to_string(r.window.id) + " " +
       (r.bar != 0 ? "bar" : "pull-down") + "\n";
  // The menu line already stands for 0 or 1, so only larger values need the extra line.
  if (r.bar > 1) o += "  bar-flag " + std::to_string(r.bar) + "\n";
  WriteWindowProperties(r.window, "  ", false, !auto_size, true, &o);
  // The four colours are written even where they equal the defaults, so reading back does not
  // depend on values derived from the fill.
  o += "  item-colour " + AttributeName(r.available_attribute) + "\n";
  o += "  unavailable-colour " + AttributeName(r.unavailable_attribute) + "\n";
  o += "  hot-colour " + AttributeName(r.hot_attribute) + "\n";
  o += "  highlight-colour " + AttributeName(r.highlight_attribute) + "\n";
  if (r.unused != 0) o += "  unused " + std::to_string(r.unused) + "\n";
  for (const mf::MenuItem& item : menu.items) {
    WriteItem(item, version, !auto_items, "  ", &o);
  }
  o += "end\n";
}

// The name must be one of the four that CompileMenuSource looks up, and the numbers follow in the
// order it reads them.
void WritePosition(const char* name, const mf::StatusPosition& position,
                   std::string* out) {
  *out += std::string("position ") + name + " " +
          std::to_string(position.column) + " " +
          std::to_string(position.row) + " " + std::to_string(position.extra) +
          "\n";
}

}  // namespace

bool CompileMenuSource(const std::vector<SourceLine>& lines,
                       mf::MenuFileImage* image, CompileError* error) {
  // Everything is built in a local image and moved out at the end, so a failed compile leaves the
  // caller's image as it was.
  mf::MenuFileImage result;
  result.header.lines_needed = 25;
  size_t i = 1;  // line 0 is "menu-file"
  while (i < lines.size()) {
    const SourceLine& line = lines[i];
    if (line.kind != SourceLine::Kind::kDirective) {
      return Error(error, line.number, "rows belong inside a help block");
    }
    const std::string& word = line.tokens[0].text;
    const size_t count = line.tokens.size();
    long value = 0;
    if (word == "version") {
      // "none" has four characters and so cannot be confused with a two-character version.
      if (count == 2 && line.tokens[1].text == "none") {
        result.header.version_digits.reset();
      } else if (count == 2 && line.tokens[1].text.size() == 2) {
        result.header.version_digits = line.tokens[1].text;
      } else {
        return Error(error, line.number,
                     "version is two characters (02) or none");
      }
    } else if (word == "lines") {
      if (count != 2 || !ParseNumber(line.tokens[1].text, 1, 50, &value) ||
          (value != 1 && value != 25 && value != 43 && value != 50)) {
        return Error(error, line.number, "lines is 25, 43 or 50 (1 means 25)");
      }
      // The number is kept as written: 1 is stored as 1, not turned into 25.
      result.header.lines_needed = static_cast<uint8_t>(value);
    } else if (word == "background") {
      // The character must be quoted, which also allows a blank to be given, and it is stored as a
      // single byte.
      if (count < 3 || !line.tokens[1].quoted ||
          line.tokens[1].text.size() != 1) {
        return Error(error, line.number, "background \"CHARACTER\" COLOUR");
      }
      result.header.background_character =
          static_cast<uint8_t>(line.tokens[1].text[0]);
      size_t pos = 2;
      std::string message;
      if (!ParseAttribute(line.tokens, &pos,
                          &result.header.background_attribute, &message)) {
        return Error(error, line.number, message);
      }
      if (pos != count) {
        return Error(error, line.number, "unexpected words after the colour");
      }
    } else if (word == "position") {
      mf::StatusPosition* slot = nullptr;
      if (count == 5) {
        const std::string& name = line.tokens[1].text;
        if (name == "path") slot = &result.header.path;
        if (name == "date") slot = &result.header.date;
        if (name == "clock") slot = &result.header.clock;
        if (name == "lock") slot = &result.header.lock_keys;
      }
      long column = 0, row = 0, extra = 0;
      // The slot stays null for an unknown name and also for a wrong number of words. Testing it
      // first keeps the reads of tokens 2 to 4 within the line.
      if (slot == nullptr ||
          !ParseNumber(line.tokens[2].text, 0, 255, &column) ||
          !ParseNumber(line.tokens[3].text, 0, 255, &row) ||
          !ParseNumber(line.tokens[4].text, 0, 255, &extra)) {
        return Error(error, line.number,
                     "position path|date|clock|lock COLUMN ROW EXTRA");
      }
      *slot = {static_cast<uint8_t>(column), static_cast<uint8_t>(row),
               static_cast<uint8_t>(extra)};
    } else if ((word == "title-window" || word == "status-window") &&
               count == 1) {
      auto& slot = word == "title-window" ? result.title_window
                                          : result.status_window;
      // The slot is filled only after its body has been parsed, so a value already there means an
      // earlier window of the same kind.
      if (slot) return Error(error, line.number, "given twice");
      ++i;
      WindowBlock block;
      const WindowDefaults defaults = {0x1F, 0x1F, 0, kDoubleFrame, 1};
      if (!ParseWindowBody(lines, &i, line.number, defaults, &block, error)) {
        return false;
      }
      slot = std::move(block);
      continue;
    } else if (word == "menu") {
      mf::Menu menu;
      // ParseMenu wants the index on the menu line itself, unlike ParseWindowBody above, which
      // starts on the line after the opening one.
      if (!ParseMenu(lines, &i, &menu, error)) return false;
      result.menus.push_back(std::move(menu));
      continue;
    } else {
      return Error(error, line.number,
                   "unknown directive \"" + Cp437ToUtf8(word) +
                       "\" in a menu file");
    }
    ++i;
  }
  // A file without a version header has 5-byte item heads: no ceiling.
  if (result.header.Version() == 1) {
    for (const mf::Menu& menu : result.menus) {
      for (const mf::MenuItem& item : menu.items) {
        if (item.head.ceiling != 0) {
          return Error(error, 0,
                       "ceiling levels need a version other than 1 (the "
                       "item \"" + Cp437ToUtf8(item.title) + "\")");
        }
      }
    }
  }
  *image = std::move(result);
  return true;
}

std::string DecompileMenuFile(const mf::MenuFileImage& image) {
  const mf::MenuFileHeader& h = image.header;
  std::string out = "menu-file\n";
  out += "version " +
         (h.version_digits ? QuoteIfNeeded(*h.version_digits)
                           : std::string("none")) +
         "\n";
  out += "lines " + std::to_string(h.lines_needed) + "\n";
  out += "background " +
         Quote(std::string(1, static_cast<char>(h.background_character))) +
         " " + AttributeName(h.background_attribute) + "\n";
  WritePosition("path", h.path, &out);
  WritePosition("date", h.date, &out);
  WritePosition("clock", h.clock, &out);
  WritePosition("lock", h.lock_keys, &out);
  if (image.title_window) {
    out += "\ntitle-window\n";
    WriteWindowBody(*image.title_window, "  ", &out);
    out += "end\n";
  }
  if (image.status_window) {
    out += "\nstatus-window\n";
    WriteWindowBody(*image.status_window, "  ", &out);
    out += "end\n";
  }
  const int version = h.Version();
  for (const mf::Menu& menu : image.menus) {
    // The shortest form that reads back as the same menu: items laid out
    // and the menu sized by the compiler, then only the items laid out,
    // then everything given.
    out += "\n";
    bool written = false;
    // Tried from shortest to longest, and the first match wins. If only the computed size differs
    // from the stored one, the second form still saves the "at" lines.
    for (const auto& [auto_items, auto_size] :
         {std::pair{true, true}, std::pair{true, false}}) {
      // Each attempt goes into its own string, so a rejected form leaves nothing in the output.
      std::string candidate;
      WriteMenu(menu, version, auto_items, auto_size, &candidate);
      if (ReadsBackAs(candidate, menu,
                      [](const std::vector<SourceLine>& lines, size_t* i,
                         mf::Menu* value, CompileError* error) {
                        return ParseMenu(lines, i, value, error);
                      })) {
        out += candidate;
        written = true;
        break;
      }
    }
    // The full form is written without a read-back test, as there is no further form to fall back
    // on.
    if (!written) WriteMenu(menu, version, false, false, &out);
  }
  return out;
}

}  // namespace zr::zrc
