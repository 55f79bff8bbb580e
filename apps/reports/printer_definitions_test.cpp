/*
 * Writes a small definitions file to a temporary directory, loads it through a candidate list and
 * checks the lookups, the decorated lines and a failed second load.
 */
#include "apps/reports/printer_definitions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zr::reports {
namespace {

TEST(PrinterDefinitions, FirstReadableFileAndFirstRecordOfACodeWin) {
  const std::string dir = (std::filesystem::temp_directory_path() / "zr_reports_printer").string();
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> bytes;
  std::string error;
  // Two records share code B, so the lookups below show that the first one wins; its trailing
  // blanks must be gone from the result.
  ASSERT_TRUE(fields::format::EncodePrinterDefinitions(
      {{"B", "\x1b[1m  ", "\x1b[22m"}, {"B", "second", "second"}}, &bytes, &error));
  bytes.resize(bytes.size() + 10);  // a cut record at the end is left out
  {
    // The inner scope closes the stream, so the bytes are in the file before Load reads it.
    std::ofstream out(dir + "/ZRPRINT.DEF", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  PrinterDefinitions defs;
  EXPECT_TRUE(defs.Load({dir + "/missing.DEF", dir + "/ZRPRINT.DEF"}));
  EXPECT_EQ(defs.codes().size(), 2u);
  EXPECT_EQ(defs.ControlText('B', 1, false), "\x1b[1m");
  EXPECT_EQ(defs.ControlText('B', 2, false), "\x1b[22m");
  EXPECT_EQ(defs.ControlText('B', 1, true), "");
  EXPECT_EQ(defs.ControlText('X', 1, false), "");
  EXPECT_EQ(defs.Decorate("line", 'B', false), "\x1b[1mline\x1b[22m");
  EXPECT_EQ(defs.Decorate("line", 'B', true), "line");
  EXPECT_EQ(defs.Decorate("line", 0, false), "line");
  // The list was filled before, so this also shows that a failed load empties it.
  EXPECT_FALSE(defs.Load({dir + "/missing.DEF"}));
  EXPECT_TRUE(defs.codes().empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zr::reports
