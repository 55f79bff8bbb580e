#include "apps/catalogue/memo_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "runtime/platform/little_endian.h"
#include "apps/catalogue/test_catalogue.h"

namespace zr::catalogue {
namespace {

using Record = std::array<uint8_t, kRecordLength>;

class MemoChainTest : public testing::CatalogueTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files_.Open(CataloguePaths::In(Dir())));
    chains_ = std::make_unique<MemoChains>(store_, files_.data());
  }
  void TearDown() override { EXPECT_FALSE(Failed()) << (ui_.rows.empty() ? "" : ui_.rows[0]); }

  Record Get(int32_t n) {
    Record r{};
    store_.GetRecord(files_.data(), n, r.data());
    return r;
  }
  // The record numbers of a chain, following the stored links.
  std::vector<int32_t> Chain(int32_t link) {
    std::vector<int32_t> numbers;
    while (link != 0 && numbers.size() < 40) {
      numbers.push_back(link);
      link = DecodeMemoRecord(Get(link)).next;
    }
    return numbers;
  }
  int32_t AddItem() {
    ItemRecord item;
    item.Clear();
    int32_t n = 0;
    store_.AddRecord(files_.data(), &n, item.bytes().data());
    return n;
  }
  int32_t Used() { return store_.UsedRecords(files_.data()); }

  CatalogueFiles files_{store_};
  std::unique_ptr<MemoChains> chains_;
};

TEST_F(MemoChainTest, PiecesAreWrittenLastToFirstAndTheHeadIsTheFirstPiece) {
  MemoText memo;
  memo.SetLine(1, "first line");
  memo.SetLine(20, "piece three");  // line 20 = characters 571..600, piece 3
  const int32_t link = chains_->Write(0, memo);
  // Piece 3 is written first (record 1), piece 1 last (record 3).
  EXPECT_EQ(link, 3);
  EXPECT_EQ(Chain(link), (std::vector<int32_t>{3, 2, 1}));
  const Record head = Get(3);
  EXPECT_TRUE(IsMemoRecord(head));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.data() + 4), 10), "first line");
  EXPECT_EQ(head[250], ' ') << "unused text bytes are spaces";
  EXPECT_EQ(DecodeMemoRecord(Get(1)).next, 0);
  MemoText back;
  chains_->Read(link, &back);
  EXPECT_TRUE(back == memo);
}

TEST_F(MemoChainTest, ChainLengthFollowsTheLastNonBlankPiece) {
  struct Case {
    int line;  // the only line with text
    size_t records;
  } cases[] = {{1, 1}, {8, 1}, {9, 2}, {100, 13}, {136, 17}};
  for (const Case& c : cases) {
    MemoText memo;
    memo.SetLine(c.line, std::string(30, 'm'));
    const int32_t link = chains_->Write(0, memo);
    const std::vector<int32_t> chain = Chain(link);
    EXPECT_EQ(chain.size(), c.records) << "line " << c.line;
    MemoText back;
    chains_->Read(link, &back);
    EXPECT_TRUE(back == memo) << "line " << c.line;
    chains_->Delete(link);
  }
  // The last piece of a full memo holds 128 characters; the rest is spaces.
  MemoText full;
  for (int k = 1; k <= 136; ++k) full.SetLine(k, std::string(30, static_cast<char>('A' + k % 26)));
  const int32_t link = chains_->Write(0, full);
  const std::vector<int32_t> chain = Chain(link);
  ASSERT_EQ(chain.size(), 17u);
  const Record last = Get(chain.back());
  EXPECT_NE(last[4 + 127], ' ');
  EXPECT_EQ(last[4 + 128], ' ');
  MemoText back;
  chains_->Read(link, &back);
  EXPECT_TRUE(back == full);
}

TEST_F(MemoChainTest, RewritingReusesTheOldChainInPlaceAndDeletesTheRest) {
  const int32_t item = AddItem();
  MemoText memo;
  memo.SetLine(100, "far down");  // 13 records
  const int32_t link = chains_->Write(0, memo);
  const std::vector<int32_t> old_chain = Chain(link);
  ASSERT_EQ(old_chain.size(), 13u);
  EXPECT_EQ(Used(), 14);

  // A shorter memo: the old records are reused in chain order from the head.
  MemoText shorter;
  shorter.SetLine(9, "piece two");  // 2 records
  const int32_t link2 = chains_->Write(link, shorter);
  const std::vector<int32_t> chain2 = Chain(link2);
  // Piece 2 goes into the old head, piece 1 into the old second record.
  EXPECT_EQ(chain2, (std::vector<int32_t>{old_chain[1], old_chain[0]}));
  EXPECT_EQ(Used(), 3) << "11 old records deleted";
  MemoText back;
  chains_->Read(link2, &back);
  EXPECT_TRUE(back == shorter);

  // A longer memo reuses both and adds the rest as new records.
  MemoText longer;
  longer.SetLine(40, "piece five");  // 5 records
  const int32_t link3 = chains_->Write(link2, longer);
  EXPECT_EQ(Chain(link3).size(), 5u);
  EXPECT_EQ(Used(), 6);
  chains_->Read(link3, &back);
  EXPECT_TRUE(back == longer);

  // Cleared to spaces: link 0 and every record of the chain deleted.
  EXPECT_EQ(chains_->Write(link3, MemoText()), 0);
  EXPECT_EQ(Used(), 1);
  EXPECT_EQ(Get(item)[0], 0) << "the item record is untouched";
}

