#include "runtime/platform/kill_point.h"

#ifdef ZR_KILL_POINTS
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#endif

namespace zr::platform {

#ifdef ZR_KILL_POINTS
namespace {

struct KillCount {
  long kill_at = 0;
  std::atomic<long> steps{0};  // threads reach their kill points too
  const char* log = nullptr;
  KillCount() {
    const char* at = ::getenv("ZR_KILL_AT_STEP");
    if (at != nullptr) kill_at = std::strtol(at, nullptr, 10);
    log = ::getenv("ZR_STEP_LOG");
  }
};

}  // namespace

void KillPoint(const char* name) {
  static KillCount count;
  const long step = ++count.steps;
  if (count.log != nullptr && count.log[0] != '\0') {
    const int fd = ::open(count.log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
      char line[160];
      const int n = std::snprintf(line, sizeof line, "%ld %s\n", step, name);
      if (n > 0) {
        [[maybe_unused]] const ssize_t put = ::write(fd, line, static_cast<size_t>(n));
      }
      struct stat st;
      const bool meeting = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
      ::close(fd);
      if (meeting) {
        // The test goes on once it has read the line; this step goes on
        // once the test has written into the pipe (read to its end).
        const int in = ::open(count.log, O_RDONLY | O_CLOEXEC);
        if (in >= 0) {
          char ignored[64];
          while (::read(in, ignored, sizeof ignored) > 0) {
          }
          ::close(in);
        }
      }
    }
  }
  if (count.kill_at > 0 && step == count.kill_at) ::kill(::getpid(), SIGKILL);
}
#else
void KillPoint(const char*) {}
#endif

}  // namespace zr::platform
