// The online manual: the manual file, its tables and the manual layer's
// program-wide state.
//
// A program names its manual once (the data-entry program at start, the
// menu program each time it loads a menu file) with Load. The file is found
// along the search path and opened then; it is read in full the first time
// the viewer opens afterwards (from context help with F1, or from the
// program's own menus), with the hint "Loading ON-LINE Manual" while the
// tables are read and the overview and index are laid out.
//
// States: closed (no manual named) -> Load -> opened (file open, not yet
// read) or unavailable (the file cannot be opened) -> first opening of the
// viewer -> loaded. Exit, and every Load with a name, put the manual aside
// first (tables released, file closed, output device forgotten, current
// page back to 1).
//
// A read or positioning failure of the manual file after it was opened
// (a file cut short or changed while in use, offsets or texts that lie
// outside it) never ends the program and never touches another file: the
// error box says so, the viewer closes, the manual is put aside and becomes
// unavailable until the next Load.
//
// The data-entry and menu programs use it like this:
//
//   zr::manual::Manual manual(context);   // after the field layer started
//   manual.Start(&runtime.exit_steps());  // exit step, F1 in context help
//   manual.Load("KEEPSAKE.MAN");          // or the menu file's manual
//   ...
//   manual.OpenViewer();                  // e.g. from a menu item; F1 in a
//                                         // help box does this itself
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/editor.h"
#include "runtime/manual/manual_file_format.h"
#include "runtime/platform/env.h"
#include "runtime/platform/exit_steps.h"
#include "runtime/platform/file.h"
#include "runtime/screen/screen_saver.h"

namespace zr::manual {

inline constexpr std::string_view kManualFileName = "KEEPSAKE.MAN";
inline constexpr std::string_view kLoadingHint = "Loading ON-LINE Manual";
inline constexpr std::string_view kReadFailureText =
    "The ON-LINE Manual cannot be read -- Manual closed";
inline constexpr std::string_view kErrorTitle = "ERROR";
// The colour page lines start in when the manual is read.
inline constexpr uint8_t kStartTextColour = 0x1F;

enum class ManualState { kClosed, kOpened, kLoaded, kUnavailable };

// What the manual layer draws on. All must outlive the Manual.
struct ManualContext {
  fields::FieldContext fields;
  // Switched off while printing, then restored; may be null.
  screen::ScreenSaver* saver = nullptr;
  // The program's environment, which sets the printers' destinations (PRN,
  // LPT1, LPT2); null: none is set, only files can be printed to.
  const platform::Environment* environment = nullptr;
};

// The open manual file. Every read is checked against the size noted when
// the manual was read and against what the system really delivers; the
// first failure is kept (failed()) until the file is closed.
class ManualFile {
 public:
  ManualFile() = default;
  ManualFile(const ManualFile&) = delete;
  ManualFile& operator=(const ManualFile&) = delete;

  // Opens path for reading; the system's error number, 0 for success.
  int Open(const std::string& path);
  void Close();
  bool is_open() const { return file_.is_open(); }

  // Notes the file's size; false (failure kept) when it cannot be read.
  bool NoteSize();
  int64_t size() const { return size_; }

  // Reads out.size() bytes at offset. False, with the failure kept, when
  // any of them lies outside the noted size or the read fails.
  bool Read(int64_t offset, std::span<uint8_t> out);
  // Reads one text (length byte and characters) at *position and moves
  // *position past it. False as Read.
  bool ReadText(int64_t* position, std::string* text);

  bool failed() const { return failed_; }

 private:
  bool Fail();

  platform::File file_;
  int64_t size_ = 0;
  bool failed_ = false;
};

// Where one overview or index screen begins: the file offset of its first
// entry or line, and (index only) the letter heading in force before it.
struct ScreenStart {
  int64_t offset = 0;
  uint8_t heading = ' ';
};

// The size of the page window the overview and index screens were laid
// out for: width in columns, height in rows.
struct Geometry {
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};

// The tables read from the manual file.
struct ManualTables {
  format::ManualHeader header;
  int64_t file_size = 0;
  // P offsets: page n runs from page_offsets[n - 1] up to page_offsets[n].
  std::vector<int64_t> page_offsets;
  // K entries: the first page of chapter c is chapter_entries[c - 1]; the
  // last entry is the page after the last chapter.
  std::vector<uint16_t> chapter_entries;
  std::string title;
  Geometry geometry;
  std::vector<ScreenStart> index_screens;
  std::vector<ScreenStart> overview_screens;

