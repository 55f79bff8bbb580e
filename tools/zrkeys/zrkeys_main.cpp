// zrkeys: what the terminal sends for each key, and the key code it gives.
//
//   zrkeys [--log FILE]          shows code, extended flag, key name and the
//                                bytes sent for every key, until Esc is
//                                pressed twice in a row
//   zrkeys --check [--log FILE]  asks for a fixed list of keys one after the
//                                other and reports which arrived wrong
//                                (exit code 1 when any did)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "runtime/platform/cp437.h"
#include "runtime/platform/console/key_codes.h"
#include "runtime/platform/console/terminal_console.h"
#include "runtime/platform/process.h"
#include "runtime/platform/signals.h"
#include "runtime/platform/standard_options.h"

namespace zr::platform {
namespace {

// Cell attributes: background in the high four bits, text colour in the low four. 0x4F is white on
// red, 0x70 black on grey.
constexpr uint8_t kNormal = 0x07;
constexpr uint8_t kTitle = 0x70;
constexpr uint8_t kWrong = 0x4F;
constexpr uint8_t kRight = 0x0A;
// Rows 1 to 3 stay in place for the headings; lines scroll from row 4 down.
constexpr int kFirstLine = 4;

std::string HexBytes(const std::string& bytes) {
  std::string out;
  char buffer[4];
  // Read as unsigned, since a negative char would print as ffffffc3 and not c3.
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

// The bytes as a readable text: ESC as "^[", controls as ^X.
std::string ShownBytes(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "^[";
    } else if (c < 0x20) {
      out += '^';
      // Adding '@' (0x40) gives the letter of the control: 0x03 becomes 0x43, shown as ^C.
      out += static_cast<char>(c + '@');
    } else if (c == 0x7f) {
      out += "^?";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // One dot per byte, so a two-byte "é" shows as two dots.
      out += '.';
    }
  }
  return out;
}

std::string Describe(const DecodedKey& d) {
  char head[64];
  switch (d.kind) {
    case DecodedKey::Kind::kKey: {
      std::snprintf(head, sizeof head, "code %3d  extended %-3s  ", d.key.code,
                    d.key.extended ? "yes" : "no");
      // The name padded to 14 characters (not bytes: "é" is two bytes).
      std::string name = KeyName(d.key);
      int shown = 0;
      // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is C3 A9: C3
      // counts, A9 does not, so it is padded as one character.
      for (unsigned char c : name) shown += (c & 0xC0) != 0x80;
      // Without the max, a name longer than 14 would give a negative count, which turns into a
      // huge size_t.
      name.append(static_cast<size_t>(std::max(0, 14 - shown)), ' ');
      return std::string(head) + name + "  bytes " + HexBytes(d.bytes) + "  " +
             ShownBytes(d.bytes);
    }
    case DecodedKey::Kind::kUnknown:
      std::snprintf(head, sizeof head, "%-36s", "(an unknown sequence, ignored)");
      break;
    case DecodedKey::Kind::kDropped:
      std::snprintf(head, sizeof head, "%-36s", "(no code page 437 form, dropped)");
      break;
    case DecodedKey::Kind::kIgnored:
      std::snprintf(head, sizeof head, "%-36s", "(mouse release or paste mark)");
      break;
  }
  return std::string(head) + "  bytes " + HexBytes(d.bytes) + "  " + ShownBytes(d.bytes);
}

// A screen of scrolling lines in the console's cells.
class LineScreen {
 public:
  // The console is borrowed and must outlive this object.
  explicit LineScreen(TerminalConsole* console) : console_(console) { Clear(); }

  void Clear() {
    uint16_t* cells = console_->Cells();
    // 0x0720 is a space (0x20) with attribute 07.
    for (int i = 0; i < kScreenCells; ++i) cells[i] = 0x0720;
    next_ = kFirstLine;
  }
  // Writes UTF-8 text into a row (characters without a code page 437 form
  // show as '?').
  void Put(int row, const std::string& text, uint8_t attr) {
    // Rows count from 1, so row 1 starts at cell 0 and row 4 at three times the columns.
    uint16_t* cells = console_->Cells() + (row - 1) * kScreenColumns;
    int column = 0;
    for (size_t i = 0; i < text.size() && column < kScreenColumns;) {
      char32_t ch = 0;
      const int n = DecodeUtf8(text.data() + i, text.size() - i, &ch);
      uint8_t byte = '?';
      if (n <= 0) {
        // A byte that does not decode takes one cell as '?' and the loop moves on by one, so it
        // always reaches the end of the text.
        i += 1;
      } else {
        i += static_cast<size_t>(n);
        if (!UnicodeToCp437(ch, &byte)) byte = '?';
      }
      // The shift binds tighter than the or: 'A' (0x41) with attribute 0x0A gives 0x0A41.
      cells[column++] = static_cast<uint16_t>(byte | attr << 8);
    }
    // Fills the rest of the row, so that no older, longer text stays visible and the colour
    // reaches the right edge.
    for (; column < kScreenColumns; ++column) cells[column] = static_cast<uint16_t>(' ' | attr << 8);
  }
  void Add(const std::string& text, uint8_t attr = kNormal) {
    const int rows = console_->Rows();
    // The last row is used: rows 5 and below each move up one, and what was in row 4 is lost. With
    // 25 rows, next_ is 26, row 25 is copied to row 24 and the new text goes into row 25.
    if (next_ > rows) {
      uint16_t* cells = console_->Cells();
      for (int r = kFirstLine; r < rows; ++r) {
        std::memcpy(cells + (r - 1) * kScreenColumns, cells + r * kScreenColumns,
                    kScreenColumns * sizeof(uint16_t));
      }
      next_ = rows;
    }
    Put(next_++, text, attr);
    // After the last row is written next_ is one past the screen, so the cursor is held on the
    // last row.
    console_->SetCursor(1, std::min(next_, rows));
  }

