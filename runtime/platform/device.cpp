/*
 * Turns a device name into a destination and carries printed text there. ResolveDevice chooses
 * console, file, command or nothing from the name and the environment, and OutputDevice opens the
 * result. Text for a file or pipe passes through EncodePrintText, which may hold back a final
 * carriage return in pending_cr_ until the next write or Close; the console gets its text
 * unchanged. Close decides the outcome: it commits or abandons a file, or ends the pipe and waits
 * for the command.
 */
#include "runtime/platform/device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <ctime>

#include "runtime/platform/cp437.h"
#include "runtime/platform/file.h"

extern char** environ;

namespace zr::platform {
namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The device word of a name: upper-cased, without a trailing ":".
std::string DeviceWord(std::string_view name) {
  // Blanks go before the colon is looked for, and one colon at most is dropped: " lpt1: " gives
  // "LPT1".
  name = Trim(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  std::string word;
  for (char c : name) word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return word;
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // The regular file test matters because directories usually pass X_OK too.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A destination text of the environment: "|command" or a path.
DeviceTarget TargetOf(std::string_view text) {
  if (!text.empty() && text.front() == '|') {
    return {DeviceTarget::Kind::kCommand, std::string(Trim(text.substr(1)))};
  }
  return {DeviceTarget::Kind::kFile, std::string(text)};
}

}  // namespace

DeviceTarget ResolveDevice(std::string_view name, const Environment& environment) {
  const std::string word = DeviceWord(name);
  if (word == "CON") return {DeviceTarget::Kind::kConsole, ""};
  const char* variable = word == "PRN"    ? "ZRPRN"
                         : word == "LPT1" ? "ZRLPT1"
                         : word == "LPT2" ? "ZRLPT2"
                                          : nullptr;
  // A file name keeps its case and any colon; only the blanks around it go.
  if (variable == nullptr) return {DeviceTarget::Kind::kFile, std::string(Trim(name))};
  const std::string set = std::string(Trim(environment.Get(variable)));
  // A lone "|" names no command and counts as not set.
  if (!set.empty() && set != "|") return TargetOf(set);
  if (word != "LPT2" && CommandExists("lp", environment)) {
    return {DeviceTarget::Kind::kCommand, "lp"};
  }
  return {DeviceTarget::Kind::kUnset, ""};
}

bool CommandExists(std::string_view command, const Environment& environment) {
  command = Trim(command);
  const size_t end = command.find_first_of(" \t");
  // Only the first word is looked up: "lp -o raw" searches for lp. Without a blank, end is npos
  // and substr takes the whole text.
  const std::string program(command.substr(0, end));
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return IsExecutableFile(program);
  const std::string path = environment.Get("PATH");
  const std::string_view entries(path);
  size_t start = 0;
  for (;;) {
    const size_t colon = entries.find(':', start);
    const std::string_view dir = entries.substr(start, colon == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : colon - start);
    std::string candidate;
    // An empty PATH entry means the current directory: "/bin::/usr/bin" tries /bin/lp, ./lp and
    // /usr/bin/lp in turn.
    candidate.append(dir.empty() ? std::string_view(".") : dir).append("/").append(program);
    if (IsExecutableFile(candidate)) return true;
    if (colon == std::string::npos) return false;
    start = colon + 1;
  }
}

bool PrinterPortReady(const Environment& environment) { return DeviceReady("LPT1", environment); }

PrintEncoding PrintEncodingFrom(const Environment& environment) {
  return Trim(environment.Get("ZRPRNCODE")) == "437" ? PrintEncoding::kCp437 : PrintEncoding::kUtf8;
}

// A carriage return is held until the next byte shows whether it belongs to a line end. "A\r"
// followed by "\n" in a second call gives "A" and then "\n", while "\r\r\n" gives "\r\n", as only
// the last return is dropped.
std::string EncodePrintText(std::string_view text, PrintEncoding encoding, bool* pending_cr) {
  if (encoding == PrintEncoding::kCp437) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (*pending_cr) {
      *pending_cr = false;
      if (byte != '\n') out.push_back('\r');
    }
    if (byte == '\r') {
      *pending_cr = true;
    } else if (byte < 0x7F) {
      out.push_back(c);
    } else {
      AppendCp437AsUtf8(byte, &out);
    }
  }
  return out;
}

bool DeviceReady(std::string_view name, const Environment& environment) {
  const DeviceTarget target = ResolveDevice(name, environment);
  switch (target.kind) {
    case DeviceTarget::Kind::kCommand:
      return CommandExists(target.where, environment);
    case DeviceTarget::Kind::kFile: {
      if (target.where.empty()) return false;
      struct stat st {};
      if (::stat(target.where.c_str(), &st) == 0) {
        // A directory can be writable too, but is no place to print to.
        return !S_ISDIR(st.st_mode) && ::access(target.where.c_str(), W_OK) == 0;
      }
      // For a file still to be created its directory is tested: "logs/a.txt" checks "logs",
      // "/a.txt" checks "/", and "a.txt" checks ".".
      const size_t slash = target.where.rfind('/');
      const std::string dir = slash == std::string::npos ? "."
                              : slash == 0              ? "/"
                                                        : target.where.substr(0, slash);
      return ::access(dir.c_str(), W_OK) == 0;
    }
    case DeviceTarget::Kind::kConsole:
    case DeviceTarget::Kind::kUnset:
      return false;
  }
  return false;
}

// The result of Close is lost here, so a caller that must know whether the output arrived calls
// Close itself first.
OutputDevice::~OutputDevice() { Close(); }

int OutputDevice::Open(std::string_view name, const Environment& environment,
                       ConsoleWriter console_writer) {
  encoding_ = PrintEncodingFrom(environment);
  return OpenTarget(ResolveDevice(name, environment), std::move(console_writer));
}

int OutputDevice::OpenTarget(const DeviceTarget& target, ConsoleWriter console_writer) {
  // Ends an earlier target before the new one is looked at, so the old device is closed even if
  // this open fails.
  Close();
  switch (target.kind) {
    case DeviceTarget::Kind::kUnset:
      return kErrPathNotFound;
    case DeviceTarget::Kind::kConsole:
      // Calling an empty std::function would throw at the first Write.
      if (!console_writer) return kErrInvalidFunction;
      console_writer_ = std::move(console_writer);
      break;
    case DeviceTarget::Kind::kFile: {
      if (target.where.empty()) return kErrFileNotFound;
      const int rc = file_.Open(target.where);
      if (rc != 0) return rc;
      file_error_ = 0;
      break;
    }
    case DeviceTarget::Kind::kCommand: {
      if (target.where.empty()) return kErrFileNotFound;
      int fds[2];
      // Close-on-exec keeps the write end out of the command, which would otherwise hold its own
      // input open and never see the end. The copy that dup2 makes as standard input does not
      // carry the flag.
      if (::pipe2(fds, O_CLOEXEC) != 0) return MapErrno(errno);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
      // The command gets the default action of SIGXFSZ back (this program
      // ignores it; an ignored signal would stay ignored across exec).
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      sigset_t defaults;
      sigemptyset(&defaults);
      sigaddset(&defaults, SIGXFSZ);
      posix_spawnattr_setsigdefault(&attributes, &defaults);
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
      const char* argv[] = {"sh", "-c", target.where.c_str(), nullptr};
      pid_t pid = -1;
      // posix_spawn returns its error number instead of setting errno. A command the shell cannot
      // find is no error here: sh starts, exits with a non-zero status, and Close reports it.
      const int err = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes,
                                    const_cast<char* const*>(argv), environ);
      posix_spawnattr_destroy(&attributes);
      posix_spawn_file_actions_destroy(&actions);
      ::close(fds[0]);
      if (err != 0) {
        ::close(fds[1]);
        return MapErrno(err);
      }
      fd_ = fds[1];
      child_ = pid;
      break;
    }
  }
  // Reached only on success; the failing paths return earlier with open_ still false, so a later
  // Close does nothing.
  kind_ = target.kind;
  open_ = true;
  pending_cr_ = false;
  return 0;
}

