// The layers the editors and dialogs sit on, over a headless console driven
// by a key script and a virtual clock, as the field layer's tests use them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "runtime/fields/editor.h"
#include "runtime/fields/field_state.h"
#include "runtime/foundation/cursor_service.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/locale.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace zr::fields::testing {

// A script that runs out ends the test with an exception, never a hang.
class KeyScriptUsedUp : public std::runtime_error {
 public:
  KeyScriptUsedUp() : std::runtime_error("key script used up") {}
};

struct Rig {
  explicit Rig(std::string_view keys, platform::CountryInfo country = {})
      : clock(platform::LocalTime{2024, 5, 17, 9, 0, 0, 0}),
        console(&clock, keys),
        keyboard(console, clock),
        screen(console, clock, screen::ScreenEnvironment{}),
        cursor(console),
        fields(country, clock),
        context{fields, screen, keyboard, cursor} {
    console.OnScriptUsedUp([] { throw KeyScriptUsedUp(); });
    screen.ScrInit(nullptr);
    keyboard.KbdInit({});
    fields.beep = [this](int kind) { keyboard.Beep(kind); };
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // True when a tone of that frequency and duration has sounded.
  bool Sounded(int hz, int ms) const {
    for (const platform::ToneRecord& t : console.Tones()) {
      if (t.frequency_hz == hz && t.duration_ms == ms) return true;
    }
    return false;
  }
  bool Refused() const { return Sounded(kRefusalToneHz, kRefusalToneMs); }
  // The text of screen row (from 1) of the snapshot taken with that label.
  std::string SnapshotRow(std::string_view label, int row) const {
    for (const platform::Snapshot& s : console.Snapshots()) {
      if (s.label == label) return s.text.at(static_cast<size_t>(row - 1));
    }
    throw std::runtime_error("no snapshot " + std::string(label));
  }
  const platform::Snapshot& SnapshotNamed(std::string_view label) const {
    for (const platform::Snapshot& s : console.Snapshots()) {
      if (s.label == label) return s;
    }
    throw std::runtime_error("no snapshot " + std::string(label));
  }

  platform::VirtualClock clock;
  platform::HeadlessConsole console;
  screen::Keyboard keyboard;
  screen::Screen screen;
  foundation::CursorService cursor;
  FieldState fields;
  FieldContext context;
};

}  // namespace zr::fields::testing
