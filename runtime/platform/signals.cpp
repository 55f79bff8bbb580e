#include "runtime/platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "runtime/platform/process.h"

namespace zr::platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kMaxReset = 512;

// Everything the handlers touch. Written outside the handlers only while
// the corresponding flag is clear.
struct SignalState {
  volatile sig_atomic_t watching = 0;
  volatile sig_atomic_t pending = 0;
  volatile sig_atomic_t safety_seconds = 0;
  int wake_read = -1;
  int wake_write = -1;
  struct sigaction previous[3];
  struct sigaction previous_alarm;
  struct sigaction previous_bus;

  // Job control and resizing: the notes, their wake-up pipe and the
  // handlers found before.
  volatile sig_atomic_t resumed = 0;
  volatile sig_atomic_t resized = 0;
  int attention_read = -1;
  int attention_write = -1;
  struct sigaction previous_stop;
  struct sigaction previous_continue;
  struct sigaction previous_resize;

  volatile sig_atomic_t terminal_ready = 0;
  int terminal_fd = -1;
  termios terminal_saved;
  char reset[kMaxReset];
  size_t reset_length = 0;
};

SignalState g_state;  // process-wide by nature: see signals.h

void RestoreTerminalNow() {
  if (g_state.terminal_ready) {
    size_t done = 0;
    while (done < g_state.reset_length) {
      const ssize_t n = write(g_state.terminal_fd, g_state.reset + done, g_state.reset_length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    tcsetattr(g_state.terminal_fd, TCSANOW, &g_state.terminal_saved);
  }
}

[[noreturn]] void EmergencyEnd(int signal_number) {
  RestoreTerminalNow();
  _exit(128 + signal_number);
}

// SIGBUS: a record file read or written through a memory view failed (the
// file was shortened behind the program's back, or the disk could not
// supply a page). Nothing can be carried on; the terminal is given back and
// the process ends by the signal, so the shell shows what happened.
void OnBusError(int signal_number) {
  RestoreTerminalNow();
  static constexpr char kText[] =
      "\nA record file could not be read or written (it was changed by another "
      "program, or the disk is full); the program has ended.\n";
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  // A signal that comes again (a closed terminal window sends SIGHUP more
  // than once) changes nothing: the ending already under way closes the
  // record files first; only the safety time cuts it short.
  if (g_state.pending != 0) return;
  g_state.pending = signal_number;
  if (g_state.wake_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_state.wake_write, &byte, 1);
  }
  if (g_state.safety_seconds > 0) alarm(static_cast<unsigned>(g_state.safety_seconds));
  errno = saved_errno;
}

void WakeAttention() {
  if (g_state.attention_write >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_state.attention_write, &byte, 1);
  }
}

void OnContinue(int) {
  const int saved_errno = errno;
  g_state.resumed = 1;
  WakeAttention();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_state.resized = 1;
  WakeAttention();
  errno = saved_errno;
}

// SIGTSTP: the terminal is given back before the process stops (the
// shell's prompt must not meet raw mode and the alternate screen), then the
// signal's default action stops it. Execution goes on here when the process
// is continued; SIGCONT's own handler has noted that.
void OnStop(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminalNow();
  struct sigaction stop_default {};
  stop_default.sa_handler = SIG_DFL;
  sigemptyset(&stop_default.sa_mask);
  struct sigaction mine {};
  sigaction(signal_number, &stop_default, &mine);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  raise(signal_number);
  sigset_t old;
  sigprocmask(SIG_UNBLOCK, &unblock, &old);  // the stop happens here
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(signal_number, &mine, nullptr);
  g_state.resumed = 1;
  WakeAttention();
  errno = saved_errno;
}

[[gnu::noinline]] void OpenAttentionPipe() {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_state.attention_read = fds[0];
  g_state.attention_write = fds[1];
}

void InstallJobControl() {
  OpenAttentionPipe();
  g_state.resumed = 0;
  g_state.resized = 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = OnStop;
  sigaction(SIGTSTP, &action, &g_state.previous_stop);
  action.sa_handler = OnContinue;
  sigaction(SIGCONT, &action, &g_state.previous_continue);
  action.sa_handler = OnResize;
  sigaction(SIGWINCH, &action, &g_state.previous_resize);
}

