/*
 * Wraps the system calls for locating and ending the running process, drawing a random token and
 * running a child whose output comes back through a pipe. A child goes through Start, then any mix
 * of ReadLine, ReadAll and Signal, then Wait. These share the process id, the read end of the pipe
 * and a buffer of bytes read but not yet handed out, which every read must use up first to keep
 * the output in order. Calls broken off by a signal are repeated where they could otherwise lose
 * data or leave a child unreaped.
 */
#include "runtime/platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/platform/env.h"
#include "runtime/platform/path.h"

namespace zr::platform {

std::string ProgramPath(const std::string& argv0) {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink adds no terminator and cuts silently, so a result that fills all 4096 bytes may be
  // incomplete and is not used.
  if (n > 0 && static_cast<size_t>(n) < buffer.size()) {
    buffer.resize(static_cast<size_t>(n));
    return buffer;
  }
  return FullPath(argv0, CurrentDirectory());
}

void EndProcess(int exit_code) {
  std::fflush(nullptr);
  std::exit(exit_code);
}

void EndBySignal(int signal_number) {
  // Death by a signal does not flush stdio buffers, so this has to come first.
  std::fflush(nullptr);
  // The default action is set before unblocking: a signal already pending would otherwise run the
  // old handler as soon as it is let through.
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  // A signal whose default action does not end the process.
  _exit(128 + signal_number);
}

uint32_t RandomToken() {
  uint32_t value = 0;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof(value)) {
    const ssize_t n = getrandom(bytes + got, sizeof(value) - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<size_t>(n);
  }
  // A partly filled value is overwritten as a whole by the fallback.
  if (got < sizeof(value)) {
    // No kernel randomness: fall back to time and process id mixed.
    value = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(time(nullptr));
  }
  return value;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    // SIGKILL cannot be caught, so the wait below ends; without that wait the dead child would
    // remain as a zombie.
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (out_fd_ >= 0) close(out_fd_);
}

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& extra_env, std::string* error) {
  if (pid_ > 0 || argv.empty()) {
    *error = "child already started or no program given";
    return false;
  }
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls are made.
  Environment env = Environment::FromProcess();
  for (const auto& [name, value] : extra_env) env.Set(name, value);
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : env.values()) env_texts.push_back(name + "=" + value);
  std::vector<char*> env_ptrs;
  // Pointers are taken only once env_texts is complete, since a later push_back could move the
  // strings and leave them dangling.
  for (std::string& text : env_texts) env_ptrs.push_back(text.data());
  env_ptrs.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> arg_ptrs;
  for (std::string& arg : args) arg_ptrs.push_back(arg.data());
  arg_ptrs.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The copy on standard output does not inherit close-on-exec, so it survives execve while both
    // original pipe ends close.
    dup2(fds[1], STDOUT_FILENO);
    // The child starts with the default signal actions and nothing blocked
    // (an ignored signal stays ignored across exec: SIGXFSZ is put back).
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &default_action, nullptr);
    execve(arg_ptrs[0], arg_ptrs.data(), env_ptrs.data());
    // Start has already returned true in the parent, so a program that cannot be run shows up only
    // as exit code 127 from Wait. _exit keeps the child from flushing its copy of the parent's
    // stdio buffers.
    _exit(127);
  }
  // While the parent held this write end, reading would never reach the end of the output.
  close(fds[1]);
  pid_ = pid;
  out_fd_ = fds[0];
  return true;
}

bool ChildProcess::ReadLine(std::string* line) {
  while (true) {
    const size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line->assign(buffered_, 0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    char chunk[512];
    const ssize_t n = out_fd_ < 0 ? 0 : read(out_fd_, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (buffered_.empty()) return false;
      // Output that ends without a newline still counts as a last line; the next call returns
      // false.
      line->swap(buffered_);
      buffered_.clear();
      return true;
    }
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

std::string ChildProcess::ReadAll() {
  std::string out;
  out.swap(buffered_);
  if (out_fd_ < 0) return out;
  char chunk[4096];
  while (true) {
    const ssize_t n = read(out_fd_, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  return out;
}

// pid_ is -1 before Start and after Wait, and kill with -1 would address every process it may
// signal, hence the test.
bool ChildProcess::Signal(int signal_number) { return pid_ > 0 && kill(pid_, signal_number) == 0; }

ChildProcess::Status ChildProcess::Wait() {
  Status result;
  if (pid_ <= 0) return result;
  // The pipe is drained before waiting, because a child blocked on a full pipe would never end.
  // ReadAll empties buffered_ and returns its bytes first, so the order is kept and ReadLine still
  // works after Wait.
  buffered_ += ReadAll();
  int status = 0;
  pid_t got;
  while ((got = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  // The system may reuse the number once the child is reaped, so the destructor must not see it.
  pid_ = -1;
  if (got < 0) return result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signalled = true;
    result.signal_number = WTERMSIG(status);
  }
  return result;
}

}  // namespace zr::platform
