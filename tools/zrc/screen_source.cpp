/*
 * Converts between the line form of a screen file and its image. The compiler walks the lines with
 * one index, handles single-line directives itself and passes that index to ParseWindowBody for
 * window blocks. It collects everything in a local image, which replaces the caller's only on
 * success. The writer emits the main window, then the status positions, then the numbered windows.
 * Both directions share the status name table and StatusSlot, whose order must agree.
 */
#include "tools/zrc/screen_source.h"

#include "tools/zrc/window_source.h"

namespace zr::zrc {
namespace {

bool Error(CompileError* error, int line, std::string message) {
  *error = {line, std::move(message)};
  return false;
}

// The position in this table is the index StatusSlot takes: "lock" is 2 and selects lock_status.
// Reordering one without the other would swap positions silently.
constexpr const char* kStatusNames[] = {"date", "time", "lock", "path"};

screen::format::StatusPosition* StatusSlot(
    screen::format::StatusPositions* positions, int index) {
  switch (index) {
    case 0: return &positions->date;
    case 1: return &positions->time;
    case 2: return &positions->lock_status;
    default: return &positions->path;
  }
}

}  // namespace

bool CompileScreenSource(const std::vector<SourceLine>& lines,
                         screen::format::ScreenFileImage* image,
                         CompileError* error) {
  screen::format::ScreenFileImage result;
  result.lines_needed = 25;
  // Remembers the latest status line, so that the check after the loop has a line to report.
  int status_line = 0;
  size_t i = 1;  // line 0 is "screen-file"
  // Single-line directives reach the ++i at the bottom. Window blocks step past their heading
  // themselves and then continue, so ParseWindowBody has to leave i on the first line after the
  // block.
  while (i < lines.size()) {
    const SourceLine& line = lines[i];
    if (line.kind != SourceLine::Kind::kDirective) {
      return Error(error, line.number,
                   "rows belong inside a text block of a window");
    }
    const std::string& word = line.tokens[0].text;
    const size_t count = line.tokens.size();
    long value = 0;
    if (word == "lines") {
      // The range check alone would let 30 through, so the accepted values are listed as well.
      if (count != 2 || !ParseNumber(line.tokens[1].text, 1, 50, &value) ||
          (value != 1 && value != 25 && value != 43 && value != 50)) {
        return Error(error, line.number, "lines is 25, 43 or 50 (1 means 25)");
      }
      result.lines_needed = static_cast<uint8_t>(value);
    } else if (word == "background") {
      // The size is taken after conversion to code page 437: "░" is three bytes in the UTF-8
      // source but one here, so it passes.
      if (count < 3 || !line.tokens[1].quoted ||
          line.tokens[1].text.size() != 1) {
        return Error(error, line.number,
                     "background \"CHARACTER\" COLOUR");
      }
      result.background_character =
          static_cast<uint8_t>(line.tokens[1].text[0]);
      // Colour words start after the directive and the character. For "blue on black"
      // ParseAttribute moves pos from 2 to 5, which equals count; a smaller pos means words are
      // left over.
      size_t pos = 2;
      std::string message;
      if (!ParseAttribute(line.tokens, &pos, &result.background_attribute,
                          &message)) {
        return Error(error, line.number, message);
      }
      if (pos != count) {
        return Error(error, line.number, "unexpected words after the colour");
      }
    } else if (word == "status") {
      int index = -1;
      for (int n = 0; n < 4; ++n) {
        // The count is tested here so that a line of the wrong length leaves index at -1, and the
        // condition below then stops before reading tokens 2 to 4.
        if (count == 5 && line.tokens[1].text == kStatusNames[n]) index = n;
      }
      long column = 0, row = 0, extra = 0;
      if (index < 0 || !ParseNumber(line.tokens[2].text, 0, 255, &column) ||
          !ParseNumber(line.tokens[3].text, 0, 255, &row) ||
          !ParseNumber(line.tokens[4].text, 0, 255, &extra)) {
        return Error(error, line.number,
                     "status date|time|lock|path COLUMN ROW EXTRA");
      }
      // The first status line creates all four positions; those not named keep their defaults. A
      // repeated name overwrites the earlier values.
      if (!result.status_positions) result.status_positions.emplace();
      *StatusSlot(&*result.status_positions, index) = {
          static_cast<uint8_t>(column), static_cast<uint8_t>(row),
          static_cast<uint8_t>(extra)};
      status_line = line.number;
    } else if (word == "main-window" && count == 1) {
      if (result.main_window) {
        return Error(error, line.number, "there is only one main window");
      }
      ++i;
      screen::format::WindowBlock block;
      if (!ParseWindowBody(lines, &i, line.number, WindowDefaults{}, &block,
                           error)) {
        return false;
      }
      result.main_window = std::move(block);
      continue;
    } else if (word == "window") {
      if (count != 2 || !ParseNumber(line.tokens[1].text, 1, 255, &value)) {
        return Error(error, line.number, "window ID (1..255)");
      }
      ++i;
      screen::format::WindowBlock block;
      // The id comes from the heading, so it is stored before the body is parsed into the same
      // block.
      block.record.id = static_cast<uint8_t>(value);
      if (!ParseWindowBody(lines, &i, line.number, WindowDefaults{}, &block,
                           error)) {
        return false;
      }
      result.windows.push_back(std::move(block));
      continue;
    } else {
      return Error(error, line.number,
                   "unknown directive \"" + Cp437ToUtf8(word) +
                       "\" in a screen file");
    }
    ++i;
  }
  // Checked after the loop because status lines may come before the main window.
  if (result.status_positions && !result.main_window) {
    return Error(error, status_line,
                 "status positions need a main window");
  }
  *image = std::move(result);
  return true;
}

std::string DecompileScreenFile(const screen::format::ScreenFileImage& image) {
  std::string out = "screen-file\n";
  out += "lines " + std::to_string(image.lines_needed) + "\n";
  out += "background " +
         Quote(std::string(1, static_cast<char>(image.background_character))) +
         " " + AttributeName(image.background_attribute) + "\n";
  if (image.main_window) {
    out += "\nmain-window\n";
    WriteWindowBody(*image.main_window, "  ", &out);
    out += "end\n";
  }
  if (image.status_positions) {
    // StatusSlot takes a non-const pointer, hence the copy. All four positions are written, even
    // if the source named only one.
    screen::format::StatusPositions positions = *image.status_positions;
    for (int n = 0; n < 4; ++n) {
      const auto* slot = StatusSlot(&positions, n);
      out += std::string("status ") + kStatusNames[n] + " " +
             std::to_string(slot->column) + " " + std::to_string(slot->row) +
             " " + std::to_string(slot->extra) + "\n";
    }
  }
  for (const auto& block : image.windows) {
    out += "\nwindow " + std::to_string(block.record.id) + "\n";
    screen::format::WindowBlock body = block;
    WriteWindowBody(body, "  ", &out);
    out += "end\n";
  }
  return out;
}

}  // namespace zr::zrc
