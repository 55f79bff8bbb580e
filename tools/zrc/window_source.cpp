/*
 * Turns parsed source lines into a window record with its text items, and writes such a window
 * back as source. Reading moves one shared line index: ParseWindowBody picks a case by the first
 * word and hands text blocks to ParseTextRows, which cuts drawn rows into items through RowItems.
 * Writing lays the items out on a grid, runs the result through RowItems again and falls back to
 * put lines when the items would differ. Errors travel up as false with a CompileError, and the
 * block may be partly filled by then.
 */
#include "tools/zrc/window_source.h"

#include <algorithm>
#include <map>

namespace zr::zrc {
namespace {

// The index of a name is the value stored in the record, so the order must not change:
// "top-centre" is 1, the value WindowDefaults starts with.
constexpr std::array<const char*, 12> kTitlePositions = {
    "top-left",    "top-centre",    "top-right",    "bottom-left",
    "bottom-centre", "bottom-right", "left-top",    "left-centre",
    "left-bottom", "right-top",     "right-centre", "right-bottom"};

// The blank is left out because a blank mask cell stands for the block's own attribute.
// WriteTextRows hands the letters out in this order, so one block can hold 52 other attributes.
const std::string kPaintLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The result is false in every case, so a parser can fill in the error and leave in one statement.
bool Error(CompileError* error, int line, std::string message) {
  *error = {line, std::move(message)};
  return false;
}

// A missing word and a word out of range end in the same message, so callers need not check the
// token count first.
bool Number(const SourceLine& line, size_t index, long min, long max,
            long* value, const char* what, CompileError* error) {
  if (index >= line.tokens.size() ||
      !ParseNumber(line.tokens[index].text, min, max, value)) {
    return Error(error, line.number,
                 std::string(what) + " must be a number from " +
                     std::to_string(min) + " to " + std::to_string(max));
  }
  return true;
}

// The rest of the line must be one colour. ParseAttribute advances the local copy of index, and a
// token left over is an error: in "fill white on blue" index goes from 1 to 4, the token count.
bool Attribute(const SourceLine& line, size_t index, uint8_t* attribute,
               CompileError* error) {
  std::string message;
  if (!ParseAttribute(line.tokens, &index, attribute, &message)) {
    return Error(error, line.number, message);
  }
  if (index != line.tokens.size()) {
    return Error(error, line.number, "unexpected words after the colour");
  }
  return true;
}

// The text items of one drawn row.
bool RowItems(const std::string& row, const std::string& mask,
              uint8_t attribute, const std::map<char, uint8_t>& paints,
              int first_column, int row_number, int line,
              std::vector<TextItem>* items, CompileError* error) {
  const auto trimmed_length = [](const std::string& s) {
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? size_t{0} : end + 1;
  };
  // The mask may reach further than the text, because painted blanks after the last character are
  // cells too. The longer of the two sets the width.
  const size_t length = std::max(trimmed_length(row), trimmed_length(mask));
  // A blank row gives no items and skips the range check below; the caller still counts it.
  if (length == 0) return true;
  // Columns and rows are stored in one byte. From column 250, 6 cells end at 255 and pass, while 7
  // would end at 256 and are refused.
  if (row_number > 255 || first_column + static_cast<long>(length) - 1 > 255) {
    return Error(error, line, "the row lies beyond column or row 255");
  }
  // Row and mask are cut or padded to the same length, so the loops below can index both with one
  // counter.
  std::string cells = row.substr(0, length);
  cells.resize(length, ' ');
  std::string keys = mask.substr(0, std::min(mask.size(), length));
  keys.resize(length, ' ');
  for (size_t c = 0; c < length; ++c) {
    if (cells[c] == '\xFF') {
      return Error(error, line,
                   "the no-break space (byte 255) cannot be drawn in a row; "
                   "use a put line");
    }
    // Checking the letters before the runs are cut guarantees that paints.at below finds its key.
    if (keys[c] != ' ' && paints.count(keys[c]) == 0) {
      return Error(error, line,
                   std::string("the letter ") + keys[c] +
                       " is not defined by a paint line");
    }
  }
  // Each pass takes the longest run of cells with one key. Row "  Type of Item" with mask "
  // aaaaaaaaaaaa" has a blank run 0..2, which gives nothing, and a run 2..14, which becomes one
  // item at first_column + 2.
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && keys[end] == keys[start]) ++end;
    size_t from = start;
    size_t to = end;
    uint8_t item_attribute = attribute;
    // Blanks at the ends are dropped in unpainted runs only; in a painted run they show its colour
    // and stay. Blanks inside a run are kept either way, so "one  two" is a single item.
    if (keys[start] == ' ') {
      while (from < to && cells[from] == ' ') ++from;
      while (to > from && cells[to - 1] == ' ') --to;
    } else {
      item_attribute = paints.at(keys[start]);
    }
    if (from < to) {
      TextItem item;
      item.attribute = item_attribute;
      item.column = static_cast<uint8_t>(first_column + from);
      item.row = static_cast<uint8_t>(row_number);
      item.text = cells.substr(from, to - from);
      items->push_back(std::move(item));
    }
    start = end;
  }
  return true;
}

}  // namespace

