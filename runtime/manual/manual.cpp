/*
 * Opens a manual file, reads its tables and supplies page lines to the viewer. Loading has two
 * steps: Load with a name only opens the file, and Load with an empty name, or the first
 * OpenViewer, reads the tables and lays out the overview and index screens. The state goes from
 * closed to opened to loaded, or to unavailable on failure. Reads go through ManualFile, where one
 * failure blocks further reads until Close. Screen starts depend on the window size, so Prepare
 * works them out again when it changes.
 */
#include "runtime/manual/manual.h"

#include <algorithm>
#include <array>

#include "runtime/fields/dialogs.h"
#include "runtime/manual/viewer.h"
#include "runtime/screen/strings.h"

namespace zr::manual {

// ---------------------------------------------------------------------------
// ManualFile

int ManualFile::Open(const std::string& path) {
  Close();
  return file_.OpenReadOnly(path);
}

void ManualFile::Close() {
  file_.Close();
  size_ = 0;
  failed_ = false;
}

// The failure sticks: later reads return false at once until Close clears the flag.
bool ManualFile::Fail() {
  failed_ = true;
  return false;
}

// Must run before the first Read after opening, since Close leaves the size at 0 and Read refuses
// bytes beyond the noted size.
bool ManualFile::NoteSize() {
  if (failed_) return false;
  int64_t size = 0;
  if (!file_.is_open() || file_.Size(&size) != 0) return Fail();
  size_ = size;
  return true;
}

bool ManualFile::Read(int64_t offset, std::span<uint8_t> out) {
  if (failed_) return false;
  const int64_t n = static_cast<int64_t>(out.size());
  // Comparing with size_ - offset avoids the sum offset + n, which could overflow for a damaged
  // offset.
  if (offset < 0 || offset > size_ || n > size_ - offset) return Fail();
  if (n == 0) return true;
  if (file_.ReadAt(offset, out.data(), out.size()) != 0) return Fail();
  return true;
}

// Reads a length byte and that many characters. The position moves only on success: a text of 5
// characters at 10 leaves it at 16.
bool ManualFile::ReadText(int64_t* position, std::string* text) {
  uint8_t length = 0;
  if (!Read(*position, std::span<uint8_t>(&length, 1))) return false;
  std::array<uint8_t, format::kTextCapacity> characters{};
  if (!Read(*position + 1, std::span<uint8_t>(characters.data(), length))) return false;
  text->assign(reinterpret_cast<const char*>(characters.data()), length);
  *position += 1 + length;
  return true;
}

// ---------------------------------------------------------------------------
// ManualTables

int ManualTables::ChapterFirstPage(int chapter) const {
  // An unknown chapter starts just past the last page, so no page belongs to it.
  if (chapter < 1 || chapter > static_cast<int>(chapter_entries.size())) {
    return page_count() + 1;
  }
  return std::clamp<int>(chapter_entries[chapter - 1], 1, page_count() + 1);
}

// Counts the chapters that start at or before the page: with starts 1, 5 and 9, page 6 is in
// chapter 2. A page before the first start gives 0.
int ManualTables::ChapterOf(int page) const {
  int chapter = 0;
  for (int c = 1; c <= chapter_count(); ++c) {
    if (ChapterFirstPage(c) <= page) ++chapter;
  }
  return chapter;
}

// ---------------------------------------------------------------------------
// Manual

Manual::Manual(const ManualContext& context)
    : context_(context), alive_(std::make_shared<Manual*>(this)) {}

// Clearing the shared pointer turns a later exit step into a no-op, and the two callbacks are
// removed because they hold this object's address.
Manual::~Manual() {
  *alive_ = nullptr;
  if (started_) {
    context_.fields.fields.manual.available = nullptr;
    context_.fields.fields.manual.open = nullptr;
  }
}

void Manual::Start(platform::ExitSteps* steps) {
  if (steps != nullptr) {
    // The step may run after this object is gone (the exit steps belong to
    // the program's runtime, which outlives the layers).
    steps->Install("manual", [alive = alive_] {
      if (*alive != nullptr) (*alive)->Exit();
    });
  }
  context_.fields.fields.manual.available = [this] { return Available(); };
  context_.fields.fields.manual.open = [this] { OpenViewer(); };
  started_ = true;
}

bool Manual::Available() const {
  return state_ == ManualState::kOpened || state_ == ManualState::kLoaded;
}

void Manual::PutAside() {
  view_.device.clear();
  view_.page = 1;
  view_.scroll = 1;
  view_.line_offsets.clear();
  view_.cross_references.clear();
  tables_ = ManualTables{};
  file_.Close();
  path_.clear();
  state_ = ManualState::kClosed;
}

// A file that cannot be opened still returns true and only makes the manual unavailable; false
// means that reading an opened manual failed.
bool Manual::Load(std::string_view name) {
  if (name.empty()) {
    if (state_ != ManualState::kOpened) return true;
    if (Read()) return true;
    FailRead();
    return false;
  }
  PutAside();
  std::string path;
  const auto& find = context_.fields.screen.environment().find_support_file;
  if (find) path = find(name);
  if (path.empty()) path = std::string(name);
  if (file_.Open(path) != 0) {
    file_.Close();
    state_ = ManualState::kUnavailable;
    return true;
  }
  path_ = path;
  state_ = ManualState::kOpened;
  return true;
}

Geometry Manual::WindowGeometry() const {
  const screen::Screen& screen = context_.fields.screen;
  return {screen.columns() - 2, screen.rows() - 5};
}

bool Manual::ReadTables() {
  if (!file_.NoteSize()) return false;
  std::array<uint8_t, format::kHeaderSize> head{};
  if (!file_.Read(0, head)) return false;
  const format::ManualHeader header = format::DecodeHeader(head);
  const int64_t size = file_.size();
  const int64_t tables = header.tables_offset;
  const int64_t header_size = static_cast<int64_t>(format::kHeaderSize);
  // A manual has at least one page; its tables, title and sections lie
  // inside the file.
  if (header.page_entries < 2 || tables < header_size ||
      tables + static_cast<int64_t>(format::TablesSize(header)) >= size ||
      header.overview_offset < header_size || header.overview_offset > header.index_offset ||
      header.index_offset > size) {
    return false;
  }
  std::vector<uint8_t> table_bytes(format::TablesSize(header));
  if (!file_.Read(tables, table_bytes)) return false;
  format::ManualTableEntries entries;
  if (!format::DecodeTables(header, table_bytes, &entries, nullptr)) return false;
  // Filled as a local and moved into place at the end, so a failure on the way leaves the current
  // tables untouched.
  ManualTables read;
  read.header = header;
  read.file_size = size;
  read.page_offsets.assign(entries.page_offsets.begin(), entries.page_offsets.end());
  read.chapter_entries = std::move(entries.chapter_entries);
  int64_t title_at = tables + static_cast<int64_t>(table_bytes.size());
  if (!file_.ReadText(&title_at, &read.title)) return false;
  tables_ = std::move(read);
  return true;
}

bool Manual::LayOutScreens(const Geometry& geometry) {
  std::vector<ScreenStart> index;
  std::vector<ScreenStart> overview;
  const format::ManualHeader& header = tables_.header;
  // The index is laid out for half the width: a screen of 80 columns gives a window of 78 and
  // index columns of 39. Both lists are stored only when both counts succeed.
  if (!CountIndexScreens(file_, header.index_offset, tables_.file_size, geometry.width / 2,
                         geometry.height, &index) ||
      !CountOverviewScreens(file_, header.overview_offset, header.index_offset, geometry.width,
                            geometry.height, &overview)) {
    return false;
  }
  tables_.index_screens = std::move(index);
  tables_.overview_screens = std::move(overview);
  tables_.geometry = geometry;
  return true;
}

bool Manual::Read() {
  screen::Screen& screen = context_.fields.screen;
  screen.HintShow(nullptr, screen::StrCentre(kLoadingHint, screen::kHintTextLimit));
  const bool ok = ReadTables() && LayOutScreens(WindowGeometry());
  // The hint is cleared before the result is looked at, so it does not stay on the screen after a
  // failure.
  screen.HintShow(nullptr, "");
  if (!ok) return false;
  view_.colour = kStartTextColour;
  if (view_.page < 1 || view_.page > tables_.page_count()) view_.page = 1;
  state_ = ManualState::kLoaded;
  return true;
}

bool Manual::Prepare(const Geometry& geometry) {
  if (state_ != ManualState::kLoaded) return false;
  if (tables_.geometry == geometry) return true;
  if (LayOutScreens(geometry)) return true;
  FailRead();
  return false;
}

void Manual::FailRead() {
  context_.fields.fields.Beep(1);
  fields::MessageBox(context_.fields, kErrorTitle, kReadFailureText, 4);
  // PutAside sets the state to closed, so the unavailable state has to be set after it.
  PutAside();
  state_ = ManualState::kUnavailable;
}

void Manual::Exit() {
  if (Available()) PutAside();
}

// Visits up to limit lines of a page. The text that reaches the next page's offset holds the cross
// references and is not visited: with texts ending at 120, 150 and 200 and the next page at 200,
// the first two are lines. False means a failed read or a visit that returned false.
bool Manual::ReadPage(int page, int limit, const PageLineVisit& visit,
                      std::string* cross_references) {
  if (cross_references != nullptr) cross_references->clear();
  if (page < 1 || page > tables_.page_count()) return true;
  int64_t position = tables_.page_offsets[static_cast<size_t>(page - 1)];
  const int64_t next = tables_.page_offsets[static_cast<size_t>(page)];
  for (int line = 1; position < next; ++line) {
    // Without a wish for the cross references the rest of the page need not be read; with it,
    // reading goes on past the limit to the last text.
    if (line > limit && cross_references == nullptr) break;
    const int64_t at = position;
    std::string text;
    if (!file_.ReadText(&position, &text)) return false;
    if (position >= next) {
      if (cross_references != nullptr) *cross_references = std::move(text);
      break;
    }
    if (line <= limit && !visit(at, text)) return false;
  }
  return true;
}

void Manual::OpenViewer() {
  if (viewer_open_) return;
  if (state_ == ManualState::kOpened && !Load("")) return;
  if (state_ != ManualState::kLoaded) return;
  if (!Prepare(WindowGeometry())) return;
  // Clears the flag on every way out, exceptions included; otherwise the viewer could not be
  // opened again.
  struct OpenFlag {
    bool& flag;
    explicit OpenFlag(bool& f) : flag(f) { flag = true; }
    ~OpenFlag() { flag = false; }
  } open_flag(viewer_open_);
  // The overview and index start at their first screen at every opening.
  view_.index = IndexPosition{};
  view_.overview = OverviewPosition{};
  view_.scroll = 1;
  if (view_.page < 1 || view_.page > tables_.page_count()) view_.page = 1;
  Viewer viewer(*this);
  if (viewer.Open()) viewer.Run();
}

}  // namespace zr::manual
