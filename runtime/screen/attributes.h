// Display attributes and the parameter setup file.
//
// Three display attributes are set per installation: AV (highlight bars,
// list rows, fields and prompt borders), IV (list header rows, prompt
// windows, inactive fields) and EV (highlighted and status rows of lists, the
// field being edited). They, and snow checking, come from the parameter setup
// file ZRATTR.SET in the current directory: a text file with one command a
// line, read with every space removed and upper-cased (lines up to 80
// characters; empty lines skipped):
//
//   AV=n  IV=n  EV=n   the attribute n mod 256, n a decimal number; a result
//                      of 0, or a value that is not a number, is invalid
//   SNOW=c             Y turns snow checking on, N off; anything else invalid
//
// Only the first 10 characters after "=" count. A command is known only when
// its name is exactly AV, IV, EV or SNOW. A wrong line is shown at the top of
// the screen (attribute 0Fh, rows 1 to 8 cleared) and the program waits for
// a key before it reads on; the attribute or setting stays as it was.
//
// Every other colour is fixed: the constants below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::screen {

struct DisplayAttributes {
  uint8_t av = 0x70;
  uint8_t iv = 0x07;
  uint8_t ev = 0x0F;
};

// The fixed colours.
inline constexpr uint8_t kStandardWindowColour = 0x1F;  // bright white on blue
inline constexpr uint8_t kStandardWindowBorder = 0x1E;  // yellow on blue
inline constexpr uint8_t kHelpWindowFill = 0x2F;        // bright white on green
inline constexpr uint8_t kHelpWindowBorder = 0x2E;      // yellow on green
inline constexpr uint8_t kHelpWindowShadow = 0x08;
// Double horizontal, single vertical lines: the context help box and the
// default windows of menu files.
inline constexpr const BorderCharacters& kHelpWindowFrame = kDoubleHorizontalFrame;

inline constexpr std::string_view kParameterFileName = "ZRATTR.SET";
inline constexpr uint8_t kParameterErrorAttribute = 0x0F;
inline constexpr int kParameterLineLimit = 80;
inline constexpr int kParameterValueLimit = 10;

// The commands of the parameter setup file.
enum class ParameterCommand { kUnknown, kAv, kIv, kEv, kSnow };

// The command named by a line already stripped of spaces and upper-cased:
// the text up to and including the first "=", cut to five characters and
// padded to five, must occur in "AV=  IV=  EV=  SNOW=". kUnknown without "=".
ParameterCommand RecogniseParameterCommand(std::string_view line);

// What one line of the file did.
struct ParameterLine {
  std::string text;  // as read: spaces removed, upper-cased
  ParameterCommand command = ParameterCommand::kUnknown;
  std::string value;  // the first 10 characters after "="
  bool valid = false;
};

// The report rows of a wrong line (rows 1, 2 and 3).
std::vector<std::string> ParameterErrorRows(std::string_view file_name, const ParameterLine& line);

// Applies one line of the file, as read (the first 80 characters count), to
// the attributes and the snow setting. An empty line changes nothing and is
// valid.
ParameterLine ApplyParameterLine(std::string_view raw, DisplayAttributes* attributes, bool* snow);

// Reads and applies the parameter setup file `name` (opened as given, so a
// bare name is looked for in the current directory only). A file that
// cannot be opened changes nothing. Lines end with LF or CR LF; an
// end-of-file byte (1Ah) ends the text: what stands before it on its line
// is read, nothing after it. Each wrong line is reported on the screen,
// then a key is read (keyboard.KbdRead) before the next line; the report
// rows are not restored. Snow checking is the screen state's.
void ReadParameterFile(const std::string& name, DisplayAttributes* attributes, Screen& screen,
                       Keyboard& keyboard);

}  // namespace zr::screen
