/*
 * Tests that run real imports and exports on catalogues in temporary directories and compare
 * files, messages and exported text. Most tests write a CSV file, import it into "cat" or "other",
 * and then check the result by exporting it, by walking both indexes, or by comparing directory
 * contents taken before and after a refused import. One observer per test records the messages of
 * imports and exports alike and can also stop an import. Messages are cleared at the start of each
 * import through the fixture, so a test has to look at them before it imports again.
 */
#include "apps/catalogue/csv/csv_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/csv/csv_export.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/keys.h"
#include "apps/catalogue/memo_chain.h"
#include "apps/catalogue/test_catalogue.h"
#include "runtime/store/check.h"

namespace zr::catalogue::csv {
namespace {

namespace fs = std::filesystem;

// Serves as observer for both directions, so one Report and one Interrupted override the functions
// of both base classes.
class RecordingObserver final : public ImportObserver, public ExportObserver {
 public:
  void Report(const std::string& line) override { lines.push_back(line); }
  // The call is counted before the comparison, so stop_after is the number of checks that pass: 0
  // stops at the first check, 4 lets four pass and stops at the fifth.
  bool Interrupted() override { return ++checks > stop_after; }
  std::vector<std::string> lines;
  int64_t checks = 0;
  int64_t stop_after = INT64_MAX;
};

// Every file of a directory with its bytes.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& dir) {
  // Keyed by file name, so comparing two snapshots shows added, removed and renamed files as well
  // as changed bytes.
  std::map<std::string, std::vector<uint8_t>> files;
  // Hidden files are listed too, so a working copy left behind makes the snapshots differ.
  // Subdirectories are not entered; the photo test has its own recursive variant for that reason.
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().string()] = testing::FileBytes(e.path().string());
  }
  return files;
}

// Ten columns, so a full row needs nine commas; the short rows of commas in the tests below are
// counted against this header.
const char kHeader[] =
    "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,"
    "DATE_PURCHASED,ORIGINAL_COST,MEMO\r\n";

