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
#include "runtime/screen/strings.h"

namespace zr::reports {
namespace {

using catalogue::Field;

class TempIndexTest : public catalogue::testing::CatalogueTest {
 protected:
  TempIndexTest() : files_(store_) {
    EXPECT_TRUE(files_.Create(catalogue::CataloguePaths::In(Dir())));
  }
  ~TempIndexTest() override { files_.Close(); }

  int32_t Add(const std::string& type, const std::string& memo = "") {
    catalogue::ItemRecord record;
    record.Clear();
    record.SetText(Field::kTypeOfItem, type);
    if (!memo.empty()) {
      catalogue::MemoText text;
      text.SetChars(0, memo);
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
  const int32_t gone = Add("AARDVARK");
  Add("ANTIQUE");
  Add("COIN");
  Add("BOOK");
  store_.DeleteRecord(files_.data(), gone);
  // A file left by an earlier run is replaced.
  { std::ofstream(Path("TEMP1.IDX")) << "left over from an earlier run"; }

  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Path("TEMP1.IDX")));
  ASSERT_TRUE(temp.Build(files_.data(), nullptr));
  EXPECT_EQ(Walk(temp), (std::vector<std::string>{"ANTIQUE", "BOOK", "COIN", "COIN"}));
  temp.Remove();
  EXPECT_FALSE(std::filesystem::exists(Path("TEMP1.IDX")));
  EXPECT_FALSE(Failed());
}

TEST_F(TempIndexTest, AnEmptyCatalogueGivesAnEmptyWalk) {
  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Path("TEMP1.IDX")));
  ASSERT_TRUE(temp.Build(files_.data(), nullptr));
  EXPECT_EQ(temp.First(), 0);
}

TEST_F(TempIndexTest, AKeyAbandonsTheBuildAndAnUnwritablePlaceIsRefused) {
  Add("ANTIQUE");
  Add("BOOK");
  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Path("TEMP1.IDX")));
  int asked = 0;
  EXPECT_FALSE(temp.Build(files_.data(), [&asked] { return ++asked == 1; }));
  EXPECT_EQ(asked, 1);

  TempIndex nowhere(store_);
  EXPECT_FALSE(nowhere.Create(Path("no/such/dir/TEMP1.IDX")));
  EXPECT_FALSE(Failed());
}

}  // namespace
}  // namespace zr::reports