int OutputDevice::Write(std::string_view text) {
  if (!open_) return kErrInvalidHandle;
  if (kind_ == DeviceTarget::Kind::kConsole) return console_writer_(text);
  return WriteBytes(EncodePrintText(text, encoding_, &pending_cr_));
}

int OutputDevice::WriteBytes(std::string_view text) {
  if (kind_ == DeviceTarget::Kind::kFile) {
    const int rc = file_.Write(text.data(), text.size());
    // The first error is kept even if later writes work, because Close must then abandon the file.
    if (rc != 0 && file_error_ == 0) file_error_ = rc;
    return rc;
  }
  // A pipe whose reader has gone would raise SIGPIPE: hold it back during
  // the write and take it away again, so only the error reaches the caller.
  sigset_t pipe_set;
  sigset_t old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigemptyset(&pending);
  const bool hold = kind_ == DeviceTarget::Kind::kCommand;
  bool was_pending = false;
  if (hold) {
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    sigpending(&pending);
    // A SIGPIPE already pending before the write is not ours, so it is left in place.
    was_pending = sigismember(&pending, SIGPIPE) == 1;
  }
  int result = 0;
  while (!text.empty()) {
    const ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      result = (err == EPIPE || err == EIO || err == ENOSPC) ? kErrWriteFault : MapErrno(err);
      break;
    }
    if (n == 0) {
      result = kErrWriteFault;
      break;
    }
    // A write may take only part of the text; the loop goes on with the rest.
    text.remove_prefix(static_cast<size_t>(n));
  }
  if (hold) {
    if (!was_pending) {
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        // The zero timeout makes this a poll that takes the signal without waiting.
        const timespec zero{0, 0};
        ::sigtimedwait(&pipe_set, nullptr, &zero);
      }
    }
    // The old mask returns last: unblocking with our SIGPIPE still pending would deliver it.
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  }
  return result;
}

int OutputDevice::Close() {
  if (!open_) return 0;
  int result = 0;
  if (pending_cr_) {
    // A carriage return that ended the text is written as it was.
    pending_cr_ = false;
    // Has to come before the commit or the closing of the pipe, while the target still takes
    // bytes.
    if (kind_ != DeviceTarget::Kind::kConsole) result = WriteBytes("\r");
  }
  if (kind_ == DeviceTarget::Kind::kFile) {
    // A file whose writes failed is given up whole: no half-written file.
    if (file_error_ != 0) {
      file_.Abandon();
      result = file_error_;
    } else {
      result = file_.Commit();
    }
  }
  if (fd_ >= 0) {
    // The pipe is closed before the wait below, since the command sees the end of its input only
    // then; waiting first could hang both sides.
    if (::close(fd_) != 0 && errno != EINTR) result = MapErrno(errno);
    fd_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    pid_t done;
    do {
      done = ::waitpid(child_, &status, 0);
    } while (done < 0 && errno == EINTR);
    // An exit status other than 0 or death by a signal counts as a fault, but an error found
    // earlier takes precedence.
    if (done == child_ && result == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      result = kErrWriteFault;
    }
    child_ = -1;
  }
  // Lets go of whatever the writer captured, and with the resets below leaves the object ready for
  // another Open.
  console_writer_ = nullptr;
  kind_ = DeviceTarget::Kind::kUnset;
  open_ = false;
  return result;
}

}  // namespace zr::platform
