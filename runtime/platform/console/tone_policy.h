// Which tones the terminal rings its bell for.
//
// The terminal has no loudspeaker: tones of 200 ms or longer (the error
// tone) ring the bell and shorter ones (clicks, refusals) are silent.
// ZRSOUND=off silences all tones, ZRSOUND=all rings for every tone.
#pragma once

#include <string_view>

namespace zr::platform {

enum class SoundSetting { kLongTones, kOff, kAll };

// The setting for a ZRSOUND value (null or anything else: kLongTones).
SoundSetting ParseSoundSetting(const char* value);

bool ToneRings(SoundSetting setting, int frequency_hz, int duration_ms);

}  // namespace zr::platform