class CsvImportTest : public testing::CatalogueTest {
 protected:
  // An import into a directory that does not exist is refused, so both are made here. They start
  // empty, and the first import creates the catalogue files.
  void SetUp() override {
    fs::create_directories(dir_ / "cat");
    fs::create_directories(dir_ / "other");
  }
  std::string Cat() const { return (dir_ / "cat").string(); }
  std::string Write(const std::string& name, const std::string& text) {
    // Binary mode keeps "\r\n" and the UTF-8 bytes as given on every platform. The temporary
    // stream is closed at the end of the statement, so the file is complete before its path is
    // returned.
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  ImportSummary Import(const std::string& dir, const std::string& csv, ImportOptions options = {}) {
    // Only the messages are reset. The count of interruption checks runs on from one import to the
    // next, so a test that sets stop_after must set checks to 0 itself.
    observer_.lines.clear();
    return ImportCsv(store_, dir, csv, options, observer_);
  }
  std::string Export(const std::string& dir, int key = 1) {
    StringSink sink;
    const ExportSummary s = ExportCsv(store_, dir, key, sink, observer_);
    EXPECT_TRUE(s.ok);
    return sink.text;
  }
  // The items of a catalogue as (record number, record) in key-1 order,
  // checking on the way that both indexes list exactly the items, in order.
  std::vector<std::pair<int32_t, ItemRecord>> Items(const std::string& dir) {
    CatalogueFiles files(store_);
    EXPECT_TRUE(files.OpenExisting(CataloguePaths::In(dir)));
    std::vector<std::pair<int32_t, ItemRecord>> items;
    for (int k = 1; k <= 2; ++k) {
      store::IndexFile& index = files.index(k);
      // Puts the position before the first key, so that the NextKey calls below walk the whole
      // index.
      store_.ResetKeyPosition(index);
      std::string last;
      int32_t number = 0;
      store::Key key;
      size_t count = 0;
      while (true) {
        store_.NextKey(index, &number, &key);
        // The walk ends when NextKey no longer succeeds; number and key must not be used before
        // this test.
        if (!store_.success()) break;
        ItemRecord r;
        store_.GetRecord(files.data(), number, r.bytes().data());
        EXPECT_EQ(r.status_word(), 0) << "key " << k << " leads to record " << number;
        // The key is built again from the stored record, so an entry that leads to the wrong item
        // is found even when the index itself is in order.
        EXPECT_EQ(std::string(key.view()), BuildKey(r, k));
        // Equal keys are allowed, hence "less or equal". The empty string that last starts with
        // sorts before any key.
        EXPECT_LE(last, std::string(key.view()));
        last = std::string(key.view());
        // Only the first index fills the list. The second is held against it by the count after
        // the loop, and its entries by the checks above.
        if (k == 1) items.emplace_back(number, r);
        ++count;
      }
      EXPECT_EQ(count, items.size()) << "key " << k;
    }
    // The data file may use more records than there are items, because memo text is kept in
    // records of the same file.
    EXPECT_EQ(store_.UsedRecords(files.data()) >= static_cast<int32_t>(items.size()), true);
    // Nothing was changed here, so the files are abandoned; tests that alter a catalogue call
    // Close instead.
    files.Abandon();
    return items;
  }

  RecordingObserver observer_;
};

// Compares the first export with the second, not with the source, because the import changes some
// values: types and makers become upper case, and empty numbers become 0.
TEST_F(CsvImportTest, ExportImportExportGivesTheSameCsv) {
  std::string memo_lines;
  for (int i = 1; i <= 40; ++i) memo_lines += "memo line " + std::to_string(i) + "\n";
  const std::string source =
      std::string(kHeader) +
      "coin,\"Crown, \"\"Jubilee\"\"\",Royal Mint,1935,,Fine,25,12/25/1990,10,\"First line\r\n"
      "second, with comma\n\nfourth\"\r\n"
      "antique,Oak chest \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9,\xC3\xA9mile & fils,c. "
      "1820,"
      "  indented note,Good,-5,,800,\r\n"
      "stamp,Penny black,,1840,\"note with\"\"quote\",Used,0,01/02/2003,0,\"" +
      memo_lines +
      "\"\r\n"
      "toy,Tin robot,Nomura,1950s,,,,,,\r\n";
  const std::string csv = Write("source.csv", source);
  const ImportSummary s = Import(Cat(), csv);
  ASSERT_TRUE(s.ok) << (observer_.lines.empty() ? "" : observer_.lines[0]);
  // Four rows although the file has many more lines: line breaks inside quotes belong to the memo
  // and do not end a row.
  EXPECT_EQ(s.rows_read, 4);
  EXPECT_EQ(s.items_added, 4);

  const std::string first = Export(Cat());
  const std::string again_csv = Write("again.csv", first);
  ASSERT_TRUE(Import((dir_ / "other").string(), again_csv).ok);
  EXPECT_EQ(Export((dir_ / "other").string()), first);

  // What the values became.
  EXPECT_NE(first.find("\r\nANTIQUE,Oak chest \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 caf\xC3\xA9,"
                       "\xC3\x89MILE & FILS,c. 1820,\"  indented note\",Good,-5,,800,\r\n"),
            std::string::npos)
      << first;
  // Inside the memo the "\r\n" of the source has become "\n", while the row itself still ends in
  // "\r\n".
  EXPECT_NE(first.find("COIN,\"Crown, \"\"Jubilee\"\"\",ROYAL MINT,1935,,Fine,25,12/25/1990,10,"
                       "\"First line\nsecond, with comma\n\nfourth\"\r\n"),
            std::string::npos)
      << first;
  // Both empty number fields come back as 0, but the empty date stays empty.
  EXPECT_NE(first.find("TOY,Tin robot,NOMURA,1950s,,,0,,0,\r\n"), std::string::npos) << first;

  const auto items = Items(Cat());
  ASSERT_EQ(items.size(), 4u);
  // Items come in type order (ANTIQUE, COIN, STAMP, TOY), so position 1 is the coin and position 3
  // the toy, whatever the order of the rows.
  const ItemRecord& coin = items[1].second;
  // Fields are stored at fixed width: the type is filled with blanks to 40 characters, the date
  // keeps its eight digits without slashes, and the number is right-aligned in 10 places.
  EXPECT_EQ(coin.Text(Field::kTypeOfItem), "COIN" + std::string(36, ' '));
  EXPECT_EQ(coin.Text(Field::kDatePurchased), "12251990");
  EXPECT_EQ(coin.Text(Field::kCurrentValue), "        25");
  EXPECT_NE(coin.memo_link(), 0);
  EXPECT_EQ(items[3].second.memo_link(), 0) << "no memo, no chain";
}

TEST_F(CsvImportTest, KeysAreInIndexOrderAcrossManyRowsAndAnExistingCatalogue) {
  // Enough rows for pages to split in both indexes, with many duplicates.
  std::string rows = "SOURCE_MFR,type_of_item\n";
  // The multiplication scatters the makers (0, 112, 13, ...), so the rows do not arrive in key
  // order. With 211 makers and 13 types in 3000 rows, each type occurs about 230 times, far more
  // than one index page holds.
  for (int i = 0; i < 3000; ++i) {
    rows += "maker " + std::to_string((i * 7919) % 211) + ",type " + std::to_string(i % 13) + "\n";
  }
  ASSERT_TRUE(Import(Cat(), Write("a.csv", rows)).ok);
  // A second import adds to the first; equal keys stay in record order.
  ASSERT_TRUE(Import(Cat(), Write("b.csv", rows)).ok);
  // This walk also proves that the second import merged its keys with those already in the index:
  // all 6000 entries must come out in order.
  const auto items = Items(Cat());
  ASSERT_EQ(items.size(), 6000u);
  for (size_t i = 1; i < items.size(); ++i) {
    // Among equal keys the record numbers must rise, so items of the first import stand before
    // those of the second.
    if (BuildKey(items[i - 1].second, 1) == BuildKey(items[i].second, 1)) {
      EXPECT_LT(items[i - 1].first, items[i].first);
    }
  }
  // The index files are written whole: the tree checker finds them clean,
  // with pages about 30 items full (pages of 36 x 40 + 329 bytes).
  const CataloguePaths paths = CataloguePaths::In(Cat());
  std::ostringstream out, err;
  EXPECT_EQ(store::ZrdumpMain({"--check", paths.data, paths.index[0], "173", paths.index[1], "132"},
                              out, err),
            0)
      << out.str() << err.str();
  for (const std::string& index : paths.index) {
    // One record of the file is not counted as a page. At 30 items a page 6000 keys need 200
    // pages, and the bounds allow 193 to 214; full pages of 36 would give about 167 and half-full
    // ones about 333, both outside.
    const auto pages = static_cast<int64_t>(fs::file_size(index)) / store::IndexRecordSize(40) - 1;
    EXPECT_GE(pages, 6000 / 31);
    EXPECT_LE(pages, 6000 / 28) << index;
  }
}

TEST_F(CsvImportTest, AKeyTheIndexHoldsAlreadyStopsTheImport) {
  // An index that names record 2 under the key the imported row will give
  // record 2 (the index does not match its data file) is not written twice.
  ASSERT_TRUE(Import(Cat(), Write("a.csv", "TYPE_OF_ITEM\nCOIN\n")).ok);
  {
    CatalogueFiles files(store_);
    ASSERT_TRUE(files.OpenExisting(CataloguePaths::In(Cat())));
    // The key has to match what the import builds from "stamp": upper case and filled with blanks
    // to 40 characters.
    store::Key key("STAMP" + std::string(35, ' '));
    // The catalogue has one item, record 1, so the next row would get record 2. This entry claims
    // that number before the record exists.
    store_.AddKey(files.index(1), 2, key);
    files.Close();
  }
  // Taken after the damage, since the refused import must leave even a mismatched index as it
  // found it.
  const auto before = Snapshot(dir_ / "cat");
  EXPECT_FALSE(Import(Cat(), Write("b.csv", "TYPE_OF_ITEM\nstamp\n")).ok);
  ASSERT_FALSE(observer_.lines.empty());
  EXPECT_EQ(observer_.lines.back(),
            "KEEPSK1.K1: already holds a key for record 2 (the index does not match the data "
            "file; the recovery program rebuilds it)");
  EXPECT_EQ(Snapshot(dir_ / "cat"), before);
}

TEST_F(CsvImportTest, MemosAreStoredAsChainsOfMemoRecords) {
  std::string memo = "\"";
  for (int i = 1; i < 100; ++i) memo += "\n";
  memo += "only line one hundred\"";
  ASSERT_TRUE(Import(Cat(), Write("m.csv", "TYPE_OF_ITEM,MEMO\nLETTER," + memo + "\n")).ok);
  CatalogueFiles files(store_);
  ASSERT_TRUE(files.OpenExisting(CataloguePaths::In(Cat())));
  // Empty lines take up space like any others: 13 records fit eight lines to a record, twelve
  // holding 96 lines and the last one the remaining four.
  EXPECT_EQ(store_.UsedRecords(files.data()), 14) << "one item and 13 memo records";
  ItemRecord item;
  int32_t n = 0;
  store::Key key;
  store_.NextKey(files.index(1), &n, &key);
  store_.GetRecord(files.data(), n, item.bytes().data());
  MemoText text;
  MemoChains(store_, files.data()).Read(item.memo_link(), &text);
  // Lines are numbered from 1. Only the first 21 characters, the length of the text, are compared,
  // so any filling after them does not matter.
  EXPECT_EQ(text.Line(100).substr(0, 21), "only line one hundred");
  files.Abandon();
}

struct BadCase {
  std::string rows;     // after the header
  std::string message;  // after "FILE:"
};

TEST_F(CsvImportTest, ABadValueStopsTheImportWithItsPlaceAndWritesNothing) {
  // A catalogue with one item, to be left exactly as it is.
  ASSERT_TRUE(Import(Cat(), Write("seed.csv", std::string(kHeader) + "seed,,,,,,,,,\n")).ok);
  const auto before = Snapshot(dir_ / "cat");
  const BadCase cases[] = {
      {"ok,,,,,,,,,\nbad," + std::string(41, 'x') + ",,,,,,,,\n",
       "3: DESCRIPTION: too long (41 characters, at most 40)"},
      {"ok,,,,,,,,,\"two\nlines\"\nbad,,,,,,12345678901,,,\n",
       "4: CURRENT_VALUE: number does not fit (-999999999 to 9999999999)"},
      {"bad,,,,,,,,12.5,\n", "2: ORIGINAL_COST: has decimals; the field holds whole numbers"},
      {"bad,,,,,,,1990-12-25,,\n", "2: DATE_PURCHASED: malformed date (expected ##/##/####)"},
      {"bad,price \xE2\x82\xAC"
       "5,,,,,,,,\n",
       "2: DESCRIPTION: character U+20AC has no code page 437 form"},
      {"bad,,,,\"line\nbreak\",,,,,\n", "2: NOTES: line break in a one-line field"},
      {"bad,,,,,,,,,,extra\n", "2: row: 11 fields, the header has 10"},
      {"bad,\"never closed\n\n", "2: quoted field not closed (opened on line 2)"},
      {"bad,\xC3,,,,,,,,\n", "2: DESCRIPTION: invalid UTF-8"},
  };
  for (const BadCase& c : cases) {
    const std::string csv = Write("bad.csv", std::string(kHeader) + c.rows);
    // Each case runs against an existing catalogue and against an empty directory, because an
    // import starts from copies in the one and from new files in the other. Neither may show a
    // trace afterwards.
    for (const std::string& dir : {Cat(), (dir_ / "other").string()}) {
      const ImportSummary s = Import(dir, csv);
      EXPECT_FALSE(s.ok) << c.message;
      ASSERT_FALSE(observer_.lines.empty()) << c.message;
      EXPECT_EQ(observer_.lines.back(), csv + ":" + c.message);
    }
    EXPECT_EQ(Snapshot(dir_ / "cat"), before) << c.message;
    EXPECT_TRUE(fs::is_empty(dir_ / "other")) << c.message;
  }
  // A header that names a field twice is refused before any row.
  const std::string twice = Write("twice.csv", "NOTES,notes\nx,y\n");
  // Column names are matched without regard to case, so "NOTES" and "notes" are the same field.
  // The message gives the name as the file spells it.
  EXPECT_FALSE(Import(Cat(), twice).ok);
  EXPECT_EQ(observer_.lines.back(), twice + ":1: notes: column given twice");
  EXPECT_FALSE(Failed());
}

TEST_F(CsvImportTest, SkipBadImportsTheRestAndDryRunWritesNothing) {
  const std::string csv = Write("mixed.csv",
                                "type_of_item,Current_Value,COLOUR\n"
                                "one,1,red\n"
                                "two,lots,blue\n"
                                "\n"
                                "three,3,green\n");
  ImportOptions dry;
  dry.dry_run = true;
  // Without skip_bad the bad second row would make the dry run fail; with it the run reports what
  // a real import would do, two items added and one skipped.
  dry.skip_bad = true;
  const ImportSummary d = Import(Cat(), csv, dry);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.rows_read, 3);
  EXPECT_EQ(d.items_added, 2);
  EXPECT_EQ(d.rows_skipped, 1);
  EXPECT_TRUE(fs::is_empty(dir_ / "cat"));

