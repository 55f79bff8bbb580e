/*
 * Reads the sound setting from its text form, then decides from setting, pitch and length whether
 * a tone rings the bell.
 */
#include "runtime/platform/console/tone_policy.h"

#include <strings.h>

namespace zr::platform {

SoundSetting ParseSoundSetting(const char* value) {
  if (value == nullptr) return SoundSetting::kLongTones;
  if (strcasecmp(value, "off") == 0) return SoundSetting::kOff;
  if (strcasecmp(value, "all") == 0) return SoundSetting::kAll;
  return SoundSetting::kLongTones;
}

bool ToneRings(SoundSetting setting, int frequency_hz, int duration_ms) {
  // Tested before the setting, so 0 Hz stays quiet even under kAll.
  if (frequency_hz <= 0 || duration_ms <= 0) return false;  // silence
  switch (setting) {
    case SoundSetting::kOff: return false;
    case SoundSetting::kAll: return true;
    case SoundSetting::kLongTones: break;
  }
  // 200 Hz for 60 ms matches neither test and stays silent.
  return duration_ms >= 200 ||
         (frequency_hz == kNothingMoreToneHz && duration_ms == kNothingMoreToneMs);
}

}  // namespace zr::platform
