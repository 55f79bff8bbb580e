// The page engine of the reports: a page buffer filled from bands of
// template lines and fields, printed page by page.
//
// A page is L lines of 79 characters (L is the page length, 24 on the
// screen). Placing a band line lays its template over the page line at the
// cursor (template characters only go into cells that are still blank),
// writes its fields over it (a field whose formatted value is all blank
// leaves the line as it is) and advances the cursor; once the cursor lies
// below line L - F (F = the page-footer lines) the page ends, except while
// the report header or the page footer is placed. Ending a page places the
// footer at line L - F + 1, prints the L lines, clears the buffer, and on
// the new page places the page header, then (while records remain) the
// group header, then any memo lines that did not fit on the page before.
//
// A run prints the report header as a page of its own (no footer, the page
// number stays), then the group header when there is a record, the detail
// band of every record (blocks are not kept together), and the last page
// when it holds anything from the group-header or detail bands.
//
// A memo field (type 'M', picture "W*N") writes the record's memo (stored in
// lines of W characters, as the form's picture of the same field), cut into
// lines of W characters at word ends, at most N lines, at its column from
// the cursor line down without moving the cursor; lines that would fall
// below line L - F go to the top of the next page once its headers are
// placed.
//
// Printing goes through a PageOutput: to the screen each line is its 79
// characters; to a printer its trailing blanks are removed and characters
// below 32 become blanks. A false answer of the output (an abort) stops the
// run at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "runtime/fields/field_state.h"

namespace zr::reports {

inline constexpr int kPageWidth = 79;
inline constexpr int kMinPageLength = 6;
inline constexpr int kMaxPageLength = 100;

// Where a field's value comes from.
enum class FieldSource {
  kRecord,      // a field of the current record (its dictionary field)
  kToday,       // today's date in figures with separators
  kPageNumber,  // the page number as 4 right-aligned digits
};

struct FieldPlacement {
  int line = 1;    // band line, from 1
  int column = 1;  // from 1
  int width = 0;
  std::string_view picture;
  char type = 'C';  // 'C' character, 'N' numeric, 'M' memo
  FieldSource source = FieldSource::kRecord;
  catalogue::Field field = catalogue::Field::kTypeOfItem;
};

struct TemplateLine {
  std::string text;  // up to 79 characters
  char code = 0;     // printer code asked for at the line's start and end (0: none)
};

struct Band {
  std::vector<TemplateLine> lines;
  std::vector<FieldPlacement> fields;
  int size() const { return static_cast<int>(lines.size()); }
};

struct Layout {
  Band report_header;
  Band page_header;
  Band group_header;
  Band detail;
  Band page_footer;
  Band report_footer;
};

// The records of a report, in report order.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Moves to the next record (the first on the first call) and reads it;
  // false when there is none.
  virtual bool Next() = 0;
  // True when another record follows the current one.
  virtual bool HasNext() = 0;
  // The stored text of a character or numeric field of the current record.
  virtual std::string Text(catalogue::Field field) = 0;
  // The memo of the current record.
  virtual std::string Memo(catalogue::Field field) = 0;
  // The abort check after each record; false stops the report.
  virtual bool AfterRecord() { return true; }
};

// Where printed pages go.
class PageOutput {
 public:
  virtual ~PageOutput() = default;
  // One printed line (see PrintedLine) with its printer code; false stops
  // the report.
  virtual bool WriteLine(std::string_view text, char code) = 0;
  // After the last line of each page; false stops the report.
  virtual bool EndOfPage() { return true; }
};

// A page line as it is printed: on the screen its first 79 characters; to
// a printer without trailing blanks and with characters below 32 as blanks.
std::string PrintedLine(std::string_view line, bool to_screen);

// The memo text cut into lines of width characters (see above): trailing
// blanks of the text are removed first; a line cut inside a word that holds
// a blank ends before its last blank, and the next line starts after it.
//
// A memo is stored as lines of stored_width characters (the memo editor
// wraps words and pads each line with blanks), so a word that fills its
// stored line to the end is followed directly by the next line's first
// word. With stored_width above 0, a cut at the end of a stored line is
// therefore a word end: otherwise the two words would run together on the
// report ("on" + "a gong" printed as "ona gong").
std::vector<std::string> CutMemoLines(std::string_view text, int width, int stored_width = 0);

class PageEngine {
 public:
  // fields (dates and pictures) must outlive the engine; page_length is
  // brought into 6..100. today is the date text of kToday fields.
  PageEngine(const fields::FieldState& fields, const Layout& layout, int page_length,
             bool to_screen, std::string today);

  // The whole report. False when the output or the record source stopped
  // it.
  bool Run(RecordSource& records, PageOutput& output);

  int page_length() const { return length_; }
  int page_number() const { return page_number_; }

 private:
  enum class Placing { kHeader, kBody, kFooter };

  void Clear();
  void PlaceBandLine(const Band& band, int line, Placing placing, bool content);
  void PlaceBand(const Band& band, Placing placing, bool content);
  void PlaceGroupHeader();
  void PlaceMemo(const FieldPlacement& field);
  void WritePendingMemo();
  void EndPage();
  void PrintPage();
  std::string ValueOf(const FieldPlacement& field);
  int body_end() const { return length_ - layout_.page_footer.size(); }

  const fields::FieldState& fields_;
  const Layout& layout_;
  int length_;
  bool to_screen_;
  std::string today_;

  std::vector<std::string> page_;
  std::vector<char> codes_;
  int cursor_ = 1;
  int page_number_ = 1;
  bool content_ = false;
  bool records_remain_ = false;
  bool stopped_ = false;
  RecordSource* records_ = nullptr;
  PageOutput* output_ = nullptr;
  std::vector<std::string> pending_memo_;
  int pending_column_ = 1;
};

}  // namespace zr::reports
