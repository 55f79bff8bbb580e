#include "apps/salvo/recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "apps/keepsake/item_record.h"
#include "apps/keepsake/keys.h"
#include "runtime/fields/dialog_test_rig.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/file_format.h"
#include "runtime/store/store.h"

namespace zr::salvo {
namespace {

using keepsake::Field;
using keepsake::ItemRecord;

class NoFailureUi final : public store::FailureUi {
 public:
  void ShowRow(int, std::string_view text) override { rows.emplace_back(text); }
  void ClearRow(int) override {}
  int ReadKey() override { return 13; }
  void EndProgram(int exit_code) override { exit_codes.push_back(exit_code); }
  std::vector<std::string> rows;
  std::vector<int> exit_codes;
};

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One record of a seeded data file, in record-number order.
struct Seed {
  enum Kind { kItem, kMemo, kDeleted } kind = kItem;
  std::string type;    // TYPE_OF_ITEM (kItem)
  std::string source;  // SOURCE_MFR (kItem)
  int32_t link = 0;    // memo link (kItem) or next memo record (kMemo)
  std::string text;    // memo text (kMemo)
};

Seed Item(std::string type, std::string source, int32_t memo = 0) {
  return Seed{Seed::kItem, std::move(type), std::move(source), memo, ""};
}
Seed Memo(std::string text, int32_t next = 0) { return Seed{Seed::kMemo, "", "", next, std::move(text)}; }
Seed Deleted() { return Seed{Seed::kDeleted, "GONE", "GONE", 0, ""}; }

struct IndexEntryRead {
  std::string key;
  int32_t number;
  friend bool operator==(const IndexEntryRead&, const IndexEntryRead&) = default;
  friend void PrintTo(const IndexEntryRead& e, std::ostream* os) { *os << e.key << "->" << e.number; }
};

class RecoveryTest : public ::testing::Test {
 protected:
  RecoveryTest() : rig_(""), store_(rig_.clock, failure_ui_), saver_(rig_.screen, rig_.keyboard) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = std::string("zr_salvo_") + info->test_suite_name() + "_" + info->name();
    for (char& c : leaf) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store_.set_report_path(Path("ZRIOERR.OR"));
    store_.switches().record_size_tolerance = true;
  }
  ~RecoveryTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(std::string_view name) const { return (dir_ / name).string(); }

  // Writes the data file from seeds (record n is seeds[n - 1]) and index
  // files holding nothing useful, as after a crash.
  void SeedFiles(const std::vector<Seed>& seeds) {
    store::DataFile data;
    store_.CreateDataFile(data, Path("KEEPSK1.DAT"), keepsake::kRecordLength);
    std::vector<int32_t> deleted;
    for (size_t i = 0; i < seeds.size(); ++i) {
      const Seed& s = seeds[i];
      ItemRecord record;
      record.Clear();
      record.set_status_word(0);
      if (s.kind == Seed::kMemo) {
        keepsake::MemoRecord memo;
        memo.text.fill(' ');
        std::copy(s.text.begin(), s.text.end(), memo.text.begin());
        memo.next = s.link;
        keepsake::EncodeMemoRecord(memo, record.bytes());
      } else {
        record.SetText(Field::kTypeOfItem, s.type);
        record.SetText(Field::kSourceMfr, s.source);
        record.set_memo_link(s.link);
      }
      int32_t number = 0;
      store_.AddRecord(data, &number, record.bytes().data());
      ASSERT_EQ(number, static_cast<int32_t>(i) + 1);
      if (s.kind == Seed::kDeleted) deleted.push_back(number);
    }
    for (int32_t n : deleted) store_.DeleteRecord(data, n);
    store_.CloseDataFile(data);
    for (const char* name : {"KEEPSK1.K1", "KEEPSK1.K2"}) {
      std::ofstream(Path(name), std::ios::binary) << "damaged";
    }
  }

  int Run(std::string_view keys, FileTable table = CatalogueFileTable()) {
    rig_.console.AddKeys(keys);
    Recovery recovery(RecoveryLayers{store_, rig_.context, saver_}, std::move(table),
                      dir_.string());
    const int code = recovery.Run();
    counters_ = recovery.counters();
    return code;
  }

