// ksheet: the record-sheet report of the catalogue (18 lines for each item).
#include "apps/reports/report_run.h"

int main(int argc, char** argv) {
  zr::reports::RunReportProgram(argc, argv, zr::reports::LayoutKind::kRecordSheet);
}
