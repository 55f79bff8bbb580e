/*
 * Turns records into printed pages through one page buffer and a cursor. Run feeds band lines to
 * PlaceBandLine, which draws at the cursor, advances it and calls EndPage once the body is full;
 * EndPage prints, clears and places the headers of the next page through the same method, so a
 * page can change in the middle of any body band. The cursor, the pending memo lines and
 * records_remain_ carry the state across that change. Once stopped_ is set, the placing and
 * printing loops end and Run returns false.
 */
#include "apps/reports/page_engine.h"

#include <algorithm>

#include "apps/catalogue/memo_text.h"
#include "runtime/fields/picture.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::reports {

namespace {

// Empty text counts as blank too, so a field without a value leaves its template line alone.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Writes text into line from column (1-based) on, cut at the page width.
void WriteOver(std::string& line, int column, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t at = static_cast<size_t>(column - 1) + i;
    if (at >= line.size()) break;
    line[at] = text[i];
  }
}

}  // namespace

std::string PrintedLine(std::string_view line, bool to_screen) {
  std::string out(line.substr(0, std::min<size_t>(line.size(), kPageWidth)));
  if (to_screen) return out;
  // The cast matters where char is signed: the 205 of the double rule would be negative there,
  // compare below 32 and be blanked. Control characters are replaced before trimming, so those at
  // the line's end vanish as well.
  for (char& c : out) {
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  }
  return screen::StrTrimRight(out);
}

std::vector<std::string> CutMemoLines(std::string_view text, int width, int stored_width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  const std::string trimmed = screen::StrTrimRight(text);
  std::string_view rest(trimmed);
  const size_t w = static_cast<size_t>(width);
  size_t start = 0;  // position of rest in the text
  while (!rest.empty()) {
    size_t take = std::min(w, rest.size());
    // skip is what leaves rest, take what is printed; they differ only when the blank at a cut is
    // dropped. "abcd efghij" at width 10 would be cut between i and j, so it gives "abcd" (take 4,
    // skip 5) and then "efghij".
    size_t skip = take;
    // start counts from the beginning of the text, and only trailing blanks were trimmed, so it
    // still matches the stored line positions.
    const bool stored_line_end =
        stored_width > 0 && (start + take) % static_cast<size_t>(stored_width) == 0;
    if (take < rest.size() && !stored_line_end && rest[take - 1] != ' ' && rest[take] != ' ') {
      const size_t blank = rest.substr(0, take).rfind(' ');
      // With no blank to fall back on, the long word is cut at the width. A blank at position 0
      // gives an empty line, but skip is then 1, so the loop still moves on.
      if (blank != std::string_view::npos) {
        take = blank;
        skip = blank + 1;
      }
    }
    lines.emplace_back(rest.substr(0, take));
    rest.remove_prefix(skip);
    start += skip;
  }
  return lines;
}

PageEngine::PageEngine(const fields::FieldState& fields, const Layout& layout, int page_length,
                       bool to_screen, std::string today)
    : fields_(fields),
      layout_(layout),
      length_(std::clamp(page_length, kMinPageLength, kMaxPageLength)),
      to_screen_(to_screen),
      today_(std::move(today)) {
  // Needs length_ already clamped. The engine keeps a reference to the layout, which must
  // therefore outlive it.
  Clear();
}

void PageEngine::Clear() {
  // Every line is kPageWidth long from here on; PlaceBandLine indexes up to that width without a
  // further check.
  page_.assign(static_cast<size_t>(length_), std::string(kPageWidth, ' '));
  codes_.assign(static_cast<size_t>(length_), 0);
}

std::string PageEngine::ValueOf(const FieldPlacement& field) {
  switch (field.source) {
    case FieldSource::kToday:
      return today_;
    case FieldSource::kPageNumber:
      return screen::IntToStr(page_number_, 4);
    case FieldSource::kRecord:
      return records_ != nullptr ? records_->Text(field.field) : std::string();
  }
  return std::string();
}

void PageEngine::PlaceBandLine(const Band& band, int line, Placing placing, bool content) {
  if (stopped_ || line < 1 || line > band.size()) return;
  if (cursor_ >= 1 && cursor_ <= length_) {
    std::string& page_line = page_[static_cast<size_t>(cursor_ - 1)];
    const TemplateLine& tmpl = band.lines[static_cast<size_t>(line - 1)];
    const size_t n = std::min<size_t>(tmpl.text.size(), kPageWidth);
    for (size_t i = 0; i < n; ++i) {
      // Filling blank cells only keeps memo text that an earlier line has already written further
      // down the page.
      if (tmpl.text[i] != ' ' && page_line[i] == ' ') page_line[i] = tmpl.text[i];
    }
    if (tmpl.code != 0) codes_[static_cast<size_t>(cursor_ - 1)] = tmpl.code;
    for (const FieldPlacement& field : band.fields) {
      if (field.line != line) continue;
      if (field.type == 'M') {
        PlaceMemo(field);
        continue;
      }
      const std::string formatted =
          fields::OutputFormat(fields_, ValueOf(field), field.picture, field.width, 'L',
                               field.type == 'N' ? 'N' : 'C');
      const std::string_view shown =
          std::string_view(formatted).substr(0, static_cast<size_t>(std::max(field.width, 0)));
      // A value that is not blank is written with its inner and leading blanks, which replace
      // template characters under them.
      if (!IsBlank(shown)) WriteOver(page_line, field.column, shown);
    }
    if (content) content_ = true;
  }
  ++cursor_;
  if (placing == Placing::kBody && cursor_ > body_end()) EndPage();
}

