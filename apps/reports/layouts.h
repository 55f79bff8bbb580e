// The two report layouts as bands of the page engine.
//
// Record sheet (ksheet): a report header of 3 lines (title, "Printed:" with
// today's date at column 40, a double rule), a detail block of 18 lines for
// each item (the nine values at column 18, the memo in 5 lines of 30 from
// line 13, a dotted rule) and the page footer "Page" with the number at
// column 41.
//
// Column report (kcolumn): a report header of 2 lines, column headings of 3
// lines at the top of every data page, a detail block of 3 lines (type of
// item; description, condition, current value, original cost; a blank line)
// and the same page footer.
#pragma once

#include "apps/reports/page_engine.h"

namespace zr::reports {

enum class LayoutKind { kRecordSheet, kColumn };

Layout RecordSheetLayout();
Layout ColumnLayout();
Layout MakeLayout(LayoutKind kind);

}  // namespace zr::reports