TEST_F(MemoChainTest, VisiblePartReadsOnlyThePiecesShownOnTheForm) {
  MemoText memo;
  memo.SetLine(1, "shown");
  memo.SetLine(10, "not shown");  // characters 271..300: piece 2
  const int32_t link = chains_->Write(0, memo);
  MemoText visible;
  chains_->ReadVisible(link, &visible);
  EXPECT_EQ(visible.Line(1).substr(0, 5), "shown");
  EXPECT_TRUE(visible.Line(10).find_first_not_of(' ') == std::string_view::npos);
}

TEST_F(MemoChainTest, DeleteAllFollowsTheMemoLinkOfTheRecord) {
  MemoText memo;
  memo.SetLine(30, "three pieces");
  ItemRecord item;
  item.Clear();
  item.set_memo_link(chains_->Write(0, memo));
  EXPECT_EQ(Used(), 4);
  chains_->DeleteAll(item);
  EXPECT_EQ(Used(), 0);
  chains_->DeleteAll(item);  // a second time finds only deleted records
  EXPECT_EQ(Used(), 0);
}

TEST_F(MemoChainTest, DamagedChainsEndWithoutHarm) {
  const int32_t item = AddItem();  // record 1
  MemoText memo;
  memo.SetLine(1, "a");
  memo.SetLine(10, "b");
  const int32_t link = chains_->Write(0, memo);  // records 2 (piece 2) and 3 (head)
  ASSERT_EQ(Chain(link), (std::vector<int32_t>{3, 2}));

  // Record 2 now links back to the head: a loop.
  Record r = Get(2);
  platform::StoreLeI32(r.data() + kMemoNextOffset, 3);
  store_.PutRecord(files_.data(), 2, r.data());
  MemoText back;
  chains_->Read(link, &back);
  EXPECT_TRUE(back == memo);
  MemoText other;
  other.SetLine(20, "c");
  const int32_t relinked = chains_->Write(link, other);  // 3 pieces over a looping chain
  EXPECT_EQ(Chain(relinked).size(), 3u);
  chains_->Read(relinked, &back);
  EXPECT_TRUE(back == other);

  // A chain that runs into an item record or past the end of the file.
  Record head = Get(relinked);
  platform::StoreLeI32(head.data() + kMemoNextOffset, item);
  store_.PutRecord(files_.data(), relinked, head.data());
  const int32_t used = Used();
  chains_->Delete(relinked);
  EXPECT_EQ(Used(), used - 1) << "only the memo record is deleted";
  EXPECT_EQ(Get(item)[0], 0) << "the item record stays live";
  chains_->Read(9999, &back);
  EXPECT_TRUE(back.IsBlank());
  chains_->Delete(-5);
  EXPECT_EQ(chains_->Write(item, memo) != item, true) << "an item record is never taken as a chain";
  EXPECT_EQ(Get(item)[0], 0);
}

// Shared mode: another station holds the data file's status record while a
// memo record is to be added. The writer warns and tries again until it is
// free, then adds the record and lets the status record go.
class SharedMemoChainTest : public testing::CatalogueTest {
 protected:
  SharedMemoChainTest() : other_(clock_, other_ui_) {
    other_.set_report_path(Path("ZRIOERR.OR"));
  }
  void SetUp() override {
    ASSERT_TRUE(files_.Open(CataloguePaths::In(Dir())));
    files_.Close();
    store_.switches().shared_mode = true;
    other_.switches().shared_mode = true;
    ASSERT_TRUE(files_.OpenExisting(CataloguePaths::In(Dir())));
    ASSERT_TRUE(other_files_.OpenExisting(CataloguePaths::In(Dir())));
  }

  testing::RecordingFailureUi other_ui_;
  store::Store other_;
  CatalogueFiles files_{store_};
  CatalogueFiles other_files_{other_};
};

TEST_F(SharedMemoChainTest, AMemoRecordIsAddedOnlyOnceTheOtherStationLetsGo) {
  ASSERT_EQ(other_.LockRecord(other_files_.data(), -1, false), 0);
  bool warned = false;
  StatusRecordLockWait wait(store_, [&] {
    warned = true;
    other_.LockRecord(other_files_.data(), -1, true);
  });
  MemoText memo;
  memo.SetLine(1, "written after the wait");
  MemoChains chains(store_, files_.data());
  const int32_t link = chains.Write(0, memo, &wait);
  EXPECT_TRUE(warned);
  EXPECT_NE(link, 0);
  MemoText back;
  chains.Read(link, &back);
  EXPECT_TRUE(back == memo);
  // Released: the other station gets the status record again.
  EXPECT_EQ(other_.LockRecord(other_files_.data(), -1, false), 0);
  other_.LockRecord(other_files_.data(), -1, true);
  EXPECT_FALSE(Failed());
}

TEST_F(SharedMemoChainTest, AFreeStatusRecordNeedsNoWarning) {
  bool warned = false;
  StatusRecordLockWait wait(store_, [&] { warned = true; });
  MemoText memo;
  memo.SetLine(30, "no one else is writing");
  const int32_t link = MemoChains(store_, files_.data()).Write(0, memo, &wait);
  EXPECT_FALSE(warned);
  EXPECT_NE(link, 0);
  EXPECT_EQ(other_.LockRecord(other_files_.data(), -1, false), 0) << "the wait let it go";
  other_.LockRecord(other_files_.data(), -1, true);
}

}  // namespace
}  // namespace zr::catalogue
