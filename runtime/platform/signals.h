// The signals that end a program: SIGINT, SIGTERM and SIGHUP.
//
// The handlers only take note: the first such signal is recorded (see
// SignalPending) and wakes anyone waiting on SignalWakeFd(). The program
// itself ends in order: its waits and long loops ask SignalPending() and,
// when it is set, the program closes its files, runs its exit steps and
// ends by that signal (zr::foundation::Runtime::EndIfSignalled does all of
// this). Waits that block in the kernel (poll, nanosleep) return early with
// EINTR when a signal arrives, or can add SignalWakeFd() to what they poll.
//
// A further signal changes nothing (closing a terminal window sends SIGHUP
// more than once; the ending under way must still close the record files).
// When the program does not get there - the safety time passes after the
// first signal - the handler itself puts the terminal back (the settings
// given to SetEmergencyTerminal) and ends the process at once with exit code
// 128 + signal number. The orderly end calls BeginSignalEnd() first, which
// cancels the safety time.
//
// SIGBUS from a record file's view is taken over by the file layer (see
// TakeViewFault in file.h); any other SIGBUS cannot be carried on from: its
// handler puts the terminal back at once, says so on standard error and
// lets the signal end the process.
//
// Job control and the window size are watched as well. SIGTSTP (a suspend
// from the shell or kill -TSTP) gives the terminal back at once, as the
// emergency settings say, and then stops the process as the default action
// would; SIGCONT notes that the program goes on (see TakeResumed), so the
// console takes the terminal again and repaints the whole screen; SIGWINCH
// notes a resize (see TakeResized). Both wake AttentionWakeFd(), so a
// console waiting for keys sees them at once.
//
// A signal's disposition belongs to the whole process, so this state is the
// one process-wide thing of the platform layer: at most one SignalWatch
// exists at a time.
#pragma once

#include <termios.h>

#include <string_view>

namespace zr::platform {

// A write past the file-size limit (ulimit -f, RLIMIT_FSIZE) raises SIGXFSZ,
// whose default action ends the program without a word and leaves a
// partial file. Every program calls this first thing in main: the signal is
// ignored, so such a write fails with EFBIG and the program's error paths
// report it as any failed write (the output named, the old file kept).
// Programs this one starts get the default action back (see Process and
// the command destinations of Device).
void IgnoreFileSizeSignal();

class SignalWatch {
 public:
  // Installs the handlers. safety_seconds (0: none) is how long the program
  // may take, after the first signal, before the handler ends it.
  explicit SignalWatch(unsigned safety_seconds = 5);
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  // Puts the earlier handlers back.
  ~SignalWatch();

  // False when another SignalWatch was active already (this one then does
  // nothing).
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// The first ending signal that arrived (SIGINT, SIGTERM or SIGHUP), or 0.
int SignalPending();

// A descriptor that becomes readable when a signal arrives (-1 when no
// SignalWatch is active). For poll sets; never read it.
int SignalWakeFd();

// Waits up to timeout_ms (negative: without limit) for an ending signal;
// true when one is pending.
bool WaitForSignal(int timeout_ms);

// A descriptor that becomes readable when the program is continued or the
// window is resized (-1 when no SignalWatch is active). For poll sets; it
// is emptied by TakeResumed and TakeResized.
int AttentionWakeFd();

// True (once) when the program was continued after a stop since the last
// call.
bool TakeResumed();

// True (once) when the window size changed since the last call.
bool TakeResized();

// Called when the orderly end for a pending signal begins: cancels the
// safety time.
void BeginSignalEnd();

// The last step of a command-line program: when an ending signal arrived,
// flushes standard output and error and ends the process by that signal
// (BeginSignalEnd, EndBySignal); otherwise gives code back.
int FinishBySignal(int code);

// What the handler restores when it must end the process itself: the
// terminal fd is set back to saved (tcsetattr) after reset (at most 512
// bytes of control sequences: leave the alternate screen, show the cursor,
// switch modes off) has been written to it. The console sets this when it
// takes the terminal and clears it when it gives the terminal back.
void SetEmergencyTerminal(int fd, const termios& saved, std::string_view reset);
void ClearEmergencyTerminal();

}  // namespace zr::platform
