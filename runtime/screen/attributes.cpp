/*
 * Turns the lines of a setup file into display attributes and the snow setting. ReadParameterFile
 * splits the text and passes each line to ApplyParameterLine, which matches the name through
 * RecogniseParameterCommand and stores a value only once it has passed the checks. A refused line
 * becomes text in ParameterErrorRows and stays on screen until a key is read.
 */
#include "runtime/screen/attributes.h"

#include <fstream>

#include "runtime/screen/text.h"
#include "runtime/screen/video.h"

namespace zr::screen {
namespace {

// Each name fills a slot of five characters, so the offset of a match (0, 5, 10 or 15) identifies
// the command. The slot width, the padding and the case labels below must change together.
constexpr std::string_view kCommandNames = "AV=  IV=  EV=  SNOW=";
constexpr int kReportRows = 8;
// The end-of-file byte that old editors write after a text file's last
// line: the text ends there.
constexpr char kTextEnd = '\x1A';

}  // namespace

ParameterCommand RecogniseParameterCommand(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return ParameterCommand::kUnknown;
  // Keeping the "=" makes the name match whole: "AVX=3" gives "AVX= " and "V=3" gives "V=" with
  // three blanks, and neither occurs in the table.
  std::string name(line.substr(0, std::min<size_t>(eq + 1, 5)));
  name.resize(5, ' ');
  switch (kCommandNames.find(name)) {
    case 0: return ParameterCommand::kAv;
    case 5: return ParameterCommand::kIv;
    case 10: return ParameterCommand::kEv;
    case 15: return ParameterCommand::kSnow;
    default: return ParameterCommand::kUnknown;
  }
}

std::vector<std::string> ParameterErrorRows(std::string_view file_name, const ParameterLine& line) {
  std::vector<std::string> rows;
  rows.push_back("****** ERROR in Parameter Setup File " + std::string(file_name) + " ******");
  if (line.command == ParameterCommand::kUnknown) {
    rows.push_back("Unknown Command In Line : ");
  } else {
    rows.push_back("Invalid Parameter : " + line.value + ", " + "In Line" + " : ");
  }
  rows.push_back(line.text);
  return rows;
}

ParameterLine ApplyParameterLine(std::string_view raw, DisplayAttributes* attributes, bool* snow) {
  ParameterLine line;
  // The cut comes before the spaces go, so blanks count towards the limit.
  line.text = UpperCaseText(StrNoSpaces(raw.substr(0, kParameterLineLimit)));
  if (line.text.empty()) {
    line.valid = true;
    return line;
  }
  line.command = RecogniseParameterCommand(line.text);
  if (line.command == ParameterCommand::kUnknown) return line;
  line.value = line.text.substr(line.text.find('=') + 1, kParameterValueLimit);
  if (line.command == ParameterCommand::kSnow) {
    const char c = line.value.empty() ? '\0' : line.value[0];
    if (c == 'Y' || c == 'N') {
      *snow = c == 'Y';
      line.valid = true;
    }
    return line;
  }
  const int32_t n = StrToInt(line.value);
  // The second modulo lifts negative remainders into 0..255: -1 becomes 255, and 287 becomes 31.
  const uint8_t attribute = static_cast<uint8_t>(((n % 256) + 256) % 256);
  if (attribute == 0) return line;
  switch (line.command) {
    case ParameterCommand::kAv: attributes->av = attribute; break;
    case ParameterCommand::kIv: attributes->iv = attribute; break;
    default: attributes->ev = attribute; break;
  }
  line.valid = true;
  return line;
}

void ReadParameterFile(const std::string& name, DisplayAttributes* attributes, Screen& screen,
                       Keyboard& keyboard) {
  std::ifstream file(name, std::ios::binary);
  if (!file.is_open()) return;
  std::string raw;
  bool ended = false;
  while (!ended && std::getline(file, raw)) {
    // Cutting here first also lets a CR just before the end byte be stripped below.
    const size_t end = raw.find(kTextEnd);
    if (end != std::string::npos) {
      raw.resize(end);
      ended = true;
    }
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const ParameterLine line = ApplyParameterLine(raw, attributes, &screen.video().state().snow);
    if (line.valid) continue;
    const std::string blanks = StrRepeat(kColumns, ' ');
    for (int row = 1; row <= kReportRows; ++row) {
      screen.WinWrite(blanks, kParameterErrorAttribute, 1, row, nullptr);
    }
    int row = 1;
    for (const std::string& text : ParameterErrorRows(name, line)) {
      screen.WinWrite(LiteralText(text), kParameterErrorAttribute, 1, row++, nullptr);
    }
    keyboard.KbdRead();
  }
}

}  // namespace zr::screen
