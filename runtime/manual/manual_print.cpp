/*
 * Turns the manual into lines and form feeds and hands them to a LineWriter, so the layout does
 * not depend on where the text goes. RunPrinting asks its questions, opens the device and wraps it
 * in such a writer. The overview and the index are walked screen by screen and go through
 * SheetWriter, which counts the lines; pages are written directly, as each ends its own sheet. A
 * false from the writer is passed up at once and ends the run. The tables must have been read
 * before the printing functions are called.
 */
#include "runtime/manual/manual_print.h"

#include <algorithm>

#include "runtime/fields/dialogs.h"
#include "runtime/manual/viewer.h"
#include "runtime/platform/device.h"
#include "runtime/screen/keyboard.h"
#include "runtime/screen/number_text.h"
#include "runtime/screen/strings.h"

namespace zr::manual {

namespace {

// Counts the lines of the overview and index print-outs and ends a sheet
// after every 60 of them.
class SheetWriter {
 public:
  explicit SheetWriter(const LineWriter& write) : write_(write) {}

  // The count goes back to 0 at the 60th line, before the form feed is written, so that Finish
  // adds no second one there. 62 lines give a form feed after 60 and one from Finish; 120 lines
  // give two and none from Finish; no lines give none.
  bool Line(std::string_view text) {
    if (!write_(PrintableText(text), true)) return false;
    if (++lines_ == kPrintPageLines) {
      lines_ = 0;
      return FormFeed();
    }
    return true;
  }
  // The form feed after the last line, unless a sheet has just ended.
  bool Finish() { return lines_ == 0 || FormFeed(); }

 private:
  bool FormFeed() { return write_(std::string_view(&kFormFeed, 1), false); }

  const LineWriter& write_;
  int lines_ = 0;
};

// Puts the screen saver's delay back when printing ends, however it ends.
class SaverOff {
 public:
  explicit SaverOff(screen::ScreenSaver* saver) : saver_(saver) {
    if (saver_ != nullptr) {
      delay_ = saver_->delay();
      saver_->set_delay(0);
    }
  }
  ~SaverOff() {
    if (saver_ != nullptr) saver_->set_delay(delay_);
  }
  SaverOff(const SaverOff&) = delete;
  SaverOff& operator=(const SaverOff&) = delete;