  std::vector<IndexEntryRead> IndexEntries(std::string_view name, bool duplicates = true) {
    store::IndexFile index;
    store_.OpenIndex(index, Path(name), 40, duplicates);
    EXPECT_TRUE(store_.success()) << name;
    std::vector<IndexEntryRead> out;
    for (;;) {
      int32_t number = 0;
      store::Key key;
      store_.NextKey(index, &number, &key);
      if (!store_.success()) break;
      out.push_back({std::string(screen_trim(key.view())), number});
    }
    store_.CloseIndex(index);
    return out;
  }
  static std::string_view screen_trim(std::string_view k) {
    const size_t end = k.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : k.substr(0, end + 1);
  }

  // The records of the data file: (record number, status word, TYPE_OF_ITEM
  // or the memo text's first word, memo link or next link).
  struct RecordRead {
    int32_t number;
    int32_t status;
    std::string text;
    int32_t link;
    friend bool operator==(const RecordRead&, const RecordRead&) = default;
    friend void PrintTo(const RecordRead& r, std::ostream* os) {
      *os << r.number << ":" << r.status << ":" << r.text << ":" << r.link;
    }
  };
  std::vector<RecordRead> Records() {
    store::DataFile data;
    store_.OpenDataFile(data, Path("KEEPSK1.DAT"), keepsake::kRecordLength);
    std::vector<RecordRead> out;
    const int32_t length = store_.FileLength(data);
    for (int32_t n = 1; n < length; ++n) {
      ItemRecord r;
      store_.GetRecord(data, n, r.bytes().data());
      if (r.status_word() == 0) {
        out.push_back({n, 0, std::string(screen_trim(r.Text(Field::kTypeOfItem))), r.memo_link()});
      } else if (keepsake::IsMemoRecord(r.bytes())) {
        const keepsake::MemoRecord m = keepsake::DecodeMemoRecord(r.bytes());
        std::string text(m.text.begin(), m.text.end());
        out.push_back({n, -2, text.substr(0, text.find(' ')), m.next});
      }
    }
    store_.CloseDataFile(data);
    return out;
  }

