// The running process: its program file, ending it, random tokens, and
// child processes for tests and tools.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zr::platform {

// Full path of the running program file, from /proc/self/exe. When that
// cannot be read, argv0 expanded against the current directory.
std::string ProgramPath(const std::string& argv0);

// Ends the process with the exit code after flushing the standard streams.
// Runs no exit steps: the caller has run them.
[[noreturn]] void EndProcess(int exit_code);

// Ends the process by the signal signal_number with its default action, so
// that the parent sees the program ended by that signal.
[[noreturn]] void EndBySignal(int signal_number);

// A 32-bit random number from the kernel (for names of shared objects).
uint32_t RandomToken();

// A child process with its standard output read through a pipe; standard
// error is inherited. Used by tests and tools that run another program.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills (SIGKILL) and reaps a child still running.
  ~ChildProcess();

  // Starts argv[0] (a path) with argv; extra_env is added to (or replaces in)
  // this process's environment. False with *error on failure.
  bool Start(const std::vector<std::string>& argv,
             const std::map<std::string, std::string>& extra_env, std::string* error);

  // Reads one line of the child's output (without the newline); false at
  // the end of its output.
  bool ReadLine(std::string* line);
  // Reads the rest of the child's output.
  std::string ReadAll();

  bool Signal(int signal_number);

  struct Status {
    bool exited = false;  // ended through exit with code
    int code = -1;
    bool signalled = false;  // ended by the signal signal_number
    int signal_number = 0;
  };
  // Waits for the child to end (reading and keeping what it still writes).
  Status Wait();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string buffered_;
};

}  // namespace zr::platform
