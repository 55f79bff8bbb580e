/*
 * Runs CatalogueFiles on real files in the test's directory and checks both what the object
 * reports and what lies on the disk. Tests of existing files first make a catalogue with Open and
 * close it, since Close is what brings the status record and the index pages to the disk. File
 * sizes and bytes then show whether a later call created, emptied or changed anything.
 */
#include "apps/catalogue/catalogue_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/test_catalogue.h"

namespace zr::catalogue {
namespace {

namespace fs = std::filesystem;

class CatalogueFilesTest : public testing::CatalogueTest {};

TEST_F(CatalogueFilesTest, PathsJoinTheDirectoryAndTheNames) {
  EXPECT_EQ(CataloguePath("/data", "KEEPSK1.DAT"), "/data/KEEPSK1.DAT");
  EXPECT_EQ(CataloguePath("/data/", "KEEPSK1.DAT"), "/data/KEEPSK1.DAT");
  EXPECT_EQ(CataloguePath("", "KEEPSK1.DAT"), "KEEPSK1.DAT");
  const CataloguePaths p = CataloguePaths::In("my dir");
  EXPECT_EQ(p.data, "my dir/KEEPSK1.DAT");
  EXPECT_EQ(p.index[0], "my dir/KEEPSK1.K1");
  EXPECT_EQ(p.index[1], "my dir/KEEPSK1.K2");
}

TEST_F(CatalogueFilesTest, AnEmptyDirectoryGetsThreeNewFiles) {
  CatalogueFiles files(store_);
  ASSERT_TRUE(files.Open(CataloguePaths::In(Dir())));
  EXPECT_EQ(files.data().record_size(), 255);
  EXPECT_EQ(files.index(1).key_length(), 40);
  EXPECT_TRUE(files.index(2).duplicates());
  files.Close();
  // A new catalogue's data file holds one 255-byte record, the status record, and no items.
  EXPECT_EQ(fs::file_size(Path("KEEPSK1.DAT")), 255u);
  // Both index files have 40-byte keys and so the same size: 36 * 40 + 329 = 1769 bytes.
  EXPECT_EQ(fs::file_size(Path("KEEPSK1.K1")), 36u * 40 + 329);
  EXPECT_EQ(fs::file_size(Path("KEEPSK1.K2")), 36u * 40 + 329);
  EXPECT_FALSE(Failed());
}

TEST_F(CatalogueFilesTest, TwoItemsWithTheSameTypeAreBothFoundInRecordOrder) {
  CatalogueFiles files(store_);
  ASSERT_TRUE(files.Open(CataloguePaths::In(Dir())));
  for (int i = 0; i < 2; ++i) {
    ItemRecord item;
    item.Clear();
    item.SetText(Field::kTypeOfItem, "ANTIQUE");
    int32_t n = 0;
    store_.AddRecord(files.data(), &n, item.bytes().data());
    // Each record gets a key in both index files. The second record repeats the keys of the first,
    // which works only because duplicates are allowed.
    for (int k = 1; k <= 2; ++k) {
      store::Key key(BuildKey(item, k));
      store_.AddKey(files.index(k), n, key);
      EXPECT_TRUE(store_.success());
    }
  }
  // Closing and opening again makes the search below work on what was written to the files.
  files.Close();
  ASSERT_TRUE(files.Open(CataloguePaths::In(Dir())));
  store::Key key(BuildKey(
      [] {
        ItemRecord r;
        r.Clear();
        r.SetText(Field::kTypeOfItem, "ANTIQUE");
        return r;
      }(),
      1));
  int32_t n = 0;
  store_.FindKey(files.index(1), &n, key);
  EXPECT_TRUE(store_.success());
  // The first record added has number 1. Among equal keys FindKey gives the lowest number, and
  // NextKey goes on to record 2.
  EXPECT_EQ(n, 1);
  store_.NextKey(files.index(1), &n, &key);
  EXPECT_TRUE(store_.success());
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(Failed());
}

TEST_F(CatalogueFilesTest, ADataFileWithoutAnIndexIsAFailureAndStaysUntouched) {
  CatalogueFiles files(store_);
  ASSERT_TRUE(files.Open(CataloguePaths::In(Dir())));
  ItemRecord item;
  item.Clear();
  int32_t n = 0;
  // Gives the data file an item to lose, so that the byte comparison below would show an emptied
  // file.
  store_.AddRecord(files.data(), &n, item.bytes().data());
  files.Close();
  fs::remove(Path("KEEPSK1.K2"));
  const std::vector<uint8_t> before = testing::FileBytes(Path("KEEPSK1.DAT"));
  EXPECT_FALSE(files.Open(CataloguePaths::In(Dir())));
  EXPECT_FALSE(files.is_open());
  EXPECT_FALSE(fs::exists(Path("KEEPSK1.K2")));
  EXPECT_EQ(testing::FileBytes(Path("KEEPSK1.DAT")), before);
  EXPECT_FALSE(files.OpenExisting(CataloguePaths::In(Dir())));
  EXPECT_FALSE(Failed());
}

TEST_F(CatalogueFilesTest, OpenExistingNeverCreates) {
  CatalogueFiles files(store_);
  EXPECT_FALSE(files.OpenExisting(CataloguePaths::In(Dir())));
  EXPECT_FALSE(fs::exists(Path("KEEPSK1.DAT")));
  // Open may create files, but not the directory they belong in.
  EXPECT_FALSE(files.Open(CataloguePaths::In(Path("missing-dir"))));
  EXPECT_FALSE(Failed());
}

TEST_F(CatalogueFilesTest, AbandonWritesNothing) {
  CatalogueFiles files(store_);
  ASSERT_TRUE(files.Open(CataloguePaths::In(Dir())));
  // This Close writes the status record, so the bytes read next are a settled state to compare
  // with.
  files.Close();
  const std::vector<uint8_t> before = testing::FileBytes(Path("KEEPSK1.DAT"));
  ASSERT_TRUE(files.OpenExisting(CataloguePaths::In(Dir())));
  ItemRecord item;
  item.Clear();
  int32_t n = 0;
  store_.AddRecord(files.data(), &n, item.bytes().data());
  files.Abandon();
  // The record itself reached the file, the status record did not.
  const std::vector<uint8_t> after = testing::FileBytes(Path("KEEPSK1.DAT"));
  // 510 is two records of 255 bytes: the status record and the new item. The check must stop the
  // test on a shorter file, because std::equal below takes its length from the first range only.
  ASSERT_EQ(after.size(), 510u);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
  EXPECT_FALSE(Failed());
}

}  // namespace
}  // namespace zr::catalogue
