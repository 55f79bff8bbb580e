// ksheet: the record-sheet report of the catalogue (18 lines for each item).
#include "apps/reports/report_run.h"
#include "runtime/platform/signals.h"

int main(int argc, char** argv) {
  zr::platform::IgnoreFileSizeSignal();
  zr::reports::RunReportProgram(argc, argv, zr::reports::LayoutKind::kRecordSheet);
}
