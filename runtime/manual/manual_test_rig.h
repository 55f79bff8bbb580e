// What the manual's tests run on: the layers below the manual over a
// headless console driven by a key script and a virtual clock, a Manual
// over them, and small manual files written through the format's encoder
// into a directory of the test's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/editor.h"
#include "runtime/fields/field_state.h"
#include "runtime/foundation/cursor_service.h"
#include "runtime/manual/manual.h"
#include "runtime/manual/manual_file_format.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/console/headless_console.h"
#include "runtime/platform/env.h"
#include "runtime/platform/locale.h"
#include "runtime/platform/path.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/screen/window.h"

namespace zr::manual::testing {

// A script that runs out ends the test with an exception, never a hang.
class KeyScriptUsedUp : public std::runtime_error {
 public:
  KeyScriptUsedUp() : std::runtime_error("key script used up") {}
};

// A directory of the test's own, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    const std::string made = platform::MakeTempDirectory("zr-manual-");
    if (made.empty()) throw std::runtime_error("no temporary directory");
    path_ = made;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(std::string_view name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the manual through the format's encoder; throws when it cannot be
// encoded.
inline void WriteManual(const std::string& path, const format::ManualImage& image) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!format::EncodeManual(image, &bytes, &error)) throw std::runtime_error(error);
  WriteBytes(path, bytes);
}

// A page of plain lines with its cross-reference line.
inline format::ManualPage Page(std::vector<std::string> lines, std::string cross = "") {
  return format::ManualPage{std::move(lines), std::move(cross)};
}

// n pages, page k holding the one line "Page text k".
inline format::ManualImage NumberedPages(int n) {
  format::ManualImage image;
  image.title = "Test Manual";
  for (int k = 1; k <= n; ++k) image.pages.push_back(Page({"Page text " + std::to_string(k)}));
  image.chapter_first_pages = {1};
  return image;
}

struct Rig {
  explicit Rig(std::string_view keys, int terminal_rows = 50)
      : clock(platform::LocalTime{2024, 5, 17, 9, 0, 0, 0}),
        console(&clock, keys, platform::HeadlessOptions{terminal_rows, false, ""}),
        keyboard(console, clock),
        screen(console, clock, screen::ScreenEnvironment{{}, [this](std::string_view name) {
                                                           return FindSupportFile(name);
                                                         }, {}}),
        cursor(console),
        fields(platform::CountryInfo{}, clock),
        context{fields, screen, keyboard, cursor},
        saver(screen, keyboard),
        manual(ManualContext{context, &saver, &environment}) {
    console.OnScriptUsedUp([] { throw KeyScriptUsedUp(); });
    screen.ScrInit(nullptr);
    keyboard.KbdInit({});
    fields.beep = [this](int kind) { keyboard.Beep(kind); };
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Support files are found in the rig's directory.
  std::string FindSupportFile(std::string_view name) const {
    const std::filesystem::path p = dir.path() / name;
    return std::filesystem::exists(p) ? p.string() : std::string();
  }
  // Writes the manual as dir/name and loads it.
  void LoadManual(const format::ManualImage& image, std::string_view name = "TEST.MAN") {
    WriteManual(dir.File(name), image);
    manual.Load(name);
  }

  const platform::Snapshot& Shot(std::string_view label) const {
    for (const platform::Snapshot& s : console.Snapshots()) {
      if (s.label == label) return s;
    }
    throw std::runtime_error("no snapshot " + std::string(label));
  }
  // Row (from 1) of a snapshot as UTF-8 text.
  std::string Row(std::string_view label, int row) const {
    return Shot(label).text.at(static_cast<size_t>(row - 1));
  }
  // The attribute of a cell (column and row from 1) in a snapshot.
  uint8_t Attribute(std::string_view label, int column, int row) const {
    const std::string& line = Shot(label).attributes.at(static_cast<size_t>(row - 1));
    return static_cast<uint8_t>(std::stoi(line.substr(static_cast<size_t>(column - 1) * 2, 2),
                                          nullptr, 16));
  }
  bool ShotContains(std::string_view label, std::string_view text) const {
    for (const std::string& row : Shot(label).text) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

  TempDir dir;
  platform::Environment environment;
  platform::VirtualClock clock;
  platform::HeadlessConsole console;
  screen::Keyboard keyboard;
  screen::Screen screen;
  foundation::CursorService cursor;
  fields::FieldState fields;
  fields::FieldContext context;
  screen::ScreenSaver saver;
  Manual manual;
};

}  // namespace zr::manual::testing