 private:
  TerminalConsole* console_;
  int next_ = kFirstLine;
};

// The keys --check asks for.
const char* const kCheckKeys[] = {
    "F1",        "F10",        "F11",       "F12",       "Shift-F1",  "Ctrl-F1",
    "Alt-F1",    "Up",         "Down",      "Left",      "Right",     "Home",
    "End",       "PgUp",       "PgDn",      "Ins",       "Del",       "Ctrl-Left",
    "Ctrl-Right", "Ctrl-Home", "Ctrl-End",  "Ctrl-PgUp", "Ctrl-PgDn", "Tab",
    "Shift-Tab", "Enter",      "Backspace", "Alt-X",     "Alt-L",     "Alt-1",
    "Ctrl-C",    "Ctrl-S",     "Ctrl-Q",    "Ctrl-Z",
};

class Log {
 public:
  // Appends, so the lines of earlier runs are kept. With a null path the file stays closed and
  // Line does nothing.
  explicit Log(const char* path) {
    if (path != nullptr) file_.open(path, std::ios::app);
  }
  bool ok(const char* path) const { return path == nullptr || file_.is_open(); }
  // A line of the log could not be written (a full disk).
  bool failed() const { return file_.is_open() && !file_; }
  void Line(const std::string& text) {
    if (file_.is_open()) {
      file_ << text << '\n';
      // Flushed line by line, so the lines so far are handed over even if a signal ends the run,
      // and a write error shows up at once. The stream then stays bad, so failed() still reports
      // it at the end.
      file_.flush();
    }
  }