void RemoveJobControl() {
  sigaction(SIGTSTP, &g_state.previous_stop, nullptr);
  sigaction(SIGCONT, &g_state.previous_continue, nullptr);
  sigaction(SIGWINCH, &g_state.previous_resize, nullptr);
  const int r = g_state.attention_read;
  const int w = g_state.attention_write;
  g_state.attention_read = g_state.attention_write = -1;
  if (r >= 0) close(r);
  if (w >= 0) close(w);
}

void DrainAttention() {
  if (g_state.attention_read < 0) return;
  char drain[64];
  while (read(g_state.attention_read, drain, sizeof(drain)) > 0) {
  }
}

// Kept out of line: GCC 12 at -O3 warns, wrongly, of a dangling pointer to
// the local array when it is read in the constructor itself.
[[gnu::noinline]] void OpenWakePipe() {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_state.wake_read = fds[0];
  g_state.wake_write = fds[1];
}

void OnSafetyAlarm(int) {
  if (g_state.pending != 0) EmergencyEnd(g_state.pending);
}

}  // namespace

void IgnoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

SignalWatch::SignalWatch(unsigned safety_seconds) {
  if (g_state.watching) return;
  OpenWakePipe();
  g_state.pending = 0;
  g_state.safety_seconds = static_cast<sig_atomic_t>(safety_seconds);
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGALRM);
  // Reads and writes of files go on after a signal; poll and sleeps return
  // with EINTR all the same, so waits notice the signal.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &action, &g_state.previous[i]);
  struct sigaction alarm_action = action;
  alarm_action.sa_handler = OnSafetyAlarm;
  sigaction(SIGALRM, &alarm_action, &g_state.previous_alarm);
  struct sigaction bus_action {};
  bus_action.sa_handler = OnBusError;
  sigemptyset(&bus_action.sa_mask);
  bus_action.sa_flags = SA_RESETHAND;
  sigaction(SIGBUS, &bus_action, &g_state.previous_bus);
  InstallJobControl();
  g_state.watching = 1;
  active_ = true;
}

SignalWatch::~SignalWatch() {
  if (!active_) return;
  alarm(0);
  for (size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &g_state.previous[i], nullptr);
  sigaction(SIGALRM, &g_state.previous_alarm, nullptr);
  sigaction(SIGBUS, &g_state.previous_bus, nullptr);
  RemoveJobControl();
  g_state.watching = 0;
  g_state.pending = 0;
  const int r = g_state.wake_read;
  const int w = g_state.wake_write;
  g_state.wake_read = g_state.wake_write = -1;
  if (r >= 0) close(r);
  if (w >= 0) close(w);
}

int SignalPending() { return g_state.pending; }

int SignalWakeFd() { return g_state.watching ? g_state.wake_read : -1; }

bool WaitForSignal(int timeout_ms) {
  if (g_state.pending != 0) return true;
  const int fd = SignalWakeFd();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  while (g_state.pending == 0) {
    const int r = poll(&p, 1, timeout_ms);
    if (r > 0) {
      char drain[64];
      while (read(fd, drain, sizeof(drain)) > 0) {
      }
      continue;
    }
    if (r == 0 || errno != EINTR || timeout_ms >= 0) break;
  }
  return g_state.pending != 0;
}

int AttentionWakeFd() { return g_state.watching ? g_state.attention_read : -1; }

bool TakeResumed() {
  if (g_state.resumed == 0) return false;
  g_state.resumed = 0;
  DrainAttention();
  return true;
}

bool TakeResized() {
  if (g_state.resized == 0) return false;
  g_state.resized = 0;
  DrainAttention();
  return true;
}

void BeginSignalEnd() { alarm(0); }

void SetEmergencyTerminal(int fd, const termios& saved, std::string_view reset) {
  g_state.terminal_ready = 0;
  g_state.terminal_fd = fd;
  g_state.terminal_saved = saved;
  g_state.reset_length = reset.size() < kMaxReset ? reset.size() : kMaxReset;
  std::memcpy(g_state.reset, reset.data(), g_state.reset_length);
  g_state.terminal_ready = 1;
}

void ClearEmergencyTerminal() { g_state.terminal_ready = 0; }

int FinishBySignal(int code) {
  const int signal = platform::SignalPending();
  if (signal != 0) {
    platform::BeginSignalEnd();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::EndBySignal(signal);
  }
  return code;
}

}  // namespace zr::platform
