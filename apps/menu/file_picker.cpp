/*
 * Reads a directory into a sorted list of entries and lets the operator walk it by keyboard until
 * a file is chosen or Esc is pressed. PickFile builds a Picker for one call; Picker::Run splits
 * the mask, opens the window and then loops over Draw, one key and the move it asks for. dir_,
 * patterns_ and entries_ belong together: whenever dir_ changes, List must run before the next
 * Draw, as it rereads the entries and resets the indexes into them. Prefix search works on the
 * shown text, while directory changes and the result use the stored names.
 */
#include "apps/menu/file_picker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "runtime/fields/field_state.h"
#include "runtime/platform/cp437.h"
#include "runtime/platform/path.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/text.h"
#include "runtime/screen/window.h"

namespace zr::qx {

namespace key = screen::key;

namespace {

constexpr int kColumns = 4;
constexpr int kRows = 13;
constexpr int kPage = kColumns * kRows;
constexpr int kWidth = 60;
constexpr int kHeight = 15;
constexpr int kEntryColumns[kColumns] = {2, 17, 32, 47};
constexpr uint8_t kStandardAttribute = 0x1F;
constexpr uint8_t kHighlightAttribute = 0x70;
constexpr uint8_t kHelpAttribute = 0x2F;

constexpr std::string_view kHelpLines[] = {
    " Use the cursor \x18,\x19,\x1A,\x1B,  keys to move the highlight bar over the name",
    " of the file you desire,  then press <Enter>.   The PgDn and PgUp keys",
    " will go to other pages, (if they exist).                              ",
    "                                                                       ",
    " If you  select  a  \"Directory\", (indicated by the trailing \"\\\")  then",
    " the files from that directory  will  be  displayed.   To select files",
    " from another DRIVE simultaneously  press \"Ctrl\" + <Drive Letter>.     ",
    "         Press Esc to remove this help window from the screen.         ",
};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool Match(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    // The star is tried against every length, nothing included: for "abc" and "a*c" the rest "c"
    // is tested against "bc", then against "c", which matches. The bound is <= so that the empty
    // tail is tried too, as a closing star needs.
    for (size_t i = 0; i <= name.size(); ++i) {
      if (Match(name.substr(i), pattern.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != '?' && Lower(pattern[0]) != Lower(name[0])) return false;
  return Match(name.substr(1), pattern.substr(1));
}

// The sort key: directories behind the files, the parent behind them all.
std::string SortKey(const PickerEntry& e) {
  switch (e.kind) {
    case PickerEntry::kDirectory:
      return "\xFE" + e.name;
    case PickerEntry::kParent:
      return "\xFE\xFE../";
    default:
      return e.name;
  }
}

}  // namespace

std::string PickerEntry::Shown() const {
  switch (kind) {
    case kDirectory:
      return name + "/";
    case kParent:
      return std::string(kParentEntry);
    case kFile:
      return name;
    default:
      return std::string();
  }
}

std::string MaskDirectory(std::string_view mask) {
  const size_t slash = mask.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(mask.substr(0, slash + 1));
}

std::vector<std::string> MaskPatterns(std::string_view mask) {
  const size_t slash = mask.rfind('/');
  std::string_view rest = slash == std::string_view::npos ? mask : mask.substr(slash + 1);
  std::vector<std::string> patterns;
  size_t start = 0;
  // The last piece ends at rest.size(), which moves start one past it and ends the loop. "*.EXE,
  // *.COM," gives "*.EXE", "*.COM" and an empty piece that is dropped.
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string_view::npos) comma = rest.size();
    std::string p = screen::StrTrimLeft(screen::StrTrimRight(rest.substr(start, comma - start)));
    if (!p.empty()) patterns.push_back(std::move(p));
    start = comma + 1;
  }
  if (patterns.empty()) patterns.push_back("*");
  return patterns;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) { return Match(name, pattern); }

std::string ScreenText(std::string_view utf8) { return platform::Utf8ToCp437(utf8); }

int FindByPrefix(const std::vector<PickerEntry>& entries, std::string_view prefix) {
  if (prefix.empty()) return -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    // The prefix holds screen bytes as typed, so names are compared in the same form; an é is one
    // byte here but two in UTF-8.
    const std::string shown = ScreenText(entries[i].Shown());
    if (entries[i].kind == PickerEntry::kBlank || shown.size() < prefix.size()) continue;
    bool same = true;
    for (size_t j = 0; j < prefix.size() && same; ++j) same = Lower(shown[j]) == Lower(prefix[j]);
    if (same) return static_cast<int>(i);
  }
  // No name begins so: the first file not before the prefix.
  for (size_t i = 0; i < entries.size(); ++i) {
    // This pass compares bytes as they are, case included. With alpha.txt, summary.txt and
    // zeta.txt the prefix "b" leads to summary.txt, and "zz" to nothing, as zeta.txt lies before
    // it.
    if (entries[i].kind == PickerEntry::kFile && ScreenText(entries[i].name) >= prefix) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<PickerEntry> ListPickerEntries(const std::string& dir,
                                           const std::vector<std::string>& patterns) {
  std::vector<PickerEntry> files;
  std::vector<PickerEntry> dirs;
  std::error_code error;
  std::vector<std::filesystem::directory_entry> all;
  // With the error code, a directory that cannot be opened yields no entries instead of throwing.
  // The listing is kept, so that each pattern and the directory pass go over one reading.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) all.push_back(entry);
  for (const std::string& pattern : patterns) {
    for (const auto& entry : all) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || name[0] == '.' || !entry.is_regular_file(error)) continue;
      if (!Match(name, pattern)) continue;
      const bool listed = std::any_of(files.begin(), files.end(),
                                      [&name](const PickerEntry& e) { return e.name == name; });
      if (!listed) files.push_back(PickerEntry{PickerEntry::kFile, name});
    }
  }
  for (const auto& entry : all) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || !entry.is_directory(error)) continue;
    dirs.push_back(PickerEntry{PickerEntry::kDirectory, name});
  }
  if (!platform::IsRootPath(dir)) dirs.push_back(PickerEntry{PickerEntry::kParent, ""});
  const auto by_key = [](const PickerEntry& a, const PickerEntry& b) { return SortKey(a) < SortKey(b); };
  std::sort(files.begin(), files.end(), by_key);
  std::sort(dirs.begin(), dirs.end(), by_key);
  std::vector<PickerEntry> out = files;
  if (!files.empty() && !dirs.empty()) {
    // Fill up the last row of files, then add one whole blank row, so that the directories begin
    // in the first column. 5 files take (4 - 1) % 4 + 4 = 7 blanks and the first directory gets
    // index 12; 4 files take just 4, the outer % turning 4 - 0 into 0.
    const size_t blanks = (kColumns - files.size() % kColumns) % kColumns + kColumns;
    out.insert(out.end(), blanks, PickerEntry{});
  }
  out.insert(out.end(), dirs.begin(), dirs.end());
  return out;
}

