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

  TempIndex temp(store_);
  ASSERT_TRUE(temp.Create(Dir()));
  EXPECT_EQ(temp.path(), Path("TEMP1.IDX"));
  ASSERT_TRUE(temp.Build(files_.data(), nullptr));
  EXPECT_EQ(Walk(temp), (std::vector<std::string>{"ANTIQUE", "BOOK", "COIN", "COIN"}));
  temp.Remove();
  EXPECT_FALSE(std::filesystem::exists(Path("TEMP1.IDX")));
  EXPECT_FALSE(Failed());
}

TEST_F(TempIndexTest, EachRunHasAFileOfItsOwnAndWhatLiesUnderANameIsLeftAlone) {
  Add("ANTIQUE");
  Add("BOOK");
  // A file a killed run left, and a link planted under the next name.
  { std::ofstream(Path("TEMP1.IDX")) << "left over from an earlier run"; }
  { std::ofstream(Path("victim")) << "precious"; }
  std::filesystem::create_symlink(Path("victim"), Path("TEMP1-2.IDX"));
  TempIndex first(store_);
  TempIndex second(store_);
  ASSERT_TRUE(first.Create(Dir()));
  ASSERT_TRUE(second.Create(Dir()));
  EXPECT_EQ(first.path(), Path("TEMP1-3.IDX"));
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
  EXPECT_EQ(std::filesystem::file_size(Path("TEMP1.IDX")), 29u) << "the leftover is not touched";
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
  EXPECT_FALSE(temp.Build(files_.data(), [&asked] { return ++asked == 1; }));
  EXPECT_EQ(asked, 1);

  TempIndex nowhere(store_);
  EXPECT_FALSE(nowhere.Create(Path("no/such/dir")));
  EXPECT_FALSE(Failed());
}

}  // namespace
}  // namespace zr::reports