  ImportOptions skip;
  skip.skip_bad = true;
  const ImportSummary s = Import(Cat(), csv, skip);
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.items_added, 2);
  EXPECT_EQ(s.rows_skipped, 1);
  // An unknown column is reported but does not stop the import, even when bad rows are not the
  // issue. The whole list is compared, so an extra message would fail here.
  EXPECT_EQ(observer_.lines, (std::vector<std::string>{csv + ":1: COLOUR: unknown column, ignored",
                                                       csv + ":3: CURRENT_VALUE: not a number"}));
  const auto items = Items(Cat());
  ASSERT_EQ(items.size(), 2u);
  // Type order puts ONE before THREE, and the skipped row two is not between or after them.
  EXPECT_EQ(items[0].second.Text(Field::kTypeOfItem).substr(0, 3), "ONE");
  EXPECT_EQ(items[1].second.Text(Field::kCurrentValue), "         3");
}

TEST_F(CsvImportTest, AnInterruptionLeavesTheDirectoryAsItWas) {
  std::string rows = kHeader;
  for (int i = 0; i < 6000; ++i) {
    // Each memo has two lines, so rows and file lines differ in number, and both keys have many
    // duplicates.
    rows += "T" + std::to_string(i % 50) + ",d,M" + std::to_string(i % 300) + ",,,,1,,2,\"a\nb\"\n";
  }
  const std::string csv = Write("big.csv", rows);
  ASSERT_TRUE(Import(Cat(), Write("seed.csv", std::string(kHeader) + "seed,,,,,,,,,\n")).ok);
  const auto before = Snapshot(dir_ / "cat");
  // Stopped while copying (checks 1-3, one per file), while storing rows
  // (4-8, one per 1024 rows), while writing the indexes (9-13, one per 1024
  // keys of the second index, which is written on the thread that asks) and
  // just before the copies would replace the catalogue (14).
  for (int64_t stop_after : {0, 4, 9, 12, 13}) {
    // Import does not reset this count, and the stop points only hold when counting starts at
    // zero.
    observer_.checks = 0;
    // The import stops at check stop_after + 1: 0 stops in the copying, 4 among the rows, 9 and 12
    // in the index writing, and 13 at the last check before the files are replaced.
    observer_.stop_after = stop_after;
    const ImportSummary s = Import(Cat(), csv);
    EXPECT_FALSE(s.ok) << stop_after;
    EXPECT_TRUE(s.interrupted) << stop_after;
    EXPECT_EQ(Snapshot(dir_ / "cat"), before) << "stopped after " << stop_after << " checks";
  }
  // Lifts the limit, so the same CSV now goes through. This shows that the five stopped runs left
  // nothing that hinders a later import.
  observer_.stop_after = INT64_MAX;
  const ImportSummary s = Import(Cat(), csv);
  EXPECT_TRUE(s.ok);
  // The 6000 rows and the one seed item, so none of the stopped runs added anything.
  EXPECT_EQ(Items(Cat()).size(), 6001u);
  EXPECT_EQ(Snapshot(dir_ / "cat").size(), 3u) << "no working copies left behind";
}