  bool WorkFilesLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("SALVO.", 0) == 0) return true;
    }
    return false;
  }
  bool ScreenShows(std::string_view label, std::string_view text) const {
    for (const platform::Snapshot& s : rig_.console.Snapshots()) {
      if (s.label != label) continue;
      for (const std::string& row : s.text) {
        if (row.find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  fields::testing::Rig rig_;
  NoFailureUi failure_ui_;
  store::Store store_;
  screen::ScreenSaver saver_;
  std::filesystem::path dir_;
  FileCounters counters_;
};

// Keys: F10 (purge answer as given), then, once processing waits at the
// end, any key.
constexpr std::string_view kPurgeRun = "<F10><wait 1s><snapshot end><Enter>";
constexpr std::string_view kRebuildRun = "N<F10><wait 1s><snapshot end><Enter>";

TEST_F(RecoveryTest, RebuildLeavesTheDataFileAsItWasAndIndexesEveryRecordInUse) {
  SeedFiles({Item("CLOCK", "SMITH", 2), Memo("tick"), Deleted(), Item("ANTIQUE", "JOINER"),
             Item("BOOK", "PRINTER")});
  // A status record naming another record size is read with the
  // dictionary's size and is not rewritten.
  {
    std::fstream f(Path("KEEPSK1.DAT"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(16);
    const char size[4] = {0x20, 0x01, 0, 0};
    f.write(size, 4);
  }
  const std::vector<uint8_t> before = FileBytes(Path("KEEPSK1.DAT"));
  EXPECT_EQ(Run(kRebuildRun), 0);
  EXPECT_EQ(FileBytes(Path("KEEPSK1.DAT")), before);
  EXPECT_EQ(IndexEntries("KEEPSK1.K1"),
            (std::vector<IndexEntryRead>{{"ANTIQUE", 4}, {"BOOK", 5}, {"CLOCK", 1}}));
  EXPECT_EQ(IndexEntries("KEEPSK1.K2"),
            (std::vector<IndexEntryRead>{{"JOINER", 4}, {"PRINTER", 5}, {"SMITH", 1}}));
  EXPECT_FALSE(WorkFilesLeft());
  // Five records of which one is a memo record.
  EXPECT_TRUE(ScreenShows("end", "KEEPSK1.DAT       4"));
  EXPECT_TRUE(ScreenShows("end", "Process Completed - Press Any Key to Continue"));
  EXPECT_TRUE(failure_ui_.exit_codes.empty());
}

TEST_F(RecoveryTest, PurgeRenumbersTheRecordsKeptWithTheirMemoChains) {
  // Records 1 to 10: 3 and 7 deleted, 5 the memo record of 4.
  SeedFiles({Item("A1", "S1"), Item("A2", "S2"), Deleted(), Item("A4", "S4", 5), Memo("four"),
             Item("A6", "S6"), Deleted(), Item("A8", "S8"), Item("A9", "S9"), Item("A10", "S10")});
  EXPECT_EQ(Run(kPurgeRun), 0);
  // The memo record takes the number handed out while its item is copied,
  // before the item itself.
  EXPECT_EQ(Records(), (std::vector<RecordRead>{{1, 0, "A1", 0},
                                                {2, 0, "A2", 0},
                                                {3, -2, "four", 0},
                                                {4, 0, "A4", 3},
                                                {5, 0, "A6", 0},
                                                {6, 0, "A8", 0},
                                                {7, 0, "A9", 0},
                                                {8, 0, "A10", 0}}));
  EXPECT_EQ(IndexEntries("KEEPSK1.K1"),
            (std::vector<IndexEntryRead>{{"A1", 1}, {"A10", 8}, {"A2", 2}, {"A4", 4}, {"A6", 5},
                                         {"A8", 6}, {"A9", 7}}));
  EXPECT_EQ(IndexEntries("KEEPSK1.K2").size(), 7u);
  EXPECT_EQ(counters_.copied, 7);
  EXPECT_EQ(counters_.purged(), 2);
  EXPECT_TRUE(ScreenShows("end", "Copied 7,      Purged 2,     Deleted 0 duplicates."));
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(RecoveryTest, PurgeCopiesLongChainsAndStopsAtDamagedLinks) {
  // Record 1's chain is 2 -> 4; record 5's chain loops back on itself and
  // then points past the end; record 7 points at an item record.
  SeedFiles({Item("ONE", "S", 2), Memo("first", 4), Deleted(), Memo("second"),
             Item("TWO", "S", 6), Memo("loop", 6), Item("THREE", "S", 1), Item("FOUR", "S", 99)});
  EXPECT_EQ(Run(kPurgeRun), 0);
  EXPECT_EQ(Records(), (std::vector<RecordRead>{{1, -2, "first", 2},
                                                {2, -2, "second", 0},
                                                {3, 0, "ONE", 1},
                                                {4, -2, "loop", 0},
                                                {5, 0, "TWO", 4},
                                                {6, 0, "THREE", 0},
                                                {7, 0, "FOUR", 0}}));
  EXPECT_TRUE(failure_ui_.exit_codes.empty());
}

TEST_F(RecoveryTest, AnEmptyDataFileGetsEmptyIndexFiles) {
  SeedFiles({});
  EXPECT_EQ(Run(kPurgeRun), 0);
  EXPECT_TRUE(IndexEntries("KEEPSK1.K1").empty());
  EXPECT_TRUE(IndexEntries("KEEPSK1.K2").empty());
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(WorkFilesLeft());
}

// A key pressed during a pass, then Esc: every file as it was, no work file
// left; then F10 instead: the run goes on to its end.
TEST_F(RecoveryTest, AbortLeavesTheFilesAsTheyWereAndContinueFinishes) {
  struct Case {
    std::string_view keys;
    bool finished;
  };
  for (const Case& c : {Case{"<F10>x<Esc><wait 5s>", false}, Case{"N<F10>x<Esc><wait 5s>", false},
                        Case{"<F10>x<F10><wait 1s><snapshot end><Enter>", true}}) {
    SCOPED_TRACE(std::string(c.keys));
    SeedFiles({Item("B", "S"), Deleted(), Item("A", "T")});
    const std::vector<uint8_t> data = FileBytes(Path("KEEPSK1.DAT"));
    const std::vector<uint8_t> k1 = FileBytes(Path("KEEPSK1.K1"));
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_FALSE(WorkFilesLeft());
    if (c.finished) {
      EXPECT_EQ(IndexEntries("KEEPSK1.K1"),
                (std::vector<IndexEntryRead>{{"A", 2}, {"B", 1}}));
    } else {
      EXPECT_EQ(FileBytes(Path("KEEPSK1.DAT")), data);
      EXPECT_EQ(FileBytes(Path("KEEPSK1.K1")), k1);
    }
  }
}

TEST_F(RecoveryTest, EscapeAtTheSelectionChangesNothing) {
  SeedFiles({Item("B", "S")});
  const std::vector<uint8_t> k1 = FileBytes(Path("KEEPSK1.K1"));
  EXPECT_EQ(Run("<Esc>"), 0);
  EXPECT_EQ(FileBytes(Path("KEEPSK1.K1")), k1);
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(RecoveryTest, NoDataFileToOpenGivesTheErrorBox) {
  struct Case {
    std::string_view keys;
    bool seeded;
  };
  // The data file missing, or the only file unselected with S.
  for (const Case& c : {Case{"<F10><snapshot box><wait 5s>", false},
                        Case{"S<F10><snapshot box><wait 5s>", true}}) {
    SCOPED_TRACE(std::string(c.keys));
    if (c.seeded) SeedFiles({Item("B", "S")});
    EXPECT_EQ(Run(c.keys), 0);
    EXPECT_TRUE(ScreenShows("box", "* Check if Any Files Are Missing and That The Disk Is not Full *"));
    EXPECT_FALSE(WorkFilesLeft());
    EXPECT_EQ(std::filesystem::exists(Path("KEEPSK1.DAT")), c.seeded);
  }
}

TEST_F(RecoveryTest, AWorkDataFileThatCannotBeCreatedStopsTheProcessing) {
  SeedFiles({Item("B", "S"), Deleted()});
  const std::vector<uint8_t> data = FileBytes(Path("KEEPSK1.DAT"));
  std::filesystem::create_directory(Path("SALVO.A-_"));
  EXPECT_EQ(Run("<F10><snapshot box><wait 5s><snapshot end><Enter>"), 0);
  EXPECT_TRUE(ScreenShows("box", "Cannot Create Temporary File SALVO.A-_"));
  EXPECT_TRUE(ScreenShows("end", "Process Completed"));
  EXPECT_EQ(FileBytes(Path("KEEPSK1.DAT")), data);
  EXPECT_EQ(FileBytes(Path("KEEPSK1.K1")), FileBytes(Path("KEEPSK1.K2")));
}

TEST_F(RecoveryTest, AFailedRenameKeepsTheWorkFileAndEndsWithItsExitCode) {
  SeedFiles({Item("B", "S"), Item("A", "T")});
  std::filesystem::remove(Path("KEEPSK1.K2"));
  std::filesystem::create_directories(Path("KEEPSK1.K2") + "/in-the-way");
  EXPECT_EQ(Run("N<F10><wait 1s><snapshot box><wait 5s>"), kRenameFailedExitCode);
  EXPECT_TRUE(ScreenShows("box", "Cannot Rename SALVO.A-B"));
  // Index 1 was replaced; index 2's work file is complete and kept.
  EXPECT_EQ(IndexEntries("KEEPSK1.K1"), (std::vector<IndexEntryRead>{{"A", 2}, {"B", 1}}));
  EXPECT_EQ(IndexEntries("SALVO.A-B"), (std::vector<IndexEntryRead>{{"S", 1}, {"T", 2}}));
}

// An index that forbids duplicates: two records with the same key.
TEST_F(RecoveryTest, DuplicatesWhilePurgingKeepWhatTheUserChooses) {
  struct Case {
    std::string_view choice;
    std::vector<std::string> kept;  // TYPE_OF_ITEM of the items kept, in order
    std::vector<IndexEntryRead> index1;
    int32_t deleted;
  };
  const std::vector<Case> cases = {
      // Enter: the new record (the later one) stays, the existing one goes.
      // (New numbers: the memo record 1, the first SAME 2, the second 3;
      // a deleted record's number is the next one handed out.)
      {"<Enter>", {"SAME", "OTHER"}, {{"OTHER", 2}, {"SAME", 3}}, 1},
      {"<Down><Enter>", {"SAME", "OTHER"}, {{"OTHER", 3}, {"SAME", 2}}, 1},
      {"<Esc>", {"OTHER"}, {{"OTHER", 3}}, 2},
      {"<F10>", {"SAME", "SAME", "OTHER"}, {{"OTHER", 4}, {"SAME", 2}}, 0},
      // Panning and swapping back do not decide.
      {"<Right><Right><Left><Up><Down><Enter>", {"SAME", "OTHER"}, {{"OTHER", 2}, {"SAME", 3}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choice));
    // The first SAME has a memo; deleting it takes its memo record too.
    SeedFiles({Item("SAME", "FIRST", 2), Memo("memo"), Item("SAME", "SECOND"), Item("OTHER", "X")});
    FileTable table = CatalogueFileTable();
    table[0].indexes[0].duplicates = false;
    EXPECT_EQ(Run(std::string("<F10><wait 1s><snapshot dup>") + std::string(c.choice) +
                      "<wait 1s><snapshot end><Enter>",
                  table),
              0);
    EXPECT_TRUE(ScreenShows("dup", "Duplicate key found for index number -  1"));
    EXPECT_TRUE(ScreenShows("dup", "Key Value - \"SAME"));
    std::vector<std::string> kept;
    int memo_records = 0;
    for (const RecordRead& r : Records()) {
      if (r.status == 0) kept.push_back(r.text);
      if (r.status == -2) ++memo_records;
    }
    std::vector<std::string> want = c.kept;
    std::sort(want.begin(), want.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, want);
    EXPECT_EQ(IndexEntries("KEEPSK1.K1", false), c.index1);
    EXPECT_EQ(IndexEntries("KEEPSK1.K2").size(), c.kept.size());
    EXPECT_EQ(counters_.duplicates_deleted, c.deleted);
    EXPECT_EQ(counters_.copied, static_cast<int32_t>(c.kept.size()));
    // The memo record lives as long as the first SAME does.
    const bool first_kept = c.choice == "<Down><Enter>" || c.choice == "<F10>";
    EXPECT_EQ(memo_records, first_kept ? 1 : 0);
  }
}

TEST_F(RecoveryTest, DuplicatesWithoutPurgingStayWithoutAnIndexEntry) {
  SeedFiles({Item("SAME", "A"), Item("SAME", "B")});
  const std::vector<uint8_t> data = FileBytes(Path("KEEPSK1.DAT"));
  FileTable table = CatalogueFileTable();
  table[0].indexes[0].duplicates = false;
  EXPECT_EQ(Run("N<F10><wait 1s><snapshot dup><wait 5s><wait 1s><Enter>", table), 0);
  EXPECT_TRUE(ScreenShows("dup", "Press Any Key to Continue"));
  EXPECT_EQ(FileBytes(Path("KEEPSK1.DAT")), data);
  EXPECT_EQ(IndexEntries("KEEPSK1.K1", false), (std::vector<IndexEntryRead>{{"SAME", 1}}));
  EXPECT_EQ(IndexEntries("KEEPSK1.K2"), (std::vector<IndexEntryRead>{{"A", 1}, {"B", 2}}));
}

// Two data files: the first is finished and replaced before the second is
// aborted, whose files stay as they were. (Each file holds a duplicate in an
// index that forbids them; the box shown for it lets the key script's clock
// move on, so that the interrupting key arrives during the second file.)
TEST_F(RecoveryTest, AnAbortKeepsTheDataFilesFinishedBefore) {
  SeedFiles({Item("SAME", "S"), Item("SAME", "T")});
  for (const char* name : {"KEEPSK1.DAT", "KEEPSK1.K1", "KEEPSK1.K2"}) {
    const std::string suffix = std::string(name).substr(7);
    std::filesystem::copy_file(Path(name), Path("SECOND" + suffix));
  }
  const std::vector<uint8_t> second = FileBytes(Path("SECOND.DAT"));
  const std::vector<uint8_t> second_k1 = FileBytes(Path("SECOND.K1"));
  FileTable table = CatalogueFileTable();
  table[0].indexes[0].duplicates = false;
  DataFileEntry other = table[0];
  other.name = "SECOND.DAT";
  other.indexes[0].name = "SECOND.K1";
  other.indexes[1].name = "SECOND.K2";
  table.push_back(other);
  EXPECT_EQ(Run("N<F10><wait 3s>x<wait 1ms>yz<snapshot warning><Esc><wait 5s>", table), 0);
  EXPECT_TRUE(ScreenShows("warning", "Only COMPLETED files have been fixed"));
  EXPECT_EQ(IndexEntries("KEEPSK1.K1", false), (std::vector<IndexEntryRead>{{"SAME", 1}}));
  EXPECT_EQ(IndexEntries("KEEPSK1.K2"), (std::vector<IndexEntryRead>{{"S", 1}, {"T", 2}}));
  EXPECT_EQ(FileBytes(Path("SECOND.DAT")), second);
  EXPECT_EQ(FileBytes(Path("SECOND.K1")), second_k1);
  EXPECT_FALSE(WorkFilesLeft());
}

}  // namespace
}  // namespace zr::salvo
