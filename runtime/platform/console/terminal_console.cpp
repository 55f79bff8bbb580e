#include "runtime/platform/console/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/key_codes.h"
#include "runtime/platform/signals.h"

namespace zr::platform {
namespace {

static_assert(kConsoleShiftBit == 1 << KG_SHIFT && kConsoleCtrlBit == 1 << KG_CTRL &&
              kConsoleAltBit == 1 << KG_ALT);

// Longest single poll: the terminal size is looked at this often.
constexpr int kSliceMs = 100;
// How long a terminal that stops taking output is waited for before it
// counts as gone.
constexpr int kOutputWaitMs = 5000;
// How long an Esc waits for the rest of a sequence.
constexpr int kEscDelayMs = 25;

constexpr uint16_t kBlankCell = 0x0720;

// The modes switched on while the program runs and what switches them off
// again: meta sends escape (saved and restored), mouse reports, bracketed
// paste.
constexpr const char* kModesOn =
    "\x1b[?1036s\x1b[?1036h\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
constexpr const char* kModesOff =
    "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1036r";

// The terminal's waits are real: the machine's monotonic clock.
int64_t NowMs() { return SystemClock().MonotonicMs(); }

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

TerminalSettings TerminalSettingsFromEnvironment() {
  TerminalSettings s;
  if (const char* term = std::getenv("TERM")) s.term = term;
  const char* no_color = std::getenv("NO_COLOR");
  s.no_color = no_color != nullptr && *no_color != '\0';
  const char* blink = std::getenv("ZRBLINK");
  s.blink_as_bright = blink != nullptr && std::strcmp(blink, "bright") == 0;
  s.sound = ParseSoundSetting(std::getenv("ZRSOUND"));
  s.images = std::getenv("ZRIMAGES");
  return s;
}

WriterOptions WriterOptionsFor(const TerminalDescription& d,
                               const TerminalSettings& settings) {
  WriterOptions o;
  if (settings.no_color || d.colours < 8) {
    o.colours = ColourMode::kMonochrome;
  } else if (d.colours >= 16 || d.name == "xterm") {
    o.colours = ColourMode::kSixteen;
  } else {
    o.colours = ColourMode::kEight;
  }
  o.blink_as_bright = settings.blink_as_bright;
  // Without a way to switch the margins off, and without the terminals'
  // usual delayed wrap, the bottom-right cell would scroll the screen.
  o.skip_bottom_right = d.am && d.rmam.empty() && !d.xenl;
  const std::string hidden = d.civis.empty() ? "\x1b[?25l" : d.civis;
  const std::string normal = d.cnorm.empty() ? "\x1b[?25h" : d.cnorm;
  o.cursor_hidden = hidden;
  if (d.cursor_shapes) {
    o.cursor_normal = normal + "\x1b[0 q";
    o.cursor_insert = normal + "\x1b[2 q";
  } else {
    o.cursor_normal = normal;
    o.cursor_insert = d.cvvis.empty() ? normal : d.cvvis;
  }
  return o;
}

std::string TooSmallText(int rows) {
  return "Please make the terminal at least 80 columns by " + std::to_string(rows) +
         " lines";
}

std::unique_ptr<TerminalConsole> TerminalConsole::Open(const TerminalSettings& settings,
                                                       std::string* error) {
  // Non-blocking: a terminal that stops taking output (gone, or held) must
  // never hold the program, least of all while it ends.
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno);
    return nullptr;
  }
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    *error = std::string("/dev/tty is not a terminal: ") + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  TerminalDescription description;
  if (!ReadTerminalDescription(settings.term, fd, &description, error)) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<TerminalConsole> console(
      new TerminalConsole(fd, saved, std::move(description), settings));
  console->Enter();
  return console;
}

