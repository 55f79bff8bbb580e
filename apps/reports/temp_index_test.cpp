/*
 * Fills a small catalogue in the test directory and checks which records the report order yields,
 * and which index files on disk a run takes, leaves or removes. The fixture owns the catalogue
 * files; Add stores one record and Walk reads the types back in index order. A case adds its
 * records before it calls Create and Build, as Build takes in the records present at that moment.
 * Several TempIndex objects over the one store stand for runs at work at the same time.
 */
#include "apps/reports/temp_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/catalogue/test_catalogue.h"
#include "runtime/platform/file.h"
#include "runtime/screen/strings.h"

namespace zr::reports {
namespace {

using catalogue::Field;

class TempIndexTest : public catalogue::testing::CatalogueTest {
 protected:
  TempIndexTest() : files_(store_) {
    EXPECT_TRUE(files_.Create(catalogue::CataloguePaths::In(Dir())));
  }
  // Closes the files before members and base are destroyed, so while store_ still exists.
  ~TempIndexTest() override { files_.Close(); }

  int32_t Add(const std::string& type, const std::string& memo = "") {
    catalogue::ItemRecord record;
    record.Clear();
    record.SetText(Field::kTypeOfItem, type);
    if (!memo.empty()) {
      catalogue::MemoText text;
      text.SetChars(0, memo);
      // The memo is written before its item, because the item record must already carry the link
      // that Write returns when it is added. An item with a memo therefore takes more than one
      // record.
      catalogue::MemoChains chains(store_, files_.data());
      record.set_memo_link(chains.Write(0, text));
    }
    int32_t number = 0;
    store_.AddRecord(files_.data(), &number, record.bytes().data());
    return number;
  }

  // The types of the walk, in order.
  std::vector<std::string> Walk(TempIndex& temp) {
    std::vector<std::string> types;
    catalogue::ItemRecord record;
    for (int32_t n = temp.First(); n > 0; n = temp.Next()) {
      store_.GetRecord(files_.data(), n, record.bytes().data());
      types.push_back(screen::StrTrimRight(record.Text(Field::kTypeOfItem)));
    }
    return types;
  }

  catalogue::CatalogueFiles files_;
};

TEST_F(TempIndexTest, WalksRecordsInUseFromTheFirstTypeNotBelowA) {
  Add("COIN", "a memo that takes a memo record of its own");
  Add("1STAMP");
  Add(" BLANK FIRST");
  Add("");
  // Would sort before ANTIQUE, so its absence from the walk shows that a deleted record is left
  // out, not that the start key passed it by.
  const int32_t gone = Add("AARDVARK");
  Add("ANTIQUE");
  Add("COIN");
  Add("BOOK");
  store_.DeleteRecord(files_.data(), gone);

  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Dir()));
  EXPECT_EQ(temp.path(), Path("TEMP1.IDX"));
  ASSERT_TRUE(temp.Build(files_.data(), nullptr));
  EXPECT_EQ(Walk(temp), (std::vector<std::string>{"ANTIQUE", "BOOK", "COIN", "COIN"}));
  temp.Remove();
  EXPECT_FALSE(std::filesystem::exists(Path("TEMP1.IDX")));
  EXPECT_FALSE(Failed());
}

TEST_F(TempIndexTest, EachRunHasAFileOfItsOwnAndOnlyWhatKilledRunsLeftIsRemoved) {
  Add("ANTIQUE");
  Add("BOOK");
  // A file a killed run left (nobody holds it), a link planted under the
  // next name, and a file under the third that a run at work holds.
  { std::ofstream(Path("TEMP1.IDX")) << "left over from an earlier run"; }
  { std::ofstream(Path("victim")) << "precious"; }
  std::filesystem::create_symlink(Path("victim"), Path("TEMP1-2.IDX"));
  { std::ofstream(Path("TEMP1-3.IDX")) << "a run at work"; }
  platform::File held;
  ASSERT_EQ(held.Open(Path("TEMP1-3.IDX")), 0);
  // One locked byte is enough for the file to count as held, and a lock taken through another
  // handle of this same process counts too.
  ASSERT_EQ(held.Lock(0, 1), 0);

  TempIndex first(store_);
  TempIndex second(store_);
  ASSERT_TRUE(first.Create(Dir()));
  ASSERT_TRUE(second.Create(Dir())) << "the first run's file is held: it stays";
  EXPECT_EQ(first.path(), Path("TEMP1.IDX")) << "the leftover is removed, its name free";
  // TEMP1.IDX is held by first, TEMP1-2.IDX is a link and TEMP1-3.IDX is held, so the fourth name
  // is the first one free.
  EXPECT_EQ(second.path(), Path("TEMP1-4.IDX"));
  ASSERT_TRUE(first.Build(files_.data(), nullptr));
  ASSERT_TRUE(second.Build(files_.data(), nullptr));
  EXPECT_EQ(Walk(first), (std::vector<std::string>{"ANTIQUE", "BOOK"}));
  EXPECT_EQ(Walk(second), (std::vector<std::string>{"ANTIQUE", "BOOK"}));
  first.Remove();
  EXPECT_TRUE(std::filesystem::exists(second.path())) << "one run's end leaves the other's file";
  second.Remove();
  std::ifstream victim(Path("victim"));
  std::string text;
  std::getline(victim, text);
  EXPECT_EQ(text, "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(Path("TEMP1-2.IDX")));
  EXPECT_EQ(std::filesystem::file_size(Path("TEMP1-3.IDX")), 13u) << "a held file is not touched";

  // Once its holder is gone, the next run removes it too; the link stays.
  held.Close();
  TempIndex third(store_);
  ASSERT_TRUE(third.Create(Dir()));
  EXPECT_EQ(third.path(), Path("TEMP1.IDX"));
  third.Remove();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Dir())) {
    const std::string leaf = entry.path().filename().string();
    // With start position 0, rfind can match at the beginning alone, so this is a prefix test.
    if (leaf.rfind("TEMP1", 0) == 0) left.push_back(leaf);
  }
  EXPECT_EQ(left, std::vector<std::string>{"TEMP1-2.IDX"});
  EXPECT_FALSE(Failed());
}

TEST_F(TempIndexTest, AnEmptyCatalogueGivesAnEmptyWalk) {
  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Dir()));
  ASSERT_TRUE(temp.Build(files_.data(), nullptr));
  EXPECT_EQ(temp.First(), 0);
}

TEST_F(TempIndexTest, AKeyAbandonsTheBuildAndAnUnwritablePlaceIsRefused) {
  Add("ANTIQUE");
  Add("BOOK");
  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Dir()));
  int asked = 0;
  // The callback answers true at its first call, after one record, so the second is not reached
  // and asked stays 1. The index is still open then, and the destructor of temp deletes its file.
  EXPECT_FALSE(temp.Build(files_.data(), [&asked] { return ++asked == 1; }));
  EXPECT_EQ(asked, 1);

  TempIndex nowhere(store_);
  EXPECT_FALSE(nowhere.Create(Path("no/such/dir")));
  EXPECT_FALSE(Failed());
}

}  // namespace
}  // namespace zr::reports
