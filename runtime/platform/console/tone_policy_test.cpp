#include "runtime/platform/console/tone_policy.h"

#include <gtest/gtest.h>

namespace zr::platform {
namespace {

TEST(TonePolicy, LongTonesRingUnlessSilencedOrAll) {
  const struct {
    const char* zrsound;
    int hz;
    int ms;
    bool rings;
  } kCases[] = {
      {nullptr, 897, 500, true},   // the error tone
      {nullptr, 200, 50, true},    // "nothing more" (Next at the last item)
      {nullptr, 200, 60, false},
      {nullptr, 1000, 100, false}, // a refused key while typing
      {nullptr, 6000, 10, false},  // a click
      {nullptr, 3500, 25, false},
      {nullptr, 440, 200, true},   // 200 ms is long enough
      {nullptr, 440, 199, false},
      {"off", 897, 500, false},
      {"OFF", 897, 500, false},
      {"all", 3500, 25, true},
      {"all", 30, 25, true},
      {"loud", 3500, 25, false},   // an unknown value keeps the default
      {"off", 200, 50, false},
      {"all", 0, 500, false},      // silence stays silent
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ToneRings(ParseSoundSetting(c.zrsound), c.hz, c.ms), c.rings)
        << (c.zrsound ? c.zrsound : "(unset)") << " " << c.hz << " Hz " << c.ms << " ms";
  }
}

}  // namespace
}  // namespace zr::platform