TerminalConsole::TerminalConsole(int fd, const struct termios& saved,
                                 TerminalDescription description,
                                 const TerminalSettings& settings)
    : fd_(fd),
      saved_(saved),
      description_(std::move(description)),
      settings_(settings),
      monochrome_(settings.no_color || description_.colours < 8),
      writer_(WriterOptionsFor(description_, settings)),
      decoder_(BuildKeyMap(description_.keys, StartsWith(description_.name, "linux")
                                                  ? FunctionKeyStyle::kLinuxConsole
                                                  : FunctionKeyStyle::kXterm)) {
  cells_.fill(kBlankCell);
  char arg = 6;
  linux_console_ = ioctl(fd_, TIOCLINUX, &arg) == 0;
}

TerminalConsole::~TerminalConsole() {
  Restore();
  close(fd_);
}

void TerminalConsole::Enter() {
  struct termios raw = saved_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                   IXOFF | IXANY);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd_, TCSAFLUSH, &raw);

  const TerminalDescription& d = description_;
  const std::string alternate_on = d.smcup.empty() ? "\x1b[?1049h" : d.smcup;
  const std::string alternate_off = d.rmcup.empty() ? "\x1b[?1049l" : d.rmcup;
  // Automatic margins off, so that the bottom-right cell never scrolls; the
  // VT100 sequence where the entry does not name one.
  const std::string margins_off = d.rmam.empty() ? "\x1b[?7l" : d.rmam;
  const std::string margins_on = d.smam.empty() ? "\x1b[?7h" : d.smam;
  std::string on = alternate_on + d.smkx + kModesOn + margins_off;
  leave_ = "\x1b[0m";
  leave_ += margins_on;
  leave_ += d.cnorm.empty() ? "\x1b[?25h" : d.cnorm;
  if (d.cursor_shapes) leave_ += "\x1b[0 q";
  leave_ += kModesOff;
  leave_ += d.rmkx;
  leave_ += "\x1b[H\x1b[2J";
  leave_ += alternate_off;
  entered_ = true;
  // Should the program fail to end in order after a signal, the signal
  // handler gives the terminal back with these.
  SetEmergencyTerminal(fd_, saved_, leave_);
  Send(on);
  CheckSize();
}

void TerminalConsole::Restore() {
  if (restored_ || !entered_) return;
  if (image_on_ && image_mode_ == ImageMode::kKitty) Send(kKittyDeleteImages);
  image_on_ = false;
  restored_ = true;
  ClearEmergencyTerminal();
  Send(leave_);
  if (!lost_) tcdrain(fd_);
  tcflush(fd_, TCIFLUSH);  // unread input is not left for the shell
  tcsetattr(fd_, TCSANOW, &saved_);
}

void TerminalConsole::Send(const std::string& bytes) {
  if (lost_) return;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN && SignalPending() == 0) {
        // A terminal that is slow to take output is waited for, unless the
        // program is ending.
        struct pollfd p = {fd_, POLLOUT, 0};
        if (poll(&p, 1, kOutputWaitMs) > 0 && !(p.revents & (POLLHUP | POLLERR))) continue;
      }
      // Gone (EIO, a hang-up) or held while the program ends: nothing more
      // is shown, and nothing waits for it.
      lost_ = true;
      return;
    }
    done += static_cast<size_t>(n);
  }
  bytes_written_ += bytes.size();
}

int TerminalConsole::TallRows() const {
  if (term_rows_ >= 50) return 50;
  if (term_rows_ >= 43) return 43;
  return 25;
}

int TerminalConsole::SetRows(int rows) {
  CheckSize();
  rows_ = rows == 25 ? 25 : TallRows();
  cursor_.row = std::min(cursor_.row, rows_);
  writer_.Invalidate();
  return rows_;
}

void TerminalConsole::SetCursor(int column, int row) {
  cursor_.column = std::clamp(column, 1, kScreenColumns);
  cursor_.row = std::clamp(row, 1, kMaxScreenRows);
}

void TerminalConsole::GetCursor(int* column, int* row) const {
  *column = cursor_.column;
  *row = cursor_.row;
}

