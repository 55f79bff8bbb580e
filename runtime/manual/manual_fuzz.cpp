// Fuzz target: a manual file made of the input bytes is loaded, read, and
// walked through the viewer: every page from its first and its last line,
// the overview and index screens, a search, the cross references and a print
// of everything to a file. Whatever the bytes, the manual either works or
// is reported unreadable; nothing may crash or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/fields/editor.h"
#include "runtime/fields/field_state.h"
#include "runtime/foundation/cursor_service.h"
#include "runtime/manual/manual.h"
#include "runtime/manual/manual_print.h"
#include "runtime/manual/viewer.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/path.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"

namespace {

namespace key = zr::screen::key;

struct ScriptUsedUp {};

// The keys read inside the index (F9), the overview (F8) and the cross
// references (F7), then Esc for whatever dialog comes; the pages are walked
// through the viewer's own entry point.
constexpr const char* kKeys =
    "be<Right><Left><Tab><Down><Up><PgDn><PgUp><Enter>"
    "<Down><PgDn><Up><Enter>A<Esc*50>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace zp = zr::platform;
  const std::string dir = zp::MakeTempDirectory("zr-manual-fuzz-");
  if (dir.empty()) return 0;
  const std::string path = (std::filesystem::path(dir) / "FUZZ.MAN").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  zp::VirtualClock clock(zp::LocalTime{2024, 5, 17, 9, 0, 0, 0});
  zp::HeadlessConsole console(&clock, kKeys);
  console.OnScriptUsedUp([] { throw ScriptUsedUp(); });
  zr::screen::Keyboard keyboard(console, clock);
  zr::screen::Screen screen(console, clock, zr::screen::ScreenEnvironment{});
  zr::foundation::CursorService cursor(console);
  zr::fields::FieldState fields(zp::CountryInfo{}, clock);
  zr::fields::FieldContext context{fields, screen, keyboard, cursor};
  screen.ScrInit(nullptr);
  keyboard.KbdInit({});
  zr::manual::Manual manual(zr::manual::ManualContext{context, nullptr, nullptr});
  try {
    manual.Load(path);
    if (manual.Load("") && manual.state() == zr::manual::ManualState::kLoaded) {
      zr::manual::Viewer viewer(manual);
      if (viewer.Open()) {
        const int pages = manual.tables().page_count();
        for (int page = 1; page <= pages && page <= 200 && !viewer.failed(); ++page) {
          viewer.HandleKey(key::kPgDn, true);
          viewer.HandleKey(key::kEnd, true);
          viewer.HandleKey(key::kUp, true);
          viewer.HandleKey(key::kDown, true);
          viewer.HandleKey(key::kCtrlPgDn, true);
        }
        if (!viewer.failed()) viewer.HandleKey(key::kF9, true);
        if (!viewer.failed()) viewer.HandleKey(key::kF8, true);
        if (!viewer.failed()) viewer.HandleKey(key::kF7, true);
      }
    }
    if (manual.state() == zr::manual::ManualState::kLoaded) {
      const zr::manual::LineWriter ignore = [](std::string_view, bool) { return true; };
      zr::manual::PrintOverview(manual, ignore);
      zr::manual::PrintIndex(manual, ignore);
      zr::manual::PrintPages(manual, 1, manual.tables().page_count(), ignore);
    }
  } catch (const ScriptUsedUp&) {
  }
  manual.Exit();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
