#include "apps/salvo/recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/keys.h"
#include "apps/catalogue/test_catalogue.h"
#include "runtime/fields/dialog_test_rig.h"
#include "runtime/screen/screen_saver.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/file_format.h"
#include "runtime/store/store.h"

namespace zr::salvo {
namespace {

using catalogue::Field;
using catalogue::ItemRecord;
using catalogue::testing::FileBytes;
using catalogue::testing::RecordingFailureUi;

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
    dir_ = platform::testing::MakeTestDirectory("zr_salvo_");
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
    store_.CreateDataFile(data, Path("KEEPSK1.DAT"), catalogue::kRecordLength);
    std::vector<int32_t> deleted;
    for (size_t i = 0; i < seeds.size(); ++i) {
      const Seed& s = seeds[i];
      ItemRecord record;
      record.Clear();
      record.set_status_word(0);
      if (s.kind == Seed::kMemo) {
        catalogue::MemoRecord memo;
        memo.text.fill(' ');
        std::copy(s.text.begin(), s.text.end(), memo.text.begin());
        memo.next = s.link;
        catalogue::EncodeMemoRecord(memo, record.bytes());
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
    store_.OpenDataFile(data, Path("KEEPSK1.DAT"), catalogue::kRecordLength);
    std::vector<RecordRead> out;
    const int32_t length = store_.FileLength(data);
    for (int32_t n = 1; n < length; ++n) {
      ItemRecord r;
      store_.GetRecord(data, n, r.bytes().data());
      if (r.status_word() == 0) {
        out.push_back({n, 0, std::string(screen_trim(r.Text(Field::kTypeOfItem))), r.memo_link()});
      } else if (catalogue::IsMemoRecord(r.bytes())) {
        const catalogue::MemoRecord m = catalogue::DecodeMemoRecord(r.bytes());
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
  RecordingFailureUi failure_ui_;
  store::Store store_;
  screen::ScreenSaver saver_;
  std::filesystem::path dir_;
  FileCounters counters_;
};

// Keys: F10 (purge answer as given), then, once processing waits at the
// end, any key.
constexpr std::string_view kPurgeRun = "<F10><wait 1s><snapshot end><Enter>";
constexpr std::string_view kRebuildRun = "N<F10><wait 1s><snapshot end><Enter>";

TEST_F(RecoveryTest, RebuildLeavesASoundDataFileAsItWasAndIndexesEveryRecordInUse) {
  SeedFiles({Item("CLOCK", "SMITH", 2), Memo("tick"), Deleted(), Item("ANTIQUE", "JOINER"),
             Item("BOOK", "PRINTER")});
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

// Without purging, what the data file's own upkeep needs is mended and the
// records stay at their numbers: a status record naming another record size
// or a stale free chain (what every end without closing leaves), a record
// cut off at the end, a memo record whose status word is damaged.
TEST_F(RecoveryTest, RebuildMendsTheStatusRecordTheFreeChainAndDamagedMemoRecords) {
  struct Case {
    const char* name;
    std::function<void(std::fstream&)> damage;
  } cases[] = {
      {"record size", [](std::fstream& f) { f.seekp(16); f.write("\x20\x01\0\0", 4); }},
      {"stale head", [](std::fstream& f) { f.seekp(0); f.write("\x01\0\0\0", 4); }},
      {"garbage chain", [](std::fstream& f) { f.seekp(0); f.write("\x77\x77\x77\x07", 4);
                                              f.seekp(4); f.write("\x09\0\0\0", 4); }},
      {"memo status word", [](std::fstream& f) { f.seekp(2 * 255); f.write("\x05\0\0\0", 4); }},
      {"cut in mid-record", [](std::fstream& f) { f.seekp(0, std::ios::end); f.write("half", 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Record 1's memo is records 2 and 6; 3 is deleted.
    SeedFiles({Item("CLOCK", "SMITH", 2), Memo("tick", 6), Deleted(), Item("ANTIQUE", "JOINER"),
               Item("BOOK", "PRINTER"), Memo("tock")});
    {
      std::fstream f(Path("KEEPSK1.DAT"), std::ios::in | std::ios::out | std::ios::binary);
      c.damage(f);
    }
    EXPECT_EQ(Run(kRebuildRun), 0);
    EXPECT_EQ(Records(), (std::vector<RecordRead>{{1, 0, "CLOCK", 2},
                                                  {2, -2, "tick", 6},
                                                  {4, 0, "ANTIQUE", 0},
                                                  {5, 0, "BOOK", 0},
                                                  {6, -2, "tock", 0}}));
    const std::vector<uint8_t> bytes = FileBytes(Path("KEEPSK1.DAT"));
    ASSERT_EQ(bytes.size(), 7u * 255);
    const store::StatusRecord status = store::DecodeStatus(bytes.data());
    EXPECT_EQ(status.free_head, 3);
    EXPECT_EQ(status.deleted_count, 1);
    EXPECT_EQ(status.stored_count, 7);
    EXPECT_EQ(status.record_size, 255);
    EXPECT_EQ(store::LoadI32(bytes.data() + 3 * 255), -1);
    EXPECT_FALSE(WorkFilesLeft());
    // The next add takes the deleted record, never an item.
    store::DataFile data;
    store_.OpenDataFile(data, Path("KEEPSK1.DAT"), catalogue::kRecordLength);
    ItemRecord added;
    added.Clear();
    added.set_status_word(0);
    int32_t number = 0;
    store_.AddRecord(data, &number, added.bytes().data());
    EXPECT_EQ(number, 3);
    store_.CloseDataFile(data);
  }
}

// Links that fail are set to 0 and length bytes cut to their fields; a
// record that only looked deleted because its memo status word was damaged
// keeps its text.
TEST_F(RecoveryTest, RebuildCutsLinksThatFailAndLengthBytesLargerThanTheirFields) {
  SeedFiles({Item("ONE", "S", 99), Item("TWO", "S", 1), Item("THREE", "S", 4), Memo("m", 4),
             Item("FOUR", "S", 4)});
  {
    std::fstream f(Path("KEEPSK1.DAT"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(255 + 173);  // record 1's TYPE_OF_ITEM length byte
    f.put(static_cast<char>(200));
  }
  EXPECT_EQ(Run(kRebuildRun), 0);
  // 1 points past the end, 2 at an item, 4 loops onto itself, 5 at a memo
  // record that 3's chain holds already.
  EXPECT_EQ(Records(), (std::vector<RecordRead>{{1, 0, "ONE", 0},
                                                {2, 0, "TWO", 0},
                                                {3, 0, "THREE", 4},
                                                {4, -2, "m", 0},
                                                {5, 0, "FOUR", 0}}));
  const std::vector<uint8_t> bytes = FileBytes(Path("KEEPSK1.DAT"));
  EXPECT_EQ(bytes[255 + 173], 40);
}

// Counts above 999,999 keep to their columns: the Processed count stays
// left of the bar and the purge line within the window.
TEST(RecoveryTextTest, CountsOfAnySizeKeepToTheirColumns) {
  EXPECT_EQ(ProcessedText(4), "     4    ");
  EXPECT_EQ(ProcessedText(8096153), "8096153   ");
  EXPECT_EQ(ProcessedText(2147483647), "2147483647");
  FileCounters small;
  small.old_records = 9;
  small.copied = 7;
  EXPECT_EQ(SummaryText(small), "Copied 7,      Purged 2,     Deleted 0 duplicates.     ");
  FileCounters large;
  large.old_records = 8096153;
  large.copied = 80960;
  large.duplicates_deleted = 3;
  EXPECT_EQ(SummaryText(large), "Copied 80960, Purged 8015190, Deleted 3 duplicates.    ");
  FileCounters largest;
  largest.old_records = 2147483647;
  largest.copied = 1073741823;
  EXPECT_EQ(SummaryText(largest).size(), static_cast<size_t>(kBarLength));
  EXPECT_EQ(SummaryText(largest), "Copied 1073741823,Purged 1073741824,Deleted 0          ");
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
    EXPECT_EQ(Run(c.keys), kFailedExitCode);
    EXPECT_TRUE(ScreenShows("box", "* Check if Any Files Are Missing and That The Disk Is not Full *"));
    EXPECT_FALSE(WorkFilesLeft());
    EXPECT_EQ(std::filesystem::exists(Path("KEEPSK1.DAT")), c.seeded);
  }
}

TEST_F(RecoveryTest, AWorkDataFileThatCannotBeCreatedStopsTheProcessing) {
  SeedFiles({Item("B", "S"), Deleted()});
  const std::vector<uint8_t> data = FileBytes(Path("KEEPSK1.DAT"));
  std::filesystem::create_directory(Path("SALVO.A-_"));
  EXPECT_EQ(Run("<F10><snapshot box><wait 5s><snapshot end><Enter>"), kFailedExitCode);
  EXPECT_TRUE(ScreenShows("box", "Cannot Create Temporary File SALVO.A-_"));
  EXPECT_FALSE(ScreenShows("end", "Process Completed"));
  EXPECT_EQ(FileBytes(Path("KEEPSK1.DAT")), data);
  EXPECT_EQ(FileBytes(Path("KEEPSK1.K1")), FileBytes(Path("KEEPSK1.K2")));
  // The work index files are gone; what was in the way is left alone.
  EXPECT_FALSE(std::filesystem::exists(Path("SALVO.A-A")));
  EXPECT_TRUE(std::filesystem::is_directory(Path("SALVO.A-_")));
}

TEST_F(RecoveryTest, AFailedRenameKeepsTheWorkFileAndEndsWithItsExitCode) {
  SeedFiles({Item("B", "S"), Item("A", "T")});
  std::filesystem::remove(Path("KEEPSK1.K2"));
  std::filesystem::create_directories(Path("KEEPSK1.K2") + "/in-the-way");
  const std::vector<uint8_t> k1 = FileBytes(Path("KEEPSK1.K1"));
  EXPECT_EQ(Run("N<F10><wait 1s><snapshot box><wait 5s>"), kRenameFailedExitCode);
  EXPECT_TRUE(ScreenShows("box", "Cannot Replace KEEPSK1.DAT - Work Files Kept In The Data Path"));
  EXPECT_FALSE(ScreenShows("box", "Process Completed"));
  // The files are replaced together or not at all: index 1 is as it was,
  // and the complete work files are kept.
  EXPECT_EQ(FileBytes(Path("KEEPSK1.K1")), k1);
  EXPECT_EQ(IndexEntries("SALVO.A-A"), (std::vector<IndexEntryRead>{{"A", 2}, {"B", 1}}));
  EXPECT_EQ(IndexEntries("SALVO.A-B"), (std::vector<IndexEntryRead>{{"S", 1}, {"T", 2}}));
}

// Work files left by a run that was killed are removed and reported; a link
// planted under a work file's name is never followed nor removed, and the
// run fails instead of writing through it.
TEST_F(RecoveryTest, LeftoverWorkFilesAreRemovedAndPlantedLinksNeverFollowed) {
  SeedFiles({Item("B", "S"), Item("A", "T")});
  std::ofstream(Path("SALVO.A-_")) << "left by a killed run";
  std::ofstream(Path("SALVO.A-B")) << "left by a killed run";
  EXPECT_EQ(Run("<snapshot left><Enter>N<F10><wait 1s><snapshot end><Enter>"), 0);
  EXPECT_TRUE(ScreenShows("end", "Process Completed"));
  EXPECT_TRUE(ScreenShows("left", "Removed 2 Work File(s) Left By An Earlier Run"));
  EXPECT_FALSE(WorkFilesLeft());
  for (const char* name : {"SALVO.A-_", "SALVO.A-A", "SALVO.A-B"}) {
    SCOPED_TRACE(name);
    const std::string victim = Path("victim");
    std::ofstream(victim) << "precious";
    std::filesystem::create_symlink(victim, Path(name));
    // Purge, so that every work file is made.
    const std::string label = std::string("end ") + name;
    EXPECT_EQ(Run("<F10><wait 5s><wait 1s><snapshot " + label + "><Enter>"), kFailedExitCode);
    EXPECT_FALSE(ScreenShows(label, "Process Completed"));
    std::ifstream in(victim);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(Path(name)));
    std::filesystem::remove(Path(name));
  }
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
