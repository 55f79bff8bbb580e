#include "runtime/menus/menu_set.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "runtime/menus/menu_engine.h"

namespace zr::menus {
namespace {

namespace sf = screen::format;

constexpr int64_t kShortestFile = 4;
constexpr int64_t kTooFewLinesWaitMs = 4000;

// The window of a block read from the file (what WinLoad makes of the same
// bytes), or null when it cannot be made.
screen::Window* MakeWindow(screen::Screen& screen, const sf::WindowBlock& block) {
  const sf::WindowRecord& r = block.record;
  screen::Window* window = screen.WinCreate(screen::LayoutOf(r));
  if (window == nullptr) return nullptr;
  for (const sf::TextItem& text : block.texts) {
    screen.WinWrite(text.text, text.attribute, text.column, text.row, window);
  }
  return window;
}

screen::Window* MakeDefaultWindow(screen::Screen& screen, int row) {
  return screen.WinCreate({.column = 2,
                           .row = row,
                           .width = 78,
                           .height = 3,
                           .fill_attribute = kDefaultHeaderAttribute,
                           .border_attribute = kDefaultHeaderAttribute,
                           .border = screen::kDoubleHorizontalFrame,
                           .title_position = 1});
}

void MakeDefaultWindows(screen::Screen& screen, MenuSet& set) {
  if (!set.title_window) {
    set.title_window = screen::WindowRef(screen, MakeDefaultWindow(screen, kDefaultTitleRow));
  }
  if (!set.status_window) {
    set.status_window = screen::WindowRef(screen, MakeDefaultWindow(screen, kDefaultStatusRow));
  }
}

// A title or status window from the file: marked open without being drawn
// (the next redraw of the screen shows it); the default one when the file
// has none or it cannot be made.
screen::Window* HeaderWindow(screen::Screen& screen,
                             const std::optional<sf::WindowBlock>& block,
                             int default_row) {
  if (block) {
    screen::Window* window = MakeWindow(screen, *block);
    if (window != nullptr) {
      window->open = true;
      return window;
    }
  }
  return MakeDefaultWindow(screen, default_row);
}

// Empties a set without touching the windows it referred to.
void Empty(MenuSet& set) {
  for (auto& slot : set.menus) slot.reset();
  set.current_menu = nullptr;
  set.current_item = nullptr;
  set.title_window.reset();
  set.status_window.reset();
  set.hot_keys = nullptr;
  set.hot_key_set.reset();
  set.reopen_count = 0;
  set.keep_open = false;
  set.file_open = false;
  set.lines_needed = 25;
  set.version = 1;
  set.file.Close();
  ++set.generation;
}

void DisposeMenu(screen::Screen& screen, MenuRecord& menu) {
  screen.WinDispose(menu.window);
  for (auto& item : menu.items) screen.WinDispose(item->help_window);
}

// Every byte of the source, from its start; on a read error what was read
// before it.
std::vector<uint8_t> ReadAll(screen::ByteSource& source) {
  std::vector<uint8_t> bytes;
  if (!source.Seek(0)) return bytes;
  const int64_t size = std::max<int64_t>(source.Size(), 0);
  bytes.reserve(static_cast<size_t>(size));
  std::vector<uint8_t> block(screen::kReaderBlockSize);
  for (;;) {
    const int64_t got = source.Read(block.data(), block.size());
    if (got <= 0) break;
    bytes.insert(bytes.end(), block.begin(), block.begin() + got);
  }
  return bytes;
}

// A date or path position lies within the window's width and height.
void CheckInside(const screen::Window* window, sf::StatusPosition* position) {
  if (window == nullptr || position->column > window->width ||
      position->row > window->height) {
    position->column = 0;
  }
}

// A clock or lock-key position (a screen position) lies within the window's
// screen rectangle.
void CheckOnWindow(const screen::Window* window, sf::StatusPosition* position) {
  if (window == nullptr || position->column < window->column ||
      position->column > window->column + window->width - 1 ||
      position->row < window->row ||
      position->row > window->row + window->height - 1) {
    position->column = 0;
  }
}

// One menu's items into the menu, linked into a ring in file order. Gives
// false when the file ended inside an item (the menu keeps those before it).
bool ReadItems(screen::Screen& screen, std::span<const uint8_t> bytes, size_t* pos,
               int version, int count, bool keep_open, MenuRecord* menu) {
  bool complete = true;
  for (int i = 0; i < count; ++i) {
    format::MenuItem read;
    size_t help_offset = 0;
    if (!format::DecodeMenuItem(bytes, pos, version, &read, &help_offset)) {
      complete = false;
      break;
    }
    if (menu == nullptr) continue;  // a menu read past
    auto item = std::make_unique<MenuItem>();
    item->head = read.head;
    item->working_directory = std::move(read.working_directory);
    item->argument = std::move(read.argument);
    item->run_flag = read.run_flag;
    item->parameters = std::move(read.parameters);
    item->title = std::move(read.title);
    item->hot_key.assign(read.hot_key.begin(), read.hot_key.end());
    item->menu = menu;
    if (read.help) {
      if (keep_open) {
        item->help_position = static_cast<int64_t>(help_offset);
      } else {
        // A help window that cannot be made is left out.
        item->help_window = screen::WindowRef(screen, MakeWindow(screen, *read.help));
      }
    }
    menu->items.push_back(std::move(item));
  }
  if (menu != nullptr && !menu->items.empty()) {
    const size_t n = menu->items.size();
    for (size_t i = 0; i < n; ++i) {
      menu->items[i]->next = menu->items[(i + 1) % n].get();
      menu->items[i]->previous = menu->items[(i + n - 1) % n].get();
    }
    menu->first = menu->items.front().get();
    menu->current = menu->first;
  }
  return complete;
}

// The load from an open file; set has been emptied.
void LoadOpened(screen::Screen& screen, MenuSet& set,
                std::unique_ptr<screen::ByteSource> source,
                const std::string& found_name, int lowest, int highest,
                bool keep_open) {
  if (source->Size() < kShortestFile) {
    MakeDefaultWindows(screen, set);
    return;
  }
  const std::vector<uint8_t> bytes = ReadAll(*source);
  set.name = found_name;
  set.keep_open = keep_open;

  size_t pos = 0;
  format::MenuFileHeader header;
  if (!format::DecodeMenuFileHeader(bytes, &pos, &header)) {
    // Cut inside the header: nothing but the default windows.
    MakeDefaultWindows(screen, set);
    return;
  }
  set.version = header.Version();

  const int needed = sf::LinesNeeded(header.lines_needed);
  set.lines_needed = needed;
  if (needed != 25 && screen.rows() == 25) screen.ScrToggleLines();
  if (screen.rows() < needed) {
    screen::Video& video = screen.video();
    video.ConsoleWrite("\n" + std::string(kTooFewLinesText) + std::to_string(needed) +
                       "\n");
    screen.console().Present();
    screen.clock().SleepMs(kTooFewLinesWaitMs);
    video.ConsoleWrite("\n");
    screen.console().Present();
    return;
  }

  screen.video().state().background_character = header.background_character;
  screen.video().state().background_attribute = header.background_attribute;
  sf::StatusPositions positions;
  positions.path = header.path;
  positions.date = header.date;
  positions.time = header.clock;
  positions.lock_status = header.lock_keys;

  std::optional<sf::WindowBlock> title_block;
  std::optional<sf::WindowBlock> status_block;
  const bool header_complete =
      format::DecodeOptionalWindow(bytes, &pos, &title_block) &&
      format::DecodeOptionalWindow(bytes, &pos, &status_block);
  set.title_window =
      screen::WindowRef(screen, HeaderWindow(screen, title_block, kDefaultTitleRow));
  set.status_window =
      screen::WindowRef(screen, HeaderWindow(screen, status_block, kDefaultStatusRow));

  CheckInside(set.title_window.get(), &positions.date);
  CheckOnWindow(set.title_window.get(), &positions.time);
  CheckInside(set.status_window.get(), &positions.path);
  CheckOnWindow(set.status_window.get(), &positions.lock_status);
  screen.status_positions() = positions;

  const std::span<const uint8_t> all(bytes);
  int kept = 0;
  while (header_complete && pos < bytes.size() && kept < highest) {
    if (bytes.size() - pos < format::kMenuRecordSize) break;  // a cut record
    const format::MenuRecord record = format::DecodeMenuRecord(
        std::span<const uint8_t, format::kMenuRecordSize>(bytes.data() + pos,
                                                          format::kMenuRecordSize));
    pos += format::kMenuRecordSize;
    const int number = record.window.id;
    if (number < lowest) {
      if (!ReadItems(screen, all, &pos, set.version, record.item_count, keep_open,
                     nullptr)) {
        break;
      }
      continue;
    }
    auto menu = std::make_unique<MenuRecord>();
    menu->record = record;
    if (menu->record.window.title.empty()) menu->record.window.title_position = 1;
    const bool complete = ReadItems(screen, all, &pos, set.version, record.item_count,
                                    keep_open, menu.get());
    if (set.menus[number] != nullptr) DisposeMenu(screen, *set.menus[number]);
    set.menus[number] = std::move(menu);
    ++kept;
    if (!complete) break;
  }

  if (keep_open) {
    set.file.Attach(std::move(source));
    set.file_open = true;
  }

  for (int number = 1; number <= kMenuSlots; ++number) {
    if (MenuRecord* menu = set.menu(number)) {
      set.current_menu = menu;
      set.current_item = menu->current;
      break;
    }
  }
  MenuBuildHotKeys(set);
}

// Menus are numbered from 1, so 0 (and below) asks for every menu.
int LowestNumber(int lowest) { return std::max(lowest, 1); }
// 0 (and below) means as many as there are slots.
int HighestCount(int highest) { return highest <= 0 ? kMenuSlots : highest; }

}  // namespace

void MenuLoad(screen::Screen& screen, MenuSet& set, int lowest, int highest,
              bool keep_open) {
  Empty(set);
  screen.status_positions() = {};
  const auto& find = screen.environment().find_support_file;
  const std::string found = find ? find(set.name) : std::string();
  if (found.empty()) return;
  std::unique_ptr<screen::ByteSource> source = screen::OpenFileSource(found);
  if (source == nullptr) {
    MakeDefaultWindows(screen, set);
    return;
  }
  LoadOpened(screen, set, std::move(source), found, LowestNumber(lowest),
             HighestCount(highest), keep_open);
}

void MenuLoadFrom(screen::Screen& screen, MenuSet& set,
                  std::unique_ptr<screen::ByteSource> source,
                  const std::string& found_name, int lowest, int highest,
                  bool keep_open) {
  Empty(set);
  screen.status_positions() = {};
  LoadOpened(screen, set, std::move(source), found_name, LowestNumber(lowest),
             HighestCount(highest), keep_open);
}

}  // namespace zr::menus
