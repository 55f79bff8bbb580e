#include "runtime/platform/console/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/clock.h"
#include "runtime/platform/console/key_codes.h"
#include "runtime/platform/console/linux_console.h"
#include "runtime/platform/console/tty_modes.h"
#include "runtime/platform/signals.h"

namespace zr::platform {
namespace {

// Longest single poll when nothing but the poll itself notices a resize
// (no signal watch): the terminal size is looked at this often.
constexpr int kSliceMs = 100;
// Longest single poll while the signal watch wakes the wait for resizes,
// resumes and ending signals.
constexpr int kWatchedSliceMs = 1000;
// How long a terminal that stops taking output is waited for before it
// counts as gone.
constexpr int kOutputWaitMs = 5000;
// How long an Esc waits for the rest of a sequence.
constexpr int kEscDelayMs = 25;

constexpr uint16_t kBlankCell = 0x0720;

// The terminal's waits are real: the machine's monotonic clock.
int64_t NowMs() { return SystemClock().MonotonicMs(); }

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool NotEmpty(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

TerminalSettings TerminalSettingsFromEnvironment() {
  TerminalSettings s;
  if (const char* term = std::getenv("TERM")) s.term = term;
  s.no_color = NotEmpty(std::getenv("NO_COLOR"));
  const char* blink = std::getenv("ZRBLINK");
  s.blink_as_bright = blink != nullptr && std::strcmp(blink, "bright") == 0;
  s.sound = ParseSoundSetting(std::getenv("ZRSOUND"));
  s.images = std::getenv("ZRIMAGES");
  // GNU screen names its session in STY; tmux sets TMUX.
  s.mouse = MouseReportsWanted(s.term, NotEmpty(std::getenv("STY")), NotEmpty(std::getenv("TMUX")));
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
  linux_console_ = IsLinuxConsole(fd_);
}

TerminalConsole::~TerminalConsole() {
  Restore();
  close(fd_);
}

void TerminalConsole::Enter() {
  raw_ = RawMode(saved_);
  tcsetattr(fd_, TCSAFLUSH, &raw_);
  const ModeSequences modes = TerminalModeSequences(description_, settings_.mouse);
  enter_ = modes.on;
  leave_ = modes.off;
  entered_ = true;
  // Should the program fail to end in order after a signal, or be
  // suspended, the signal handler gives the terminal back with these.
  SetEmergencyTerminal(fd_, saved_, leave_);
  Send(enter_);
  CheckSize();
}

void TerminalConsole::Resume() {
  // The suspend gave the terminal back: raw mode and the modes again, and
  // the whole screen is sent anew (the shell has written over it).
  tcsetattr(fd_, TCSANOW, &raw_);
  Send(enter_);
  writer_.InvalidateAll();
  size_.NoticeGone();
  CheckSize();
}

void TerminalConsole::TakeAttention() {
  if (restored_ || !entered_) return;
  if (TakeResumed()) Resume();
  // Without the signal watch nothing announces a resize: every look checks.
  if (TakeResized() || AttentionWakeFd() < 0) CheckSize();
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
  if (size_.rows() >= 50) return 50;
  if (size_.rows() >= 43) return 43;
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
  const SizeWatch::Look look = size_.Check(fd_, rows_);
  if (!look.ask.empty()) Send(look.ask);
  if (look.changed || look.large_again) writer_.InvalidateAll();  // redraw everything
  return !look.small;
}

void TerminalConsole::ShowTooSmall() {
  const std::string notice = size_.Notice(rows_);
  if (!notice.empty()) Send(notice);
}

void TerminalConsole::Present() {
  if (restored_) return;
  TakeAttention();
  if (size_.too_small()) {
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
  // A cell's size in pixels, where the terminal tells it.
  struct winsize ws;
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0 && ws.ws_xpixel > 0 &&
      ws.ws_ypixel > 0) {
    cell_width_px_ = ws.ws_xpixel / ws.ws_col;
    cell_height_px_ = ws.ws_ypixel / ws.ws_row;
  }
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
  // The attention descriptor ends it for a resize or a resume.
  struct pollfd p[3] = {{fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0},
                        {AttentionWakeFd(), POLLIN, 0}};
  const int r = poll(p, 3, timeout_ms);
  if (r < 0) return errno != EINTR;
  if (r == 0) return true;
  if (p[2].revents & POLLIN) TakeAttention();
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
        ReadConsoleShiftState(fd_, &shift)) {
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

bool TerminalConsole::Interrupted() const {
  return SignalPending() != 0 || (interrupted_ && interrupted_());
}

bool TerminalConsole::WaitFor(int wait_ms, const std::function<bool()>& pred) {
  const int64_t deadline = wait_ms < 0 ? -1 : NowMs() + wait_ms;
  for (;;) {
    if (pred()) return true;
    if (Interrupted() || restored_) return false;
    const int64_t now = NowMs();
    int timeout = AttentionWakeFd() >= 0 ? kWatchedSliceMs : kSliceMs;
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
    TakeAttention();
    if (size_.too_small()) {
      ShowTooSmall();
    } else if (size_.notice_shown() || !writer_.valid()) {
      size_.NoticeGone();
      Present();
    }
  }
}

bool TerminalConsole::KeyWaiting(int wait_ms) {
  Present();
  auto ready = [this] {
    if (size_.too_small()) return false;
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

uint8_t TerminalConsole::ShiftState() { return linux_console_ ? ConsoleShiftAndLocks(fd_) : 0; }

void TerminalConsole::Tone(int frequency_hz, int duration_ms) {
  if (restored_) return;
  if (ToneRings(settings_.sound, frequency_hz, duration_ms)) {
    Send(description_.bel.empty() ? "\a" : description_.bel);
  }
}

}  // namespace zr::platform