// The three known frames get bare names and other frames become a quoted string of their 8 bytes,
// matching how ParseWindowBody tells the two forms apart by the quotes.
std::string FrameName(const std::array<uint8_t, 8>& frame) {
  if (frame == kSingleFrame) return "single";
  if (frame == kDoubleFrame) return "double";
  if (frame == kNoFrame) return "none";
  return Quote(std::string(frame.begin(), frame.end()));
}

bool ParseTitlePosition(const std::string& name, uint8_t* position) {
  for (size_t p = 0; p < kTitlePositions.size(); ++p) {
    if (name == kTitlePositions[p]) {
      *position = static_cast<uint8_t>(p);
      return true;
    }
  }
  // A plain number is accepted as well, so that a stored position without a name survives writing
  // and reading: TitlePositionName(12) gives "12", which is read here as 12. On failure *position
  // is left alone.
  long value = 0;
  if (ParseNumber(name, 0, 255, &value)) {
    *position = static_cast<uint8_t>(value);
    return true;
  }
  return false;
}

std::string TitlePositionName(uint8_t position) {
  return position < kTitlePositions.size() ? kTitlePositions[position]
                                           : std::to_string(position);
}

bool ParseTextRows(const std::vector<SourceLine>& lines, size_t* i,
                   int opening_line, uint8_t attribute, int first_column,
                   int first_row, std::vector<TextItem>* items,
                   CompileError* error) {
  // Letters belong to one block and act from their paint line onwards. A second paint line for the
  // same letter changes the rows after it, not those already read.
  std::map<char, uint8_t> paints;
  int row_number = first_row;
  while (*i < lines.size()) {
    const SourceLine& line = lines[*i];
    // A mask is consumed together with the row before it, so one met here opens the block, follows
    // another mask or stands after a paint line.
    if (line.kind == SourceLine::Kind::kMask) {
      return Error(error, line.number, "a ~ line must follow a | row");
    }
    if (line.kind == SourceLine::Kind::kRow) {
      std::string mask;
      if (*i + 1 < lines.size() &&
          lines[*i + 1].kind == SourceLine::Kind::kMask) {
        mask = lines[*i + 1].row;
        // This steps over the mask and the increment below over the row. The reference line still
        // names the row, so errors in the mask are reported at the row's number.
        ++*i;
      }
      if (!RowItems(line.row, mask, attribute, paints, first_column,
                    row_number, line.number, items, error)) {
        return false;
      }
      // Blank rows count too, which keeps the rows below them at the height where they are drawn.
      ++row_number;
      ++*i;
      continue;
    }
    const std::string& word = line.tokens[0].text;
    // An "end" with more words after it is not taken as the end and falls through to the error
    // below.
    if (word == "end" && line.tokens.size() == 1) {
      ++*i;
      return true;
    }
    if (word == "paint") {
      if (line.tokens.size() < 3 || line.tokens[1].text.size() != 1 ||
          kPaintLetters.find(line.tokens[1].text[0]) == std::string::npos) {
        return Error(error, line.number,
                     "paint is followed by one letter and a colour");
      }
      uint8_t value = 0;
      if (!Attribute(line, 2, &value, error)) return false;
      paints[line.tokens[1].text[0]] = value;
      ++*i;
      continue;
    }
    return Error(error, line.number,
                 "unexpected \"" + Cp437ToUtf8(word) +
                     "\" in a text block (rows begin with |)");
  }
  return Error(error, opening_line, "the text block has no end");
}