 private:
  std::ofstream file_;
};

// Waits for the next decoded item; false when a signal ended the wait.
bool Next(TerminalConsole* console, DecodedKey* d) {
  // Each wait that brings no item leads to a look at the pending signal, then to another wait.
  while (!console->NextDecoded(1000, d)) {
    if (SignalPending() != 0) return false;
  }
  return true;
}

// Returns 0 after two Esc in a row, -1 when a signal ended the wait.
int ShowKeys(TerminalConsole* console, Log* log) {
  LineScreen screen(console);
  screen.Put(1, "zrkeys: press keys to see what the terminal sends; Esc twice ends", kTitle);
  screen.Put(2, "TERM=" + console->description().name +
                    (console->on_linux_console() ? "  (Linux console: shift state read)" : ""),
             kNormal);
  int escapes = 0;
  DecodedKey d;
  while (Next(console, &d)) {
    const std::string line = Describe(d);
    screen.Add(line);
    log->Line(line);
    // Items that are not keys are shown and logged but leave the Esc count alone, so Esc, a mouse
    // release and Esc still end the run.
    if (d.kind != DecodedKey::Kind::kKey) continue;
    // Any other key sets the count back: Esc, A, Esc counts 1, 0, 1 and goes on.
    escapes = (!d.key.extended && d.key.code == 27) ? escapes + 1 : 0;
    if (escapes == 2) return 0;
  }
  return -1;
}

// Returns 0 when every key was right, 1 when any was wrong, -1 on a signal. The wrong lines and
// the summary are gathered in report, because the screen is in use until the caller restores it.
int CheckKeys(TerminalConsole* console, Log* log, std::string* report) {
  LineScreen screen(console);
  screen.Put(1, "zrkeys --check: press each key asked for; Ctrl-N skips a key", kTitle);
  int wrong = 0;
  for (const char* name : kCheckKeys) {
    Key want;
    ParseKeyName(name, &want);
    screen.Add(std::string("Press ") + name);
    DecodedKey d;
    // Ignored items do not use up the question. Unknown and dropped ones do, and count as wrong.
    do {
      if (!Next(console, &d)) return -1;
    } while (d.kind == DecodedKey::Kind::kIgnored);
    std::string line;
    // Code 14 is Ctrl-N. The second half keeps it an ordinary answer if Ctrl-N itself is ever
    // asked for. A skipped key still counts as wrong.
    const bool skipped = d.kind == DecodedKey::Kind::kKey && !d.key.extended && d.key.code == 14 &&
                         !(want.code == 14 && !want.extended);
    // Both parts must agree, since one code number stands for different keys with and without the
    // extended flag.
    if (d.kind == DecodedKey::Kind::kKey && d.key.code == want.code &&
        d.key.extended == want.extended) {
      line = std::string("  right: ") + name;
      screen.Add(line, kRight);
    } else {
      ++wrong;
      line = std::string("  WRONG: ") + name + " expected code " + std::to_string(want.code) +
             (want.extended ? " extended" : "") + ", got " +
             (skipped ? std::string("nothing (skipped)") : Describe(d));
      screen.Add(line, kWrong);
      *report += line + "\n";
    }
    log->Line(line);
  }
  // Made even when nothing was wrong, for example "0 of 34 keys arrived wrong".
  const std::string summary = std::to_string(wrong) + " of " +
                              std::to_string(std::size(kCheckKeys)) + " keys arrived wrong";
  log->Line(summary);
  *report += summary + "\n";
  screen.Add(summary + "; press any key to end");
  DecodedKey d;
  // The result of this wait is not used: the verdict is already complete.
  Next(console, &d);
  return wrong == 0 ? 0 : 1;
}

constexpr char kUsage[] =
    "usage: zrkeys [--check] [--log FILE]\n"
    "\n"
    "Shows what the terminal sends for each key and the key code the programs\n"
    "receive for it: code, extended flag, the key's name (as key scripts write\n"
    "it) and the bytes. Esc pressed twice in a row ends it.\n"
    "\n"
    "  --check     asks for a fixed list of keys (F1, F10, Alt-X, Ctrl-Left,\n"
    "              Shift-Tab, Ins, ...) one after the other, then reports the\n"
    "              ones that arrived wrong; Ctrl-N skips a key. Exit code 1\n"
    "              when any key arrived wrong.\n"
    "  --log FILE  also writes one line per key to FILE.\n"
    "  --help      this text.\n";

// Exit code 2 stands for bad usage, a log that cannot be written or a terminal that cannot be
// opened; 1 is left for wrong keys.
int Main(int argc, char** argv) {
  bool check = false;
  const char* log_path = nullptr;
  if (auto code = AnswerStandardOptions("zrkeys", kUsage, {argv + 1, argv + argc}, std::cout)) {
    return *code;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log_path = argv[++i];
    } else {
      const std::string arg = argv[i];
      return UsageError("zrkeys",
                        arg == "--log"  ? "--log needs a FILE"
                        : arg[0] == '-' ? "unknown option " + arg
                                        : "unknown argument " + arg,
                        std::cerr);
    }
  }
  // Opened before the console, so a bad path is reported while the terminal is still untouched.
  Log log(log_path);
  if (!log.ok(log_path)) {
    std::fprintf(stderr, "zrkeys: cannot write %s\n", log_path);
    return 2;
  }
  // Declared before the console, so it is destroyed after it.
  SignalWatch signals;
  std::string error;
  std::unique_ptr<TerminalConsole> console =
      TerminalConsole::Open(TerminalSettingsFromEnvironment(), &error);
  if (!console) {
    std::fprintf(stderr, "zrkeys: %s\n", error.c_str());
    return 2;
  }
  std::string report;
  const int result = check ? CheckKeys(console.get(), &log, &report) : ShowKeys(console.get(), &log);
  console->Restore();
  // Printed after Restore, so that it does not land among the cells. After a signal in a check it
  // holds the wrong keys so far, without the summary.
  std::fputs(report.c_str(), stdout);
  // Only a wait ended by a signal gives a negative result. The console is reset by hand because a
  // process that ends in EndBySignal would not run the destructors of its locals.
  if (result < 0) {
    const int signal_number = SignalPending();
    BeginSignalEnd();
    console.reset();
    EndBySignal(signal_number);
  }
  // A log that could not be written outranks the result of the check: 2 replaces 0 or 1.
  if (log.failed()) {
    std::fprintf(stderr, "zrkeys: cannot write %s\n", log_path);
    return FinishStandardOutput("zrkeys", 2);
  }
  return FinishStandardOutput("zrkeys", result);
}

}  // namespace
}  // namespace zr::platform

int main(int argc, char** argv) {
  // Comes before Main, which opens and writes the log.
  zr::platform::IgnoreFileSizeSignal();
  return zr::platform::Main(argc, argv);
}
