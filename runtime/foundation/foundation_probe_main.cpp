// A program for the foundation's tests, started as a child process.
//
//   foundation_probe show ARGS...   starts like every program and prints the
//                                   block it works with, one "key=value" a line
//   foundation_probe exit normal    installs three exit steps, then ends
//                    exit quit      ... ends through Runtime::Exit(0)
//                    exit memory    ... runs out of memory
//                    exit signal    ... prints "ready" and waits for a signal
//
// Each exit step prints "step NAME" as it runs; the close-files hook prints
// "close files".
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "runtime/foundation/runtime.h"
#include "runtime/platform/signals.h"

namespace {

using zr::foundation::Runtime;
using zr::foundation::StartupInput;

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

int Show(Runtime& rt) {
  const zr::foundation::GlobalSpaceView view = rt.global_space();
  Say("level=" + std::to_string(view.security_level()));
  Say("operator=" + view.operator_name());
  Say("system=" + view.system_name());
  Say("company=" + view.company_name());
  Say("from_menu=" + std::to_string(rt.from_menu() ? 1 : 0));
  Say("private=" + std::to_string(rt.private_block() ? 1 : 0));
  Say("program=" + rt.program_name());
  return 0;
}

[[noreturn]] void RunOutOfMemory() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator reports a failure itself and never reaches
  // the hook, so call the hook as the allocator would.
  std::new_handler handler = std::get_new_handler();
  if (handler != nullptr) handler();
  Say("no handler");
  std::_Exit(3);
#else
  volatile size_t huge = size_t{1} << 60;
  void* p = ::operator new(huge);
  Say(p != nullptr ? "allocated" : "null");
  std::_Exit(3);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: foundation_probe show ARGS... | exit normal|quit|memory|signal\n", stderr);
    return 2;
  }
  const std::string mode = argv[1];
  StartupInput input = StartupInput::FromProcess(argc, argv);
  input.args.erase(input.args.begin(), input.args.begin() + (mode == "exit" ? 2 : 1));
  Runtime rt(std::move(input));
  rt.Start();
  if (mode == "show") return Show(rt);
  if (mode != "exit" || argc < 3) return 2;

  for (const char* name : {"first", "second", "third"}) {
    rt.exit_steps().Install(name, [name] { Say(std::string("step ") + name); });
  }
  rt.SetCloseFilesHook([] { Say("close files"); });
  const std::string how = argv[2];
  if (how == "normal") return 0;
  if (how == "quit") rt.Exit(0);
  if (how == "memory") RunOutOfMemory();
  if (how == "signal") {
    Say("ready");
    while (true) {
      zr::platform::WaitForSignal(-1);
      rt.EndIfSignalled();
    }
  }
  return 2;
}