bool TerminalConsole::CheckSize() {
  struct winsize ws;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      cell_width_px_ = ws.ws_xpixel / ws.ws_col;
      cell_height_px_ = ws.ws_ypixel / ws.ws_row;
    }
    if (ws.ws_col != term_columns_ || ws.ws_row != term_rows_) {
      term_columns_ = ws.ws_col;
      term_rows_ = ws.ws_row;
      writer_.InvalidateAll();  // a resize: redraw everything
      too_small_shown_ = false;
    }
  }
  const bool small = term_columns_ < kScreenColumns || term_rows_ < rows_;
  if (small && asked_rows_ != rows_) {
    asked_rows_ = rows_;
    Send("\x1b[8;" + std::to_string(rows_) + ";80t");
  }
  if (!small && too_small_) writer_.InvalidateAll();
  too_small_ = small;
  return !small;
}

void TerminalConsole::ShowTooSmall() {
  if (too_small_shown_) return;
  too_small_shown_ = true;
  std::string text = TooSmallText(rows_);
  if (static_cast<int>(text.size()) > term_columns_) text.resize(term_columns_);
  const int column = (term_columns_ - static_cast<int>(text.size())) / 2 + 1;
  const int row = (term_rows_ + 1) / 2;
  Send("\x1b[0m\x1b[H\x1b[2J\x1b[" + std::to_string(row) + ";" + std::to_string(column) +
       "H" + text);
}

void TerminalConsole::Present() {
  if (restored_) return;
  if (!CheckSize()) {
    ShowTooSmall();
    return;
  }
  std::string out;
  const bool redraw = !writer_.valid();
  writer_.Render(cells_.data(), rows_, cursor_, &out);
  if (image_on_ && (image_pending_ || redraw)) {
    image_pending_ = false;
    ImageTerminal t{description_.name, description_.colours, monochrome_, cell_width_px_,
                    cell_height_px_};
    const std::string picture =
        EncodeImage(image_, FitImage(image_, image_area_, t), image_mode_, t);
    if (!picture.empty()) {
      // The picture moves the cursor and changes colours: the writer puts
      // the cursor back and forgets what it knew.
      out += std::string("\x1b" "7") + picture + "\x1b" "8";
      writer_.ForgetPosition();
    }
  }
  if (!out.empty()) Send(out);
}

void TerminalConsole::ShowImage(const ImagePixels& pixels, const ImageArea& area,
                                std::string_view) {
  if (!image_mode_known_) {
    image_mode_ = ChooseImageMode(settings_.images);
    image_mode_known_ = true;
  }
  if (image_on_ && image_mode_ == ImageMode::kKitty) Send(kKittyDeleteImages);
  image_ = pixels;
  image_area_ = area;
  image_on_ = true;
  image_pending_ = true;
  // The cells under the old picture are drawn again before the new one.
  writer_.Invalidate();
}

void TerminalConsole::ClearImage() {
  if (!image_on_) return;
  image_on_ = false;
  image_ = ImagePixels{};
  if (image_mode_ == ImageMode::kKitty && !restored_) Send(kKittyDeleteImages);
  writer_.Invalidate();
}

bool TerminalConsole::ReadInput(int timeout_ms) {
  if (restored_ || lost_) return true;
  // The signal wake-up descriptor ends the wait at once when a signal
  // arrives, even one that came just before poll began.
  struct pollfd p[2] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const int r = poll(p, p[1].fd >= 0 ? 2 : 1, timeout_ms);
  if (r < 0) return errno != EINTR;
  if (r == 0) return true;
  if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) return !Interrupted();
  char buffer[512];
  const ssize_t n = read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    last_input_ms_ = NowMs();
    TakeDecoded();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal hung up: end as a hang-up ends the program.
    lost_ = true;
    raise(SIGHUP);
  }
  return true;
}

void TerminalConsole::TakeDecoded() {
  DecodedKey d;
  while (decoder_.Next(&d)) {
    uint8_t shift = 0;
    if (linux_console_ && d.kind == DecodedKey::Kind::kKey && d.id != KeyId::kNone &&
        ReadConsoleShiftState(&shift)) {
      // Ctrl-Left sends the bytes of Left there: the shift state tells.
      d = ApplyConsoleShiftState(std::move(d), shift);
    }
    decoded_.push_back(std::move(d));
  }
}