TEST_F(CsvImportTest, MissingIndexFileOrDirectoryIsRefused) {
  ASSERT_TRUE(Import(Cat(), Write("seed.csv", "TYPE_OF_ITEM\nseed\n")).ok);
  // A catalogue with only some of its files is refused, unlike an empty directory, where all three
  // are created.
  fs::remove(dir_ / "cat" / "KEEPSK1.K2");
  const auto before = Snapshot(dir_ / "cat");
  EXPECT_FALSE(Import(Cat(), Path("seed.csv")).ok);
  EXPECT_NE(observer_.lines.back().find("KEEPSK1.K2: missing"), std::string::npos);
  EXPECT_EQ(Snapshot(dir_ / "cat"), before);
  EXPECT_FALSE(Import(Path("nowhere"), Path("seed.csv")).ok);
  EXPECT_EQ(observer_.lines.back(), Path("nowhere") + ": no such directory");
  EXPECT_FALSE(Import(Cat(), Path("absent.csv")).ok);
  EXPECT_NE(observer_.lines.back().find("absent.csv: cannot open"), std::string::npos);
  EXPECT_FALSE(Import(Cat(), Write("empty.csv", "")).ok);
  EXPECT_NE(observer_.lines.back().find("empty file"), std::string::npos);
}

TEST_F(CsvImportTest, ExportFollowsTheChosenKey) {
  // The rows are in neither key's order: the file has B, A, C, the type gives A, B, C, and the
  // maker (x, y, z) gives C, A, B.
  ASSERT_TRUE(Import(Cat(), Write("k.csv", "TYPE_OF_ITEM,SOURCE_MFR\nB,z\nA,y\nC,x\n")).ok);
  const std::string by_type = Export(Cat(), 1);
  const std::string by_maker = Export(Cat(), 2);
  // Searching with the preceding "\r\n" finds the letter only at the start of a row, not in the
  // header or inside a value.
  EXPECT_LT(by_type.find("\r\nA,"), by_type.find("\r\nB,"));
  EXPECT_LT(by_type.find("\r\nB,"), by_type.find("\r\nC,"));
  EXPECT_LT(by_maker.find("\r\nC,"), by_maker.find("\r\nA,"));
  EXPECT_LT(by_maker.find("\r\nA,"), by_maker.find("\r\nB,"));
}

