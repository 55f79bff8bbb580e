// kcolumn: the column report of the catalogue (3 lines for each item under
// column headings).
#include "apps/reports/report_run.h"

int main(int argc, char** argv) {
  zr::reports::RunReportProgram(argc, argv, zr::reports::LayoutKind::kColumn);
}