bool TerminalConsole::FlushAfterEscDelay(int64_t now_ms) {
  if (!decoder_.Holding() || now_ms - last_input_ms_ < kEscDelayMs) return false;
  decoder_.Flush();
  TakeDecoded();
  return true;
}

bool TerminalConsole::ReadConsoleShiftState(uint8_t* state) const {
  char arg = 6;
  if (ioctl(fd_, TIOCLINUX, &arg) != 0) return false;
  *state = static_cast<uint8_t>(arg);
  return true;
}

bool TerminalConsole::Interrupted() const {
  return SignalPending() != 0 || (interrupted_ && interrupted_());
}

bool TerminalConsole::WaitFor(int wait_ms, const std::function<bool()>& pred) {
  const int64_t deadline = wait_ms < 0 ? -1 : NowMs() + wait_ms;
  for (;;) {
    if (pred()) return true;
    if (Interrupted() || restored_) return false;
    const int64_t now = NowMs();
    int timeout = kSliceMs;
    if (deadline >= 0) {
      if (now >= deadline && !decoder_.Holding()) return false;
      timeout = static_cast<int>(std::min<int64_t>(timeout, std::max<int64_t>(0, deadline - now)));
    }
    if (FlushAfterEscDelay(now)) continue;
    if (decoder_.Holding()) {
      timeout = static_cast<int>(std::min<int64_t>(timeout, last_input_ms_ + kEscDelayMs - now));
    }
    if (!ReadInput(timeout)) {
      if (Interrupted()) return false;
    }
    if (lost_) return pred();
    if (!CheckSize()) {
      ShowTooSmall();
    } else if (too_small_shown_ || !writer_.valid()) {
      too_small_shown_ = false;
      Present();
    }
  }
}

bool TerminalConsole::KeyWaiting(int wait_ms) {
  Present();
  auto ready = [this] {
    if (too_small_) return false;
    while (!decoded_.empty() && decoded_.front().kind != DecodedKey::Kind::kKey) {
      decoded_.pop_front();
    }
    return !decoded_.empty();
  };
  if (wait_ms <= 0) {
    ReadInput(0);
    FlushAfterEscDelay(NowMs());
    return ready();
  }
  return WaitFor(wait_ms, ready);
}

Key TerminalConsole::ReadKey() {
  for (;;) {
    if (KeyWaiting(kSliceMs * 10)) {
      const Key key = decoded_.front().key;
      decoded_.pop_front();
      return key;
    }
    if (Interrupted() || restored_ || lost_) return Key();
  }
}

bool TerminalConsole::NextDecoded(int wait_ms, DecodedKey* out) {
  Present();
  if (!WaitFor(wait_ms, [this] { return !decoded_.empty(); })) return false;
  *out = std::move(decoded_.front());
  decoded_.pop_front();
  return true;
}

void TerminalConsole::FlushKeys() {
  if (!restored_) tcflush(fd_, TCIFLUSH);  // what the kernel holds typed ahead
  decoder_.Clear();
  decoded_.clear();
}

uint8_t TerminalConsole::ShiftState() {
  uint8_t state = 0;
  if (linux_console_) {
    uint8_t shift = 0;
    if (ReadConsoleShiftState(&shift)) {
      if (shift & kConsoleCtrlBit) state |= kShiftCtrl;
      if (shift & kConsoleAltBit) state |= kShiftAlt;
    }
    char leds = 0;
    if (ioctl(fd_, KDGKBLED, &leds) == 0) {
      if (leds & K_SCROLLLOCK) state |= kLockScroll;
      if (leds & K_NUMLOCK) state |= kLockNum;
      if (leds & K_CAPSLOCK) state |= kLockCaps;
    }
  }
  return state;
}

void TerminalConsole::Tone(int frequency_hz, int duration_ms) {
  if (restored_) return;
  if (ToneRings(settings_.sound, frequency_hz, duration_ms)) {
    Send(description_.bel.empty() ? "\a" : description_.bel);
  }
}

}  // namespace zr::platform
