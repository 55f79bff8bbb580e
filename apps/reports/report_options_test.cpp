/*
 * Checks the device-name and page-length tests against tables of entries and limits, without
 * running the form or the printer questions.
 */
#include "apps/reports/report_options.h"

#include <gtest/gtest.h>

namespace zr::reports {
namespace {

TEST(ReportOptions, DeviceNamesAndPageLengths) {
  // Blanks separate the two kinds of test: "L PT2" is no valid choice yet counts as a printer, and
  // " con" likewise counts as the screen.
  struct Case {
    const char* entry;
    bool device;
    bool printer;
    bool screen;
  } cases[] = {
      {"CON ", true, false, true}, {" con", false, false, true}, {"PRN ", true, true, false},
      {"LPT1", true, true, false}, {"L PT2", false, true, false}, {"LPT3", false, true, false},
      {"COM1", false, false, false}, {"    ", false, false, false}, {"XCON", false, false, true},
      {" PRN", false, true, false}, {"lpt2", true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsReportDevice(c.entry), c.device) << c.entry;
    EXPECT_EQ(IsPrinterDevice(c.entry), c.printer) << c.entry;
    EXPECT_EQ(IsScreenDevice(c.entry), c.screen) << c.entry;
  }
  for (int n : {5, 101, 0, -6}) EXPECT_FALSE(IsPageLength(n)) << n;
  for (int n : {6, 60, 100}) EXPECT_TRUE(IsPageLength(n)) << n;
}

}  // namespace
}  // namespace zr::reports
