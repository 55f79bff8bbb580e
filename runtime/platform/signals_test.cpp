#include "runtime/platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace zr::platform {
namespace {

TEST(SignalsTest, FirstSignalIsRecordedAndWakesTheWait) {
  {
    SignalWatch watch(0);
    ASSERT_TRUE(watch.active());
    EXPECT_EQ(SignalPending(), 0);
    EXPECT_FALSE(WaitForSignal(0));
    EXPECT_GE(SignalWakeFd(), 0);
    SignalWatch second(0);
    EXPECT_FALSE(second.active()) << "one watch at a time";
    raise(SIGHUP);
    EXPECT_EQ(SignalPending(), SIGHUP);
    EXPECT_TRUE(WaitForSignal(-1));
  }
  EXPECT_EQ(SignalPending(), 0) << "the watch takes its state with it";
  EXPECT_EQ(SignalWakeFd(), -1);
}

// A child writes 100 bytes to a file under a file-size limit of 8 bytes.
// Its exit code: 0 when the write stopped at the limit and the next one
// failed with EFBIG; its end by SIGXFSZ otherwise.
int WritePastTheFileSizeLimit(const std::filesystem::path& dir, bool ignore) {
  const std::string name = (dir / ("zr_fsize_" + std::to_string(getpid()))).string();
  const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  unlink(name.c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    if (ignore) IgnoreFileSizeSignal();
    const rlimit limit{8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    const char bytes[100] = {};
    const bool stopped = write(fd, bytes, sizeof bytes) == 8;
    const bool refused = write(fd, bytes, sizeof bytes) < 0 && errno == EFBIG;
    _exit(stopped && refused ? 0 : 1);
  }
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SignalsTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  const std::filesystem::path dir = ::testing::TempDir();
  EXPECT_EQ(WritePastTheFileSizeLimit(dir, false), 128 + SIGXFSZ);
  EXPECT_EQ(WritePastTheFileSizeLimit(dir, true), 0);
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(SignalsTest, ResizeAndContinueAreNotedOnceAndWakeTheWait) {
  SignalWatch watch(0);
  ASSERT_TRUE(watch.active());
  const int fd = AttentionWakeFd();
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(Readable(fd));
  EXPECT_FALSE(TakeResized());
  raise(SIGWINCH);
  EXPECT_TRUE(Readable(fd));
  EXPECT_TRUE(TakeResized());
  EXPECT_FALSE(TakeResized());
  EXPECT_FALSE(Readable(fd)) << "taking the note empties the wake-up";
  raise(SIGCONT);
  EXPECT_TRUE(TakeResumed());
  EXPECT_FALSE(TakeResumed());
  EXPECT_EQ(SignalPending(), 0) << "neither is an ending signal";
}

// A suspend gives the terminal back before the process stops; once it is
// continued the program is told so. The child's "terminal" is a pipe.
TEST(SignalsTest, SuspendGivesTheTerminalBackThenStopsAndContinues) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // A group of its own, whose parent (this test) is outside it: a stop
    // signal to an orphaned group would be discarded.
    setpgid(0, 0);
    SignalWatch watch(0);
    termios saved{};
    SetEmergencyTerminal(fds[1], saved, "GIVEN-BACK");
    raise(SIGTSTP);
    // Continued.
    _exit(TakeResumed() && SignalPending() == 0 ? 0 : 1);
  }
  close(fds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  char given[32] = {};
  EXPECT_EQ(read(fds[0], given, sizeof given), 10);
  EXPECT_STREQ(given, "GIVEN-BACK");
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(fds[0]);
}

TEST(SignalsDeathTest, FurtherSignalsNeverCutTheEndingShort) {
  // A closed terminal window sends SIGHUP twice and often a SIGTERM after:
  // the program must still reach its own end, which closes the files.
  auto child = [] {
    SignalWatch watch(0);
    raise(SIGHUP);
    raise(SIGHUP);
    raise(SIGTERM);
    if (SignalPending() != SIGHUP) _exit(2);
    BeginSignalEnd();
    raise(SIGHUP);
    _exit(7);  // the orderly end, after the files are closed
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(7), "");
}

TEST(SignalsDeathTest, BusErrorGivesTheTerminalBackAndEndsBySignal) {
  auto child = [] {
    SignalWatch watch(0);
    int fds[2];
    if (pipe(fds) != 0) _exit(1);
    termios saved{};
    // The "terminal" is a pipe here: the reset text goes into it, the
    // settings call fails harmlessly.
    SetEmergencyTerminal(fds[1], saved, "RESET");
    raise(SIGBUS);
    _exit(0);
  };
  EXPECT_EXIT(child(), testing::KilledBySignal(SIGBUS), "A record file could not be read or written");
}

}  // namespace
}  // namespace zr::platform