// An index that does not lead to every item exactly once makes the export
// fail before it writes anything, with the advice to run the recovery
// program: a backup made so must not look whole.
TEST_F(CsvImportTest, ExportThatWouldDisagreeWithTheDataFileFailsAndWritesNothing) {
  // Each damage works on a fresh catalogue whose records are numbered in row order: B is 1, A is 2
  // and C is 3.
  struct Case {
    const char* what;
    std::function<void(store::Store&, CatalogueFiles&)> damage;
  } cases[] = {
      {"an entry leads to a deleted record",
       [](store::Store& s, CatalogueFiles& f) { s.DeleteRecord(f.data(), 2); }},
      {"an item has no entry",
       [](store::Store& s, CatalogueFiles& f) {
         store::Key key(std::string("A") + std::string(39, ' '));
         // The key alone may belong to several items, so the record number says which entry is
         // meant.
         int32_t n = 2;
         s.DeleteKey(f.index(1), &n, key);
       }},
      {"an entry twice",
       [](store::Store& s, CatalogueFiles& f) {
         // Gives record 1, already listed under B, a second entry. An export that merely followed
         // the index would write that item twice.
         store::Key key("Z");
         s.AddKey(f.index(1), 1, key);
       }},
  };
  for (const Case& c : cases) {
    // Starts each case from an empty directory, so that the damage of one case does not carry over
    // into the next.
    std::filesystem::remove_all(dir_ / "cat");
    std::filesystem::create_directories(dir_ / "cat");
    ASSERT_TRUE(Import(Cat(), Write("k.csv", "TYPE_OF_ITEM,SOURCE_MFR\nB,z\nA,y\nC,x\n")).ok);
    {
      CatalogueFiles files(store_);
      ASSERT_TRUE(files.OpenExisting(CataloguePaths::In(Cat())));
      c.damage(store_, files);
      // The damage must be in the files before the snapshot is taken and the export opens them
      // again.
      files.Close();
    }
    const auto before = Snapshot(dir_ / "cat");
    StringSink sink;
    observer_.lines.clear();
    const ExportSummary s = ExportCsv(store_, Cat(), 1, sink, observer_);
    EXPECT_FALSE(s.ok) << c.what;
    // Not even the header may have been written, so the index has to be checked against the data
    // file before the first output.
    EXPECT_EQ(sink.text, "") << c.what;
    ASSERT_EQ(observer_.lines.size(), 1u) << c.what;
    EXPECT_NE(observer_.lines[0].find("Run the recovery program (salvo)"), std::string::npos)
        << observer_.lines[0];
    EXPECT_EQ(Snapshot(dir_ / "cat"), before) << "export writes nothing";
    EXPECT_FALSE(Failed());
  }
}

}  // namespace
}  // namespace zr::catalogue::csv