  int page_count() const { return static_cast<int>(page_offsets.size()) - 1; }
  int chapter_count() const { return static_cast<int>(chapter_entries.size()) - 1; }
  // The first page of chapter c (1 .. chapter count + 1, the last being the
  // page after the last chapter), held to 1 .. page count + 1.
  int ChapterFirstPage(int chapter) const;
  // The number of chapters whose first page is not above page (0 before the
  // first chapter).
  int ChapterOf(int page) const;
};

// The selection of the index: the screen, the row (1 .. 2 x rows, column 2
// following column 1) and the page reference within that row (from 0), or
// no reference (row 0).
struct IndexPosition {
  int screen = 0;
  int row = 0;
  int reference = 0;
  bool operator==(const IndexPosition&) const = default;
};

// The selection of the overview: the screen and the row (from 1; 0: none).
struct OverviewPosition {
  int screen = 0;
  int row = 0;
  bool operator==(const OverviewPosition&) const = default;
};

// The page shown and the viewer's positions.
struct ManualView {
  int page = 1;    // current page, kept from one opening to the next
  int scroll = 1;  // the page line shown on the window's first row
  uint8_t colour = kStartTextColour;
  std::vector<int64_t> line_offsets;  // of the current page's lines (<= 100)
  std::string cross_references;       // the current page's line
  std::string device;                 // output device while printing
  IndexPosition index;
  OverviewPosition overview;
};

// The manual layer's program-wide state (one per program; a test builds a
// fresh one). Not copyable or movable: the context-help hook points at it.
class Manual {
 public:
  explicit Manual(const ManualContext& context);
  ~Manual();
  Manual(const Manual&) = delete;
  Manual& operator=(const Manual&) = delete;

  // The start-up of the layer: installs the exit procedure (when steps is
  // given) and fills the context-help hook, so that F1 in a help box opens
  // the viewer while a manual is available.
  void Start(platform::ExitSteps* steps);

  // Load manual. A name puts the current manual aside and opens the named
  // file (looked up along the search path, else the name as given): opened,
  // or unavailable when it cannot be opened. An empty name reads the
  // manual when it is opened (the first opening of the viewer does this)
  // and otherwise does nothing. False only when that reading failed.
  bool Load(std::string_view name);

  // True when the manual is opened or loaded.
  bool Available() const;

  // Opens the viewer and runs it until Esc. Does nothing when no manual is
  // available or the viewer is already open; reads the manual first when it
  // is not yet read.
  void OpenViewer();

  // The exit procedure: releases the tables and closes the file.
  void Exit();

  // Reads page (1 .. page count) text by text: visit(offset, line) for each
  // of its first `limit` lines, until a visit gives false. The last text of
  // the page is its cross-reference line, never a line; when
  // cross_references is given it is stored there (the texts past the limit
  // are read through to find it), otherwise reading ends at the limit.
  // False after a read failure (the file keeps it) or a visit that gave
  // false.
  using PageLineVisit = std::function<bool(int64_t offset, const std::string& line)>;
  bool ReadPage(int page, int limit, const PageLineVisit& visit,
                std::string* cross_references);

  // Gives up the manual after a read failure: the error box, then the
  // manual is put aside and becomes unavailable.
  void FailRead();

  // Lays the overview and index screens out again for a page window of this
  // size when they were laid out for another one (the screen's line count
  // changed). False after a read failure (already reported).
  bool Prepare(const Geometry& geometry);

  // The page window of the viewer for the screen as it is now.
  Geometry WindowGeometry() const;

  ManualState state() const { return state_; }
  const std::string& path() const { return path_; }
  const ManualTables& tables() const { return tables_; }
  ManualFile& file() { return file_; }
  ManualView& view() { return view_; }
  const ManualContext& context() const { return context_; }
  bool viewer_open() const { return viewer_open_; }

 private:
  // Puts the manual aside: tables released, file closed, device emptied,
  // page 1. The state becomes closed.
  void PutAside();
  // Reads the tables and lays out the screens; the hint shows meanwhile.
  bool Read();
  bool ReadTables();
  bool LayOutScreens(const Geometry& geometry);

  ManualContext context_;
  ManualState state_ = ManualState::kClosed;
  std::string path_;
  ManualFile file_;
  ManualTables tables_;
  ManualView view_;
  bool viewer_open_ = false;
  bool started_ = false;
  // Points at this object while it lives; the exit step holds a copy.
  std::shared_ptr<Manual*> alive_;
};

}  // namespace zr::manual