// The size has to be settled first, because centring uses the record's width and height, whether
// given or worked out here.
void CompleteWindow(bool has_size, bool has_position, WindowBlock* block) {
  auto& record = block->record;
  if (!has_size) {
    int width = 1;
    int height = 1;
    for (const TextItem& item : block->texts) {
      // An item's last column is its column plus its length less one: 12 bytes from column 3 reach
      // column 14. Without texts the window stays 1 by 1.
      width = std::max<int>(width, item.column + item.text.size() - 1);
      height = std::max<int>(height, item.row);
    }
    // A worked-out size is held to 80 by 50; a size given in the source is not limited here.
    record.width = static_cast<uint8_t>(std::min(width, 80));
    record.height = static_cast<uint8_t>(std::min(height, 50));
  }
  if (!has_position) {
    // Half of the free cells go before the window, and counting from 1 adds one: width 40 gives
    // column 21, height 6 gives row 10. A height above 25 would give a row below 1, so the row is
    // held at 1; the column has no such limit.
    record.column = static_cast<int16_t>((80 - record.width) / 2 + 1);
    record.row = static_cast<int16_t>(std::max(1, (25 - record.height) / 2 + 1));
  }
}

bool ParseWindowBody(const std::vector<SourceLine>& lines, size_t* i,
                     int opening_line, const WindowDefaults& defaults,
                     WindowBlock* block, CompileError* error,
                     const ExtraLineHandler& extra,
                     WindowPlacement* placement) {
  // The defaults go in before the first line is read, so properties in the source replace them.
  // The id, the title and the texts are not reset here, and the block is expected to arrive with
  // suitable values.
  auto& record = block->record;
  record.fill_attribute = defaults.fill;
  record.border_attribute = defaults.border;
  record.shadow_attribute = defaults.shadow;
  record.border = defaults.frame;
  record.title_position = defaults.title_position;
  bool has_size = false;
  bool has_position = false;
  while (*i < lines.size()) {
    const SourceLine& line = lines[*i];
    if (line.kind != SourceLine::Kind::kDirective) {
      return Error(error, line.number,
                   "rows belong inside a text block (text ... end)");
    }
    const std::string& word = line.tokens[0].text;
    const size_t count = line.tokens.size();
    long a = 0;
    long b = 0;
    if (word == "end" && count == 1) {
      ++*i;
      // With a placement the record's missing size or position is left as it came, and the caller
      // has to complete it.
      if (placement != nullptr) {
        placement->has_size = has_size;
        placement->has_position = has_position;
      } else {
        CompleteWindow(has_size, has_position, block);
      }
      return true;
    }
    // The handler sees a line before the window properties do, so it can also claim a word that is
    // a property here, but not a lone "end". After taking a line it must have advanced *i, since
    // the loop continues without doing so.
    if (extra) {
      const int taken = extra(lines, i, error);
      if (taken < 0) return false;
      if (taken > 0) continue;
    }
    if (word == "id") {
      if (!Number(line, 1, 0, 255, &a, "the window id", error)) return false;
      record.id = static_cast<uint8_t>(a);
    } else if (word == "at") {
      if (!Number(line, 1, -32768, 32767, &a, "the column", error) ||
          !Number(line, 2, -32768, 32767, &b, "the row", error)) {
        return false;
      }
      record.column = static_cast<int16_t>(a);
      record.row = static_cast<int16_t>(b);
      has_position = true;
    } else if (word == "size") {
      if (!Number(line, 1, 1, 255, &a, "the width", error) ||
          !Number(line, 2, 1, 255, &b, "the height", error)) {
        return false;
      }
      record.width = static_cast<uint8_t>(a);
      record.height = static_cast<uint8_t>(b);
      has_size = true;
    } else if (word == "fill") {
      if (!Attribute(line, 1, &record.fill_attribute, error)) return false;
    } else if (word == "border") {
      if (!Attribute(line, 1, &record.border_attribute, error)) return false;
    } else if (word == "shadow") {
      // "none" is stored as attribute 0, and WriteWindowProperties turns 0 back into "none".
      if (count == 2 && line.tokens[1].text == "none") {
        record.shadow_attribute = 0;
      } else if (!Attribute(line, 1, &record.shadow_attribute, error)) {
        return false;
      }
    } else if (word == "frame") {
      if (count != 2) {
        return Error(error, line.number,
                     "frame is single, double, none or 8 quoted characters");
      }
      const Token& frame = line.tokens[1];
      // The names count only when written without quotes; a quoted word is taken as the frame
      // characters themselves and must have exactly 8 bytes, which the copy into the border relies
      // on.
      if (!frame.quoted && frame.text == "single") {
        record.border = kSingleFrame;
      } else if (!frame.quoted && frame.text == "double") {
        record.border = kDoubleFrame;
      } else if (!frame.quoted && frame.text == "none") {
        record.border = kNoFrame;
      } else if (frame.quoted && frame.text.size() == 8) {
        std::copy(frame.text.begin(), frame.text.end(), record.border.begin());
      } else {
        return Error(error, line.number,
                     "frame is single, double, none or 8 quoted characters "
                     "(top, top-right, right, bottom-right, bottom, "
                     "bottom-left, left, top-left)");
      }
    } else if (word == "title") {
      if (count < 2 || count > 3) {
        return Error(error, line.number, "title \"TEXT\" [POSITION]");
      }
      if (line.tokens[1].text.size() > screen::format::kTitleCapacity) {
        return Error(error, line.number,
                     "a title has at most 40 characters");
      }
      record.title = line.tokens[1].text;
      // Without a third word the position keeps the default or what an earlier title-position line
      // set.
      if (count == 3 &&
          !ParseTitlePosition(line.tokens[2].text, &record.title_position)) {
        return Error(error, line.number,
                     "unknown title position \"" +
                         Cp437ToUtf8(line.tokens[2].text) + "\"");
      }
    } else if (word == "title-position") {
      if (count != 2 ||
          !ParseTitlePosition(line.tokens[1].text, &record.title_position)) {
        return Error(error, line.number, "unknown title position");
      }
    } else if (word == "text") {
      // text [at COLUMN ROW] [ATTRIBUTE]
      size_t next = 1;
      int column = 1;
      int row = 1;
      if (next < count && line.tokens[next].text == "at") {
        if (!Number(line, next + 1, 1, 255, &a, "the column", error) ||
            !Number(line, next + 2, 1, 255, &b, "the row", error)) {
          return false;
        }
        column = static_cast<int>(a);
        row = static_cast<int>(b);
        // Skips "at" and its two numbers, so that next is at the colour, if there is one.
        next += 3;
      }
      // The block takes the fill attribute known at this point. A fill line further down does not
      // recolour texts already read, so fill belongs before the text blocks.
      uint8_t attribute = record.fill_attribute;
      if (next < count && !Attribute(line, next, &attribute, error)) {
        return false;
      }
      // ParseTextRows expects the line after the directive and leaves *i behind the block's "end",
      // hence the continue that skips the increment at the bottom.
      ++*i;
      if (!ParseTextRows(lines, i, line.number, attribute, column, row,
                         &block->texts, error)) {
        return false;
      }
      continue;
    } else if (word == "put") {
      // put COLUMN ROW ATTRIBUTE "TEXT"
      if (count < 5 || !line.tokens.back().quoted) {
        return Error(error, line.number,
                     "put COLUMN ROW COLOUR \"TEXT\"");
      }
      // Unlike a text block, which starts at 1, put accepts column and row 0, so an item can be
      // stated just as it is stored.
      if (!Number(line, 1, 0, 255, &a, "the column", error) ||
          !Number(line, 2, 0, 255, &b, "the row", error)) {
        return false;
      }
      TextItem item;
      item.column = static_cast<uint8_t>(a);
      item.row = static_cast<uint8_t>(b);
      size_t index = 3;
      std::string message;
      // The closing text is left out of the copy so that it cannot be read as part of the colour.
      // In put 2 6 yellow on blue "Text" the copy has 6 tokens and index must go from 3 to 6.
      std::vector<Token> colour(line.tokens.begin(), line.tokens.end() - 1);
      if (!ParseAttribute(colour, &index, &item.attribute, &message)) {
        return Error(error, line.number, message);
      }
      if (index != colour.size()) {
        return Error(error, line.number, "unexpected words after the colour");
      }
      item.text = line.tokens.back().text;
      if (item.text.size() > screen::format::kTextCapacity) {
        return Error(error, line.number, "a text has at most 255 bytes");
      }
      block->texts.push_back(std::move(item));
    } else {
      return Error(error, line.number,
                   "unknown window property \"" + Cp437ToUtf8(word) + "\"");
    }
    ++*i;
  }
  return Error(error, opening_line, "the block has no end");
}

