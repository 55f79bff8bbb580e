// Which tones the terminal rings its bell for.
//
// The terminal has no loudspeaker: tones of 200 ms or longer (the error
// tone) ring the bell, and so does the "nothing more" tone (200 Hz for
// 50 ms: Next at the last item, Previous at the first, an operation with
// nothing to work on), which is the only sign that nothing happened; other
// short tones (key clicks, refusals while typing) are silent.
// ZRSOUND=off silences all tones, ZRSOUND=all rings for every tone.
#pragma once

#include <string_view>

namespace zr::platform {

enum class SoundSetting { kLongTones, kOff, kAll };

// The "nothing more" tone (the keyboard's tone kind 2).
inline constexpr int kNothingMoreToneHz = 200;
inline constexpr int kNothingMoreToneMs = 50;

// The setting for a ZRSOUND value (null or anything else: kLongTones).
SoundSetting ParseSoundSetting(const char* value);

bool ToneRings(SoundSetting setting, int frequency_hz, int duration_ms);

}  // namespace zr::platform
