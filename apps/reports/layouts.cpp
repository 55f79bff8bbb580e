/*
 * Describes the two reports as data for the page engine and draws nothing itself. Each builder
 * pairs template lines with field placements that address them by line and column, both counted
 * from 1, so the two lists must be changed together. The engine skips template blanks and writes
 * values on top, which lets a label and its value share a line.
 */
#include "apps/reports/layouts.h"

#include <string>

namespace zr::reports {

namespace {

using catalogue::Field;

// text padded with blanks to width characters.
std::string Padded(std::string_view text, size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// 205 does not fit a signed char, hence the cast. The rule takes 77 of the 79 columns.
std::string DoubleRule() { return std::string(77, static_cast<char>(205)); }

Band PageFooter() {
  Band band;
  band.lines = {{"                                   Page     "}};
  // The number fills columns 41 to 44, so page 1 shows "Page", four blanks and "1". The dictionary
  // field at the end is a filler that ValueOf does not read for this source.
  band.fields = {{1, 41, 4, "4#", 'N', FieldSource::kPageNumber, Field::kTypeOfItem}};
  return band;
}

FieldPlacement TodayAt40(int line) {
  return {line, 40, 10, "10X", 'C', FieldSource::kToday, Field::kTypeOfItem};
}

FieldPlacement RecordField(int line, int column, int width, std::string_view picture, char type,
                           Field field) {
  // picture is kept as a view, so its text must outlive the layout, as the literals below do.
  return {line, column, width, picture, type, FieldSource::kRecord, field};
}

}  // namespace

Layout RecordSheetLayout() {
  Layout layout;
  layout.report_header.lines = {{"                            THE KEEPSAKERY DATABASE"},
                                {"                              Printed:           "},
                                {DoubleRule()}};
  layout.report_header.fields = {TodayAt40(2)};

  Band& d = layout.detail;
  // The padded widths reach the last column of the values: 18 + 40 - 1 = 57, 18 + 10 - 1 = 27 and,
  // for the memo, 18 + 30 - 1 = 47.
  d.lines = {{""},
             {Padded(" Type of Item", 57)},
             {Padded(" Description", 57)},
             {Padded(" Source/Mfr", 57)},
             {Padded(" Year/Period", 57)},
             {Padded(" Notes", 57)},
             {""},
             {Padded(" Condition", 27)},
             {Padded(" Current Value", 27)},
             {Padded(" Date Purchased", 27)},
             {Padded(" Original Cost", 27)},
             {""},
             {Padded(" Memo", 47)},
             {std::string(47, ' ')},
             {std::string(47, ' ')},
             {std::string(47, ' ')},
             {std::string(47, ' ')},
             {std::string(76, '.')}};
  // Line numbers count the blank lines too. The memo's five lines cover 13 to 17, just above the
  // dotted rule on 18.
  d.fields = {RecordField(2, 18, 40, "40X", 'C', Field::kTypeOfItem),
              RecordField(3, 18, 40, "40X", 'C', Field::kDescription),
              RecordField(4, 18, 40, "40X", 'C', Field::kSourceMfr),
              RecordField(5, 18, 40, "40X", 'C', Field::kYearPeriod),
              RecordField(6, 18, 40, "40X", 'C', Field::kNotes),
              RecordField(8, 18, 10, "10X", 'C', Field::kCondition),
              RecordField(9, 18, 10, "10#", 'N', Field::kCurrentValue),
              RecordField(10, 18, 10, "##/##/####", 'C', Field::kDatePurchased),
              RecordField(11, 18, 10, "10#", 'N', Field::kOriginalCost),
              RecordField(13, 18, 30, "30*5", 'M', Field::kMemos)};
  layout.page_footer = PageFooter();
  return layout;
}

Layout ColumnLayout() {
  Layout layout;
  layout.report_header.lines = {{"                        THE KEEPSAKERY DATABASE REPORT"},
                                {"                              Printed:           "}};
  layout.report_header.fields = {TodayAt40(2)};

  // As a group header these lines return on a new page only while records remain.
  layout.group_header.lines = {
      {"TYPE OF ITEM"},
      {"DESCRIPTION                               CONDITION  CURR VALUE  ORIG COST"},
      {DoubleRule()}};

  Band& d = layout.detail;
  d.lines = {{std::string(40, ' ')}, {std::string(74, ' ')}, {""}};
  d.fields = {RecordField(1, 1, 40, "40X", 'C', Field::kTypeOfItem),
              RecordField(2, 1, 40, "40X", 'C', Field::kDescription),
              RecordField(2, 43, 10, "10X", 'C', Field::kCondition),
              RecordField(2, 54, 10, "10#", 'N', Field::kCurrentValue),
              RecordField(2, 65, 10, "10#", 'N', Field::kOriginalCost)};
  layout.page_footer = PageFooter();
  return layout;
}

Layout MakeLayout(LayoutKind kind) {
  return kind == LayoutKind::kRecordSheet ? RecordSheetLayout() : ColumnLayout();
}

}  // namespace zr::reports
