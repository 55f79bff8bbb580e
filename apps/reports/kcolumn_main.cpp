// kcolumn: the column report of the catalogue (3 lines for each item under
// column headings).
#include "apps/reports/report_run.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  zr::reports::RunReportProgram(argc, argv, zr::reports::LayoutKind::kColumn);
}
