#include "runtime/platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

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