void PageEngine::PlaceBand(const Band& band, Placing placing, bool content) {
  for (int line = 1; line <= band.size() && !stopped_; ++line) {
    PlaceBandLine(band, line, placing, content);
  }
}

void PageEngine::PlaceGroupHeader() {
  const Band& group = layout_.group_header;
  if (group.size() == 0 || stopped_) return;
  const int remaining = body_end() - cursor_ + 1;
  // A fresh page that cannot hold the header still gets it: ending the
  // page again would not make room.
  if (remaining < group.size() && cursor_ > 1) EndPage();
  PlaceBand(group, Placing::kBody, true);
}

void PageEngine::PlaceMemo(const FieldPlacement& field) {
  catalogue::MemoShape shape;
  if (!catalogue::ReadMemoPicture(field.picture, &shape) || records_ == nullptr) return;
  // The picture's width serves as the stored width too, so cuts fall on the ends of the stored
  // lines.
  std::vector<std::string> lines = CutMemoLines(records_->Memo(field.field), shape.width, shape.width);
  if (static_cast<int>(lines.size()) > shape.lines) lines.resize(static_cast<size_t>(shape.lines));
  pending_memo_ = std::move(lines);
  pending_column_ = field.column;
  WritePendingMemo();
}

void PageEngine::WritePendingMemo() {
  size_t written = 0;
  // The cursor stays put, because the band's own lines still have to pass over these rows. With 33
  // body lines and the cursor on 31, three memo lines are written and the rest wait for EndPage.
  for (int row = cursor_; written < pending_memo_.size() && row <= body_end(); ++row) {
    WriteOver(page_[static_cast<size_t>(row - 1)], pending_column_, pending_memo_[written]);
    ++written;
  }
  pending_memo_.erase(pending_memo_.begin(),
                      pending_memo_.begin() + static_cast<std::ptrdiff_t>(written));
}

void PageEngine::EndPage() {
  if (stopped_) return;
  cursor_ = body_end() + 1;
  // The footer must be placed before page_number_ grows, and the page printed before it is
  // cleared.
  PlaceBand(layout_.page_footer, Placing::kFooter, false);
  PrintPage();
  Clear();
  cursor_ = 1;
  ++page_number_;
  // Reset before the headers are placed: a group header sets it again, so a page with headings
  // counts as content.
  content_ = false;
  if (stopped_) return;
  PlaceBand(layout_.page_header, Placing::kBody, false);
  if (records_remain_) PlaceGroupHeader();
  if (!stopped_ && !pending_memo_.empty()) WritePendingMemo();
}

void PageEngine::PrintPage() {
  // Unused lines are printed too, so a complete page has length_ lines.
  for (int i = 0; i < length_ && !stopped_; ++i) {
    const char code = codes_[static_cast<size_t>(i)];
    if (!output_->WriteLine(PrintedLine(page_[static_cast<size_t>(i)], to_screen_), code)) {
      stopped_ = true;
    }
  }
  if (!stopped_ && !output_->EndOfPage()) stopped_ = true;
}

bool PageEngine::Run(RecordSource& records, PageOutput& output) {
  records_ = &records;
  output_ = &output;
  stopped_ = false;
  records_remain_ = false;
  pending_memo_.clear();
  Clear();

  // The report header, a page of its own without footer or page number.
  cursor_ = 1;
  const Band& header = layout_.report_header;
  for (int line = 1; line <= std::min(header.size(), length_); ++line) {
    PlaceBandLine(header, line, Placing::kHeader, false);
  }
  PrintPage();
  Clear();
  cursor_ = 1;
  content_ = false;

  if (!stopped_) PlaceBand(layout_.page_header, Placing::kBody, false);
  bool have = !stopped_ && records.Next();
  if (have) {
    records_remain_ = true;
    PlaceGroupHeader();
  }
  while (have && !stopped_) {
    // Asked before the detail is placed, because its last line may end the page and EndPage must
    // know by then whether headings are due.
    const bool more = records.HasNext();
    const Band& detail = layout_.detail;
    for (int line = 1; line <= detail.size() && !stopped_; ++line) {
      // False only on the last line of the last record. If that line fills the page, no headings
      // follow, content_ stays false and no page with bare headings is printed.
      records_remain_ = line < detail.size() || more;
      PlaceBandLine(detail, line, Placing::kBody, true);
    }
    if (stopped_) break;
    if (!records.AfterRecord()) {
      stopped_ = true;
      break;
    }
    have = more && records.Next();
  }
  records_remain_ = false;
  // A partly filled last page is padded out by EndPage, which puts the footer at its usual line.
  if (!stopped_ && content_) EndPage();
  if (!stopped_) PlaceBand(layout_.report_footer, Placing::kBody, false);
  return !stopped_;
}

}  // namespace zr::reports