 private:
  screen::ScreenSaver* saver_;
  int16_t delay_ = 0;
};

// Asks for a number from 1 to limit; false after Esc.
bool AskNumber(const fields::FieldContext& context, std::string_view question, int default_value,
               std::string_view error, int limit, int* answer) {
  const auto valid = [limit](std::string_view text) {
    const int n = screen::StrToInt(text);
    return n >= 1 && n <= limit;
  };
  const std::string text = fields::Prompt(context, 'N', question,
                                          screen::IntToStr(default_value, 0), "4#", error, valid, {});
  // Prompt gives back a string even after Esc, so the last key decides. After Esc *answer keeps
  // its old value.
  if (context.editor().last_key == screen::key::kEsc) return false;
  *answer = screen::StrToInt(text);
  return true;
}

}  // namespace

std::string PrintableText(std::string_view coded) {
  return screen::PrintFilter(PlainCoded(coded), 1);
}

bool ValidDeviceAnswer(std::string_view answer) {
  const std::string name = screen::StrTrimRight(answer);
  if (name.find(' ') != std::string::npos) return false;
  const std::string upper = screen::UpperCaseText(name);
  return upper != "CON" && upper != "CON:";
}

void ChapterPageRange(const ManualTables& tables, int first, int last, int* first_page,
                      int* last_page) {
  // At least 1 page is assumed, since std::clamp needs a lower bound that is not above the upper
  // one. With chapters starting at 1, 4, 4 and 8, chapter 2 alone would run from 4 to 4 - 1 = 3;
  // the second clamp lifts the end to 4.
  const int pages = std::max(tables.page_count(), 1);
  *first_page = std::clamp(tables.ChapterFirstPage(first), 1, pages);
  *last_page = std::clamp(tables.ChapterFirstPage(last + 1) - 1, *first_page, pages);
}

bool PrintOverview(Manual& manual, const LineWriter& write) {
  ManualFile& file = manual.file();
  const ManualTables& tables = manual.tables();
  const int width = manual.WindowGeometry().width;
  SheetWriter sheet(write);
  int64_t offset = tables.header.overview_offset;
  const int64_t end = tables.header.index_offset;
  while (offset < end) {
    const OverviewScreen screen = LayOutOverviewScreen(file, offset, end, width, kPrintScreenRows);
    if (file.failed()) return false;
    for (int row = 0; row < screen.used; ++row) {
      const OverviewRow& r = screen.rows[static_cast<size_t>(row)];
      if (!sheet.Line(r.empty ? std::string() : r.text)) return false;
    }
    // A next offset that does not move forward would repeat the same screen without end, so the
    // loop stops there too.
    if (screen.ended || screen.next.offset <= offset) break;
    offset = screen.next.offset;
  }
  return sheet.Finish();
}

bool PrintIndex(Manual& manual, const LineWriter& write) {
  ManualFile& file = manual.file();
  const ManualTables& tables = manual.tables();
  const int column_width = manual.WindowGeometry().width / 2;
  SheetWriter sheet(write);
  ScreenStart at{tables.header.index_offset, ' '};
  const int64_t end = tables.file_size;
  while (at.offset < end) {
    const IndexScreen screen = LayOutIndexScreen(file, at, end, column_width, kPrintScreenRows);
    if (file.failed()) return false;
    size_t rows = screen.rows.size();
    // Only the last screen is trimmed, from its foot upwards; blank rows between entries and at
    // the foot of earlier screens are printed.
    if (screen.ended) {
      // The rows after the section's end are not printed.
      while (rows > 0 && screen.rows[rows - 1].kind == IndexRow::Kind::kBlank) --rows;
    }
    for (size_t row = 0; row < rows; ++row) {
      if (!sheet.Line(screen::StrPad(screen.rows[row].text, column_width, true))) return false;
    }
    if (screen.ended || screen.next.offset <= at.offset) break;
    at = screen.next;
  }
  return sheet.Finish();
}

bool PrintPages(Manual& manual, int first, int last, const LineWriter& write) {
  const int width = manual.WindowGeometry().width;
  // The range is cut to the pages there are; if nothing is left of it, nothing is written and the
  // result is true.
  first = std::max(first, 1);
  last = std::min(last, manual.tables().page_count());
  const Manual::PageLineVisit print_line = [&](int64_t, const std::string& text) {
    // Padding comes after the codes are gone: they take bytes but no columns, and counting them
    // would leave the line short.
    return write(screen::StrPad(PrintableText(text), width, true), true);
  };
  for (int page = first; page <= last; ++page) {
    if (!write(screen::StrPad("Page : " + screen::IntToStr(page, 4), 77, false), true) ||
        !manual.ReadPage(page, kPrintPageLines, print_line, nullptr) ||
        !write(std::string_view(&kFormFeed, 1), false)) {
      return false;
    }
  }
  return true;
}

void RunPrinting(Manual& manual, const screen::Window* status) {
  const ManualContext& context = manual.context();
  const fields::FieldContext& fc = context.fields;
  ManualView& view = manual.view();
  const ManualTables& tables = manual.tables();

  const int choice = ChooseFromMenu(context, CrossReferenceParts(kPrintChoices));
  if (choice < 1) return;
  int first = 0;
  int last = 0;
  if (choice == 3) {
    // The || chain stops at the first Esc, so no second question follows it; the first answer is
    // the default of the second.
    if (!AskNumber(fc, kBeginPageQuestion, view.page, kPageRangeError, tables.page_count(),
                   &first) ||
        !AskNumber(fc, kEndPageQuestion, first, kPageRangeError, tables.page_count(), &last) ||
        last < first) {
      return;
    }
  } else if (choice == 4) {
    int first_chapter = 0;
    int last_chapter = 0;
    if (!AskNumber(fc, kBeginChapterQuestion, view.page, kChapterRangeError,
                   tables.chapter_count(), &first_chapter) ||
        !AskNumber(fc, kEndChapterQuestion, first_chapter, kChapterRangeError,
                   tables.chapter_count(), &last_chapter) ||
        last_chapter < first_chapter) {
      return;
    }
    ChapterPageRange(tables, first_chapter, last_chapter, &first, &last);
  }
  const std::string answer = fields::Prompt(fc, 'C', kDeviceQuestion, "PRN", "12U", kDeviceError,
                                            ValidDeviceAnswer, {});
  if (fc.editor().last_key == screen::key::kEsc) return;
  const std::string name = screen::StrNoSpaces(answer);

  // Set up before the device is opened, so the delay also comes back on the early return below.
  SaverOff saver_off(context.saver);
  platform::OutputDevice device;
  const platform::Environment no_environment;
  const platform::Environment& environment =
      context.environment != nullptr ? *context.environment : no_environment;
  if (fields::OpenOutputDevice(fc, name, environment, &device) != 0) {
    fields::ErrorMessage(fc, kDeviceNotReady);
    return;
  }
  view.device = name;
  fc.screen.HintShow(status, kPrintingHint);
  const LineWriter write = [&](std::string_view text, bool line_end) {
    return fields::DeviceWriteLine(fc, device, text, line_end) == fields::kDeviceWritten;
  };
  // The results are not used: a finished and a stopped run both go on to close the device, take
  // the hint down and clear the device name.
  switch (choice) {
    case 1:
      PrintOverview(manual, write);
      break;
    case 2:
      PrintIndex(manual, write);
      break;
    default:
      PrintPages(manual, first, last, write);
      break;
  }
  device.Close();
  fc.screen.HintShow(nullptr, "");
  view.device.clear();
}

}  // namespace zr::manual
