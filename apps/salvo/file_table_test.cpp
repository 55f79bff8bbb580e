/*
 * Checks the catalogue's table row, the work file names and the tidied data path against fixed
 * expected values, without touching the disk.
 */
#include "apps/salvo/file_table.h"

#include <gtest/gtest.h>

namespace zr::salvo {
namespace {

TEST(FileTableTest, TheCatalogueHasOneDataFileWithTwoIndexes) {
  const FileTable table = CatalogueFileTable();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].name, "KEEPSK1.DAT");
  EXPECT_EQ(table[0].record_length, 255);
  EXPECT_TRUE(table[0].listed);
  EXPECT_TRUE(table[0].selected);
  // Stops the test here on a wrong count, so that the lines below do not index past the end.
  ASSERT_EQ(table[0].indexes.size(), 2u);
  EXPECT_EQ(table[0].indexes[0].name, "KEEPSK1.K1");
  EXPECT_EQ(table[0].indexes[1].name, "KEEPSK1.K2");
  for (const IndexEntry& index : table[0].indexes) {
    EXPECT_EQ(index.key_length, 40);
    EXPECT_TRUE(index.duplicates);
  }
}

TEST(FileTableTest, WorkFileNames) {
  struct Case {
    int file;
    int index;
    const char* name;
  };
  // File 15 is the last that kMaxDataFiles allows, with the letter P.
  for (const Case& c : {Case{0, 0, "SALVO.A-_"}, Case{0, 1, "SALVO.A-A"}, Case{0, 2, "SALVO.A-B"},
                        Case{15, 2, "SALVO.P-B"}}) {
    EXPECT_EQ(WorkFileName(c.file, c.index), c.name);
  }
}

TEST(FileTableTest, DataPathsKeepInnerBlanksAndEndInASlash) {
  struct Case {
    const char* given;
    const char* used;
  };
  // Blanks alone must give the empty path, the current directory, and not "/".
  for (const Case& c : {Case{"", ""}, Case{"   ", ""}, Case{"/data", "/data/"},
                        Case{" /data/ ", "/data/"}, Case{"/my data", "/my data/"}}) {
    EXPECT_EQ(NormaliseDataPath(c.given), c.used) << c.given;
  }
}

}  // namespace
}  // namespace zr::salvo