namespace zr::catalogue::csv {
namespace {

// The PHOTOS column both ways: paths relative to the CSV file (spaces and
// UTF-8 in them), a memo that names its photo already (what export writes),
// a name taken by other bytes, a missing file.
TEST_F(CsvImportTest, PhotosColumnCopiesInAndExportsBack) {
  fs::create_directories(dir_ / "Fotos von Oma ü");
  std::ofstream(dir_ / "Fotos von Oma ü" / "Taschenuhr vorne.jpg", std::ios::binary) << "watch";
  std::ofstream(dir_ / "box.png", std::ios::binary) << "box";
  fs::create_directories(dir_ / "cat" / "PHOTOS");
  // Takes the name box.png with different content, so the imported photo must get another name and
  // this file must keep its bytes.
  std::ofstream(dir_ / "cat" / "PHOTOS" / "box.png", std::ios::binary) << "another box";
  // The first memo names no photo and the second already does. The "; " after box.png checks that
  // an empty entry at the end of the list is ignored.
  const std::string csv = Write(
      "photos.csv",
      "TYPE_OF_ITEM,DESCRIPTION,MEMO,PHOTOS\r\n"
      "WATCH,Pocket watch,Wound weekly,Fotos von Oma \xC3\xBC/Taschenuhr vorne.jpg\r\n"
      "BOX,Tin box,\"Photo: box.png\nlid dented\",box.png ; \r\n"
      "NONE,No photo,,\r\n");
  ASSERT_TRUE(Import(Cat(), csv).ok) << ::testing::PrintToString(observer_.lines);
  const std::string out = Export(Cat());
  // Exported photo paths are absolute with links resolved, so the expected prefix is built from
  // the canonical directory.
  const std::string photos = fs::canonical(dir_ / "cat").string() + "/PHOTOS/";
  EXPECT_NE(out.find("MEMO,PHOTOS\r\n"), std::string::npos) << out;
  // Export's line order is the index order (BOX, NONE, WATCH).
  EXPECT_NE(out.find("\"Photo: box-2.png\nlid dented\"," + photos + "box-2.png\r\n"),
            std::string::npos)
      << out;
  // Blanks in the file name become underscores, and because the memo had no photo line, one is
  // added at its end. For the box above, the existing line was changed to the new name instead.
  EXPECT_NE(out.find("\"Wound weekly\nPhoto: Taschenuhr_vorne.jpg\"," + photos +
                     "Taschenuhr_vorne.jpg\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(testing::FileBytes(photos + "box-2.png"), (std::vector<uint8_t>{'b', 'o', 'x'}));
  EXPECT_EQ(testing::FileBytes(photos + "box.png").size(), 11u) << "the other box stays";

  // The export read back into another catalogue gives the same memos.
  const std::string back = Write("back.csv", out);
  // These memos already name their photos, so a second import must not add the lines again.
  ASSERT_TRUE(Import((dir_ / "other").string(), back).ok)
      << ::testing::PrintToString(observer_.lines);
  std::string again = Export((dir_ / "other").string());
  const std::string other = fs::canonical(dir_ / "other").string() + "/PHOTOS/";
  // The two exports differ only in the catalogue directory within the photo paths, so that part is
  // replaced before comparing. The search can go on from the same place because the text put in
  // does not contain the text searched for.
  for (size_t at = again.find(other); at != std::string::npos; at = again.find(other, at)) {
    again.replace(at, other.size(), photos);
  }
  EXPECT_EQ(again, out);

  // A missing photo stops the import and changes nothing.
  auto tree = [](const fs::path& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.is_regular_file()) files[e.path().string()] = testing::FileBytes(e.path().string());
    }
    return files;
  };
  const auto before = tree(dir_ / "cat");
  const std::string bad = Write("bad.csv", "TYPE_OF_ITEM,PHOTOS\r\nX,gone.jpg\r\n");
  EXPECT_FALSE(Import(Cat(), bad).ok);
  // The missing photo is the only message, and it is given with the line and column like any other
  // bad value.
  ASSERT_EQ(observer_.lines.size(), 1u);
  EXPECT_EQ(observer_.lines[0], bad + ":2: PHOTOS: photo gone.jpg: no such file");
  EXPECT_EQ(tree(dir_ / "cat"), before);
}

}  // namespace
}  // namespace zr::catalogue::csv