// Succeeds only if reading the rows would give exactly these items in this order. On false *out is
// unchanged, so the caller can try another attribute or form.
bool WriteTextRows(const std::vector<TextItem>& items, uint8_t attribute,
                   const std::string& indent, std::string* out) {
  if (items.empty()) return true;
  // Lay the items out as a grid of cells, refusing anything a drawn row
  // cannot hold.
  struct Cell {
    char character = ' ';
    char key = ' ';
  };
  std::map<int, std::vector<Cell>> grid;
  std::map<uint8_t, char> letters;
  std::string paint_lines;
  int last_row = 0;
  for (const TextItem& item : items) {
    // A text block written without "at" starts at column 1 and row 1, and an empty item leaves no
    // cells to draw, so neither can be shown as rows.
    if (item.row < 1 || item.column < 1 || item.text.empty()) return false;
    if (item.text.find('\xFF') != std::string::npos ||
        item.text.find('\0') != std::string::npos) {
      return false;
    }
    last_row = std::max<int>(last_row, item.row);
    char key = ' ';
    if (item.attribute != attribute) {
      auto found = letters.find(item.attribute);
      if (found == letters.end()) {
        // With all 52 letters in use a further attribute cannot be painted, and the block is given
        // up.
        if (letters.size() >= kPaintLetters.size()) return false;
        key = kPaintLetters[letters.size()];
        letters[item.attribute] = key;
        paint_lines += indent + "  paint " + key + " " +
                       AttributeName(item.attribute) + "\n";
      } else {
        key = found->second;
      }
    }
    std::vector<Cell>& row = grid[item.row];
    // Cells are indexed from 0: 12 bytes from column 3 fill cells 2 to 13, so end is 14. A row
    // only grows, since items may come in any column order.
    const size_t end = item.column - 1 + item.text.size();
    if (row.size() < end) row.resize(end);
    for (size_t c = 0; c < item.text.size(); ++c) {
      Cell& cell = row[item.column - 1 + c];
      // A cell already holding a character or a letter means overlapping items, which one grid
      // cannot keep apart. Overlaps on unpainted blanks pass here and are left to the comparison
      // at the end.
      if (cell.key != ' ' || cell.character != ' ') return false;
      cell.character = item.text[c];
      cell.key = key;
    }
  }
  std::string rows;
  std::vector<SourceLine> reread;
  // Rows without items are written as an empty "|" line, because the reader numbers rows by
  // counting them.
  for (int r = 1; r <= last_row; ++r) {
    std::string text;
    std::string mask;
    auto found = grid.find(r);
    if (found != grid.end()) {
      for (const Cell& cell : found->second) {
        text += cell.character;
        mask += cell.key;
      }
    }
    // Text and mask have equal length here. A blank goes only if it is unpainted as well, so
    // painted blanks at the end of a row stay.
    while (!text.empty() && text.back() == ' ' && mask.back() == ' ') {
      text.pop_back();
      mask.pop_back();
    }
    const size_t mask_end = mask.find_last_not_of(' ');
    mask.resize(mask_end == std::string::npos ? 0 : mask_end + 1);
    rows += indent + "  |" + Cp437ToUtf8(text) + "\n";
    SourceLine row_line;
    row_line.kind = SourceLine::Kind::kRow;
    // The reread copy keeps code page 437 bytes, the form in which SourceLine holds a row, while
    // the output text is UTF-8.
    row_line.row = text;
    reread.push_back(row_line);
    if (!mask.empty()) {
      rows += indent + "  ~" + mask + "\n";
      SourceLine mask_line;
      mask_line.kind = SourceLine::Kind::kMask;
      mask_line.row = mask;
      reread.push_back(mask_line);
    }
  }
  // Read the rows back the way the compiler will and compare.
  std::map<char, uint8_t> paints;
  // Turns the writer's map from attribute to letter into the reader's map from letter to
  // attribute.
  for (const auto& [value, key] : letters) paints[key] = value;
  std::vector<TextItem> again;
  CompileError error;
  int row_number = 1;
  for (size_t i = 0; i < reread.size(); ++i) {
    std::string mask;
    if (i + 1 < reread.size() &&
        reread[i + 1].kind == SourceLine::Kind::kMask) {
      mask = reread[i + 1].row;
    }
    if (!RowItems(reread[i].row, mask, attribute, paints, 1, row_number, 0,
                  &again, &error)) {
      return false;
    }
    // Skips the mask just used, so that i is at a row on each pass.
    if (!mask.empty()) ++i;
    ++row_number;
  }
  // Catches what the grid cannot show. Items "ab" at column 1 and "cd" at column 3 in one
  // attribute would come back as a single "abcd"; items out of row and column order, or with outer
  // blanks in the block's attribute, fail too.
  if (again != items) return false;
  *out += paint_lines + rows;
  return true;
}

