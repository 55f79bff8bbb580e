#include "runtime/platform/signals.h"

#include <gtest/gtest.h>
#include <signal.h>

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

}  // namespace
}  // namespace zr::platform