namespace {

// State of one picker run. current_ is a valid index whenever entries_ is not empty, and top_ is a
// multiple of kColumns, so the page starts at the beginning of a row; MoveTo and List are the
// places that set them.
class Picker {
 public:
  Picker(const fields::FieldContext& context, uint8_t colour)
      : context_(context), attribute_(colour != 0 ? colour : kStandardAttribute) {}

  std::optional<PickedFile> Run(std::string_view mask, const std::string& cwd);

 private:
  void List();
  void Draw();
  void ShowHelp();
  void MoveTo(int index);

  const fields::FieldContext& context_;
  uint8_t attribute_;
  screen::Window* window_ = nullptr;
  std::string dir_;
  std::vector<std::string> patterns_;
  std::vector<PickerEntry> entries_;
  int current_ = 0;
  int top_ = 0;  // index of the first entry shown
  std::string prefix_;
};

void Picker::List() {
  screen::Screen& screen = context_.screen;
  // The notice must be shown before the directory is read, since ListPickerEntries returns only
  // when it is done; the next Draw clears it away.
  screen.WinWrite(screen::StrCentre(kSearchingText, kWidth), attribute_ | 0x80, 1, kHeight - 1,
                  window_);
  screen.WinShow(window_);
  entries_ = ListPickerEntries(dir_, patterns_);
  current_ = 0;
  top_ = 0;
  prefix_.clear();
}

void Picker::MoveTo(int index) {
  if (entries_.empty()) return;
  // clamp needs its low bound not above its high one, hence the return above for an empty list. A
  // step past either end stops at the first or last entry.
  current_ = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
  const int row = current_ / kColumns;
  if (row < top_ / kColumns) top_ = row * kColumns;
  // Scrolls just far enough to make the row the bottom one: from the top, entry 60 is in row 15,
  // so top_ becomes (15 - 13 + 1) * 4 = 12 and rows 3 to 15 show.
  if (row >= top_ / kColumns + kRows) top_ = (row - kRows + 1) * kColumns;
}

void Picker::Draw() {
  screen::Screen& screen = context_.screen;
  screen.WinClear(window_);
  for (int i = 0; i < kPage && top_ + i < static_cast<int>(entries_.size()); ++i) {
    // Convert before cutting: the limit counts screen characters, and a cut in the UTF-8 bytes
    // could split a character.
    std::string text = ScreenText(entries_[top_ + i].Shown()).substr(0, kPickerEntryWidth);
    text.resize(kPickerEntryWidth, ' ');
    std::string coded;
    for (char c : text) {
      coded.push_back(c);
      // A byte 255 goes to WinWrite twice; doing it after the padding keeps the count of 14 on the
      // real characters.
      if (static_cast<uint8_t>(c) == 255) coded.push_back(c);
    }
    const uint8_t attribute = top_ + i == current_ ? kHighlightAttribute : attribute_;
    screen.WinWrite(coded, attribute, kEntryColumns[i % kColumns], 1 + i / kColumns, window_);
  }
  const std::string dir = ScreenText(dir_);
  // Keeps the end of a long path, which names the directory at hand: of 70 bytes the last 57 stay,
  // and with the dots that makes 60.
  std::string shown_dir = dir.size() > kWidth ? "..." + dir.substr(dir.size() - kWidth + 3) : dir;
  screen.WinWrite(screen::StrCentre(shown_dir, kWidth), attribute_, 1, kHeight - 1, window_);
  screen.WinWrite(screen::StrCentre(kPickerDrivesText, kWidth), attribute_, 1, kHeight, window_);
  screen.WinShow(window_);
}

void Picker::ShowHelp() {
  screen::Screen& screen = context_.screen;
  const int width = static_cast<int>(kHelpLines[0].size());
  screen::Window* help = screen.WinCreate(0, 4, 8, width, 8, kHelpAttribute, kHelpAttribute, 0x08,
                                          screen::kSingleFrame, 1, "Directory of Files");
  if (help == nullptr) return;
  int row = 1;
  for (std::string_view line : kHelpLines) screen.WinWrite(line, kHelpAttribute, 1, row++, help);
  screen.WinSetOpen(help, true);
  context_.keyboard.KbdRead();
  screen.WinDispose(help);
}

std::optional<PickedFile> Picker::Run(std::string_view mask, const std::string& cwd) {
  screen::Screen& screen = context_.screen;
  screen::Keyboard& keyboard = context_.keyboard;
  const int column = (screen.columns() - 62) / 2;
  // The pattern list is the window's title.
  const size_t slash = mask.rfind('/');
  std::string title = ScreenText(slash == std::string_view::npos ? mask : mask.substr(slash + 1));
  if (title.size() > kWidth - 4) title.resize(kWidth - 4);
  window_ = screen.WinCreate(0, column, 5, kWidth, kHeight, attribute_, attribute_, 0x08,
                             screen::kSingleFrame, 1, " " + title + " ");
  if (window_ == nullptr) return std::nullopt;
  screen.WinSetOpen(window_, true);
  patterns_ = MaskPatterns(mask);
  const std::string mask_dir = MaskDirectory(mask);
  dir_ = !mask_dir.empty() && platform::IsDirectory(platform::FullPath(mask_dir, cwd))
             ? platform::FullPath(mask_dir, cwd)
             : cwd;
  // From here on dir_ ends in "/", which lets names simply be appended and the parent step strip
  // one character.
  if (dir_.empty() || dir_.back() != '/') dir_ += '/';
  List();
  std::optional<PickedFile> result;
  while (true) {
    Draw();
    const uint8_t k = keyboard.KbdRead();
    const bool extended = keyboard.extended() != 0;
    const int count = static_cast<int>(entries_.size());
    // Extended keys are dealt with first and never reach the tests below, where the same code
    // could pass for a character.
    if (extended) {
      switch (k) {
        case key::kLeft: MoveTo(current_ - 1); break;
        case key::kRight: MoveTo(current_ + 1); break;
        case key::kUp: MoveTo(current_ - kColumns); break;
        case key::kDown: MoveTo(current_ + kColumns); break;
        case key::kPgUp: MoveTo(current_ - kPage); break;
        case key::kPgDn: MoveTo(current_ + kPage); break;
        case key::kHome: MoveTo(0); break;
        case key::kEnd: MoveTo(count - 1); break;
        case key::kF1: ShowHelp(); break;
        default: break;
      }
      continue;
    }
    if (k == key::kEsc) break;
    if (k == key::kEnter) {
      if (count == 0) continue;
      const PickerEntry& e = entries_[current_];
      if (e.kind == PickerEntry::kDirectory) {
        // e refers into entries_, which List replaces, so its name must be used before the call.
        dir_ += e.name + "/";
        List();
      } else if (e.kind == PickerEntry::kParent) {
        dir_ = platform::DirectoryPart(dir_.substr(0, dir_.size() - 1));
        if (dir_.empty()) dir_ = "/";
        List();
      } else if (e.kind == PickerEntry::kFile) {
        std::string directory = dir_;
        // The root stays "/"; "/data/" becomes "/data".
        if (directory.size() > 1) directory.pop_back();
        result = PickedFile{dir_ + e.name, directory};
        break;
      }
      continue;
    }
    if (k == key::kBackspace) {
      if (!prefix_.empty()) prefix_.pop_back();
    } else if (k >= 32 && prefix_.size() < static_cast<size_t>(kPickerEntryWidth)) {
      prefix_ += static_cast<char>(k);
    } else {
      continue;
    }
    // An emptied prefix finds nothing and leaves the highlight where it is. A character that leads
    // nowhere stays in the prefix all the same.
    const int found = FindByPrefix(entries_, prefix_);
    if (found >= 0) MoveTo(found);
  }
  screen.WinDispose(window_);
  return result;
}

}  // namespace

std::optional<PickedFile> PickFile(const fields::FieldContext& context, std::string_view mask,
                                   const std::string& cwd, uint8_t colour) {
  Picker picker(context, colour);
  return picker.Run(mask, cwd);
}

}  // namespace zr::qx