void WriteWindowProperties(const screen::format::WindowRecord& r,
                           const std::string& indent, bool with_id,
                           bool with_size, bool with_position,
                           std::string* out) {
  std::string& o = *out;
  if (with_id) o += indent + "id " + std::to_string(r.id) + "\n";
  if (with_position) {
    o += indent + "at " + std::to_string(r.column) + " " +
         std::to_string(r.row) + "\n";
  }
  if (with_size) {
    o += indent + "size " + std::to_string(r.width) + " " +
         std::to_string(r.height) + "\n";
  }
  // These properties are written even when they equal a default, so the text reads the same
  // whichever WindowDefaults the reader is given. Fill also has to stand before a text block,
  // which takes its attribute from it.
  o += indent + "fill " + AttributeName(r.fill_attribute) + "\n";
  o += indent + "border " + AttributeName(r.border_attribute) + "\n";
  o += indent + "shadow " +
       (r.shadow_attribute == 0 ? std::string("none")
                                : AttributeName(r.shadow_attribute)) +
       "\n";
  o += indent + "frame " + FrameName(r.border) + "\n";
  o += indent + "title " + Quote(r.title) + " " +
       TitlePositionName(r.title_position) + "\n";
}

void WriteWindowBody(const WindowBlock& block, const std::string& indent,
                     std::string* out) {
  const auto& r = block.record;
  std::string& o = *out;
  // Id, size and position are all written, so nothing is left for CompleteWindow to work out on
  // reading.
  WriteWindowProperties(r, indent, true, true, true, out);
  if (block.texts.empty()) return;
  // Try the rows in the fill attribute first, then in the most common one.
  std::map<uint8_t, size_t> uses;
  for (const TextItem& item : block.texts) ++uses[item.attribute];
  uint8_t common = block.texts.front().attribute;
  for (const auto& [value, n] : uses) {
    // A strictly higher count is needed to replace the current choice, which starts as the first
    // item's attribute.
    if (n > uses[common]) common = value;
  }
  for (uint8_t attribute : {r.fill_attribute, common}) {
    // Each attempt gets its own string, and nothing reaches the output until one succeeds. If both
    // attributes are equal, the second attempt simply fails like the first.
    std::string rows;
    if (WriteTextRows(block.texts, attribute, indent, &rows)) {
      o += indent + "text";
      // The reader assumes the fill attribute, so the colour is named only when it differs.
      if (attribute != r.fill_attribute) o += " " + AttributeName(attribute);
      o += "\n" + rows + indent + "end\n";
      return;
    }
  }
  // If neither attempt works, all items go out as put lines, not just those that did not fit. This
  // form keeps their order, overlaps, outer blanks and zero columns.
  for (const TextItem& item : block.texts) {
    o += indent + "put " + std::to_string(item.column) + " " +
         std::to_string(item.row) + " " + AttributeName(item.attribute) +
         " " + Quote(item.text) + "\n";
  }
}

}  // namespace zr::zrc
