// The List of Records browser: the records of a data file one line each, in
// the order of one of its index files, in a framed window titled
// " List of Records ".
//
// The highlighted record always stands on the middle row of the list; moving
// up or down scrolls the list around it. Typed characters search the index
// as they are typed (the typed text shows on the bottom frame); Enter takes
// the highlighted record. Alt-B switches to a brief list of the index keys,
// Alt-Z zooms the window to full size and back, Alt-R and Alt-M resize and
// move it (the caller's browse layout keeps the new size and place for the
// next call), and the lines scroll sideways when they are wider than the
// window.
//
// The browser knows nothing about records: the program registers hooks that
// read a record and build its line (and, optionally, turn a typed text into
// the index's key form). Without the read and line hooks ListRecords does
// nothing and gives -1.
//
// The line ring: 45 entries, each a record number and a line. The list rows
// are a ring over the first `height` entries; a top index says which entry
// is on the first list row, so that a move rewrites one entry only. A
// negative record number marks a record that another station held locked
// when it was read; its line blinks.
//
// One RecordBrowser per program holds the unit's state (hooks, ring, the
// minimum width); a call's own state lives only while ListRecords runs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/fields/field_state.h"
#include "runtime/screen/attributes.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/window.h"
#include "runtime/store/store.h"

namespace zr::menus {

// Where and how large the list window is: 4 bytes per (file, key), owned by
// the caller. The browser corrects it on entry and writes the size and place
// back after a resize or a move.
struct BrowseLayout {
  uint8_t column = 20;
  uint8_t row = 10;
  uint8_t width = 40;
  uint8_t height = 11;
  bool operator==(const BrowseLayout&) const = default;
};

// Gives the search key to use for that index from the typed text (for
// example upper-cased or padded as the index expects).
using BrowseKeyHook = std::function<std::string(int file, int key_number, std::string_view text)>;
// Reads data record `record` of the file (the file's current record from
// now on); gives true when another station held it locked, so that it was
// read from the data around the lock.
using BrowseReadHook = std::function<bool(int file, int32_t record)>;
// Mode 'H': the header line; mode 'D': the line of the record read last.
// Up to 255 characters; the column separator is the character 179.
using BrowseLineHook = std::function<std::string(char mode, int file, int key_number)>;

inline constexpr std::string_view kBrowseTitle = " List of Records ";
// "Alt: B>rief Z>oom R>esize M>ove " then 17, 196, 217 and " = Select".
inline constexpr std::string_view kBrowseStatusText =
    "Alt: B>rief Z>oom R>esize M>ove \x11\xC4\xD9 = Select";
inline constexpr std::string_view kResizeTitle = " Resize ";
inline constexpr std::string_view kMoveTitle = " Move ";
// "Use " then 27, 26, 24, 25; and " " then 17, 196, 217, " when finished.".
inline constexpr std::string_view kStepHelpFirst = "Use \x1B\x1A\x18\x19";
inline constexpr std::string_view kStepHelpSecond = " \x11\xC4\xD9 when finished.";

inline constexpr int kRingEntries = 45;
inline constexpr int kLineLimit = 255;
inline constexpr int kWindowWidth = 78;  // the list window's buffer width
inline constexpr int kBriefLineWidth = 78;
inline constexpr int kTypedLimit = 41;
inline constexpr int kDefaultMinimumWidth = 44;
inline constexpr uint8_t kBrowseFill = 0x0F;
inline constexpr uint8_t kBrowseBorder = 0x1F;
inline constexpr uint8_t kBrowseShadow = 0x08;
inline constexpr uint8_t kStepWindowColour = 0x1F;
inline constexpr uint8_t kBlinkBit = 0x80;
inline constexpr uint8_t kColumnSeparator = 179;
// The tone of a refused move or scroll.
inline constexpr int kBrowseRefusalBeep = 2;

// The most list rows a screen of `rows` rows allows: rows - 4, or 45 on 50
// rows (the size of the line ring).
int ListLimit(int rows);

// Corrects a browse layout in place for a screen of columns x rows: an even
// height is lowered by one; the height is at least 5, and one above rows - 4
// becomes 21; the width lies in minimum_width .. columns - 2; the column in
// 2 .. columns - 4 and the row in 2 .. rows - 4; a window that would reach
// past the right edge moves to column 2, one past the bottom to row 2.
void CorrectBrowseLayout(BrowseLayout* layout, int columns, int rows, int minimum_width);

// The header with every character except 179 turned into a blank: what an
// empty row shows.
std::string BlankLine(std::string_view header);

// One field of a record as the generic line builder sees it.
struct LineField {
  char type = 'C';  // 'M' marks a memo field, which is never listed
  uint8_t security_level = 0;
  std::string_view picture;
  std::string_view value;  // the stored value
};

// " │ " followed by the formatted value of each field (under its picture),
// for every field that is not a memo field and whose security level the
// operator's level reaches; it stops growing once it reaches 255 characters
// and is cut there.
std::string FieldsLine(const fields::FieldState& fields, std::span<const LineField> layout,
                       uint8_t operator_level);

class RecordBrowser {
 public:
  // All must outlive the browser; the display attributes are read at each
  // call (they may change when the parameter setup file is read).
  RecordBrowser(screen::Screen& screen, screen::Keyboard& keyboard, store::Store& store,
                const screen::DisplayAttributes& attributes);
  RecordBrowser(const RecordBrowser&) = delete;
  RecordBrowser& operator=(const RecordBrowser&) = delete;

  // Start-up of the unit: the line ring allocated, the three hooks emptied,
  // the minimum width 44.
  void Start();

  void SetKeyHook(BrowseKeyHook hook) { key_hook_ = std::move(hook); }
  void SetReadHook(BrowseReadHook hook) { read_hook_ = std::move(hook); }
  void SetLineHook(BrowseLineHook hook) { line_hook_ = std::move(hook); }

  int minimum_width() const { return minimum_width_; }
  void set_minimum_width(int width) { minimum_width_ = width; }

  // Lists the records of `file` in the order of `index` (key number
  // key_number), opening at the first key equal to or greater than the
  // start key (its first 41 characters, trailing blanks trimmed, through the
  // key hook). Gives the chosen record's number, 0 when the user left with
  // Esc (or chose the empty row of an empty index), or -1 when the browser
  // cannot run (hooks missing, or no window). The layout is corrected on
  // entry and receives the new place and size after Alt-R and Alt-M.
  int32_t ListRecords(int file, int key_number, std::string_view start_key,
                      store::IndexFile& index, BrowseLayout* layout);

 private:
  friend class BrowseSession;

  struct RingEntry {
    int32_t record = 0;
    std::string line;
  };

  screen::Screen& screen_;
  screen::Keyboard& keyboard_;
  store::Store& store_;
  const screen::DisplayAttributes& attributes_;
  BrowseKeyHook key_hook_;
  BrowseReadHook read_hook_;
  BrowseLineHook line_hook_;
  std::vector<RingEntry> ring_;
  int minimum_width_ = kDefaultMinimumWidth;
};

}  // namespace zr::menus
