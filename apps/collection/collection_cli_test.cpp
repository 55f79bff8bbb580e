// keepsake-stats and keepsake-find as a user runs them, on the sample
// catalogue, against figures computed here from keepsake-csv's export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apps/catalogue/catalogue_lock.h"
#include "apps/catalogue/csv/csv_reader.h"
#include "runtime/platform/process.h"
#include "runtime/platform/suite_test_support.h"

namespace zr::collection {
namespace {

namespace fs = std::filesystem;

using platform::testing::BuiltProgram;
using Result = platform::testing::ProgramRun;

// Row 0 is the header. Reading stops at the first status other than kRecord, so text the reader
// refuses shows up as missing rows, not as an error of its own.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  catalogue::csv::StringSource source(text);
  catalogue::csv::CsvReader reader(&source);
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> fields;
  while (reader.Next(&fields) == catalogue::csv::CsvReader::Status::kRecord) rows.push_back(fields);
  return rows;
}

// Lower case, and the few accented letters of the sample without accent.
std::string Plain(std::string text) {
  // Each accented letter is two bytes of UTF-8, and tolower below sees one byte at a time, so
  // these are replaced whole first, the capital one straight to lower case: "Café" becomes "cafe".
  const std::pair<std::string, std::string> accents[] = {
      {"\xC3\xA9", "e"}, {"\xC3\xA8", "e"}, {"\xC3\x89", "e"}, {"\xC3\xBC", "u"}, {"\xC3\xB6", "o"}};
  for (const auto& [from, to] : accents) {
    for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  }
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Each test gets its own scratch directory with a fresh sample catalogue, so one test may change
// it without touching the next. export_ holds the catalogue as keepsake-csv gave it before the
// test body began, header in row 0, and is the reference for the other programs' output.
class CollectionProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::testing::IsBuilt("keepsake-stats")) {
      GTEST_SKIP() << "ZR_BUILD_DIR does not point at the built programs";
    }
    dir_ = platform::testing::MakeTestDirectory("zr_collection_cli_");
    // A data directory whose path has spaces and UTF-8 in it.
    data_ = (dir_ / "my collection" / "Sammlung M\xC3\xBCller").string();
    // Just the parent is made here; the data directory itself is left to keepsake-sample.
    fs::create_directories(dir_ / "my collection");
    ASSERT_EQ(Run({BuiltProgram("keepsake-sample"), data_}).status.code, 0);
    const Result exported = Run({BuiltProgram("keepsake-csv"), "export", data_});
    ASSERT_EQ(exported.status.code, 0);
    export_ = ParseCsv(exported.out);
    // A failed assertion in SetUp keeps the test body from running, so the tests can use
    // export_[0] and the rows after it without checking again.
    ASSERT_GT(export_.size(), 20u);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static Result Run(const std::vector<std::string>& args) {
    return platform::testing::RunProgram(args, {{"LC_ALL", "C"}});
  }
  // The name must stand in the header: for an unknown one the result is the number of columns,
  // which is no valid index into a row.
  int Column(const std::string& name) const {
    const auto& header = export_[0];
    return static_cast<int>(std::find(header.begin(), header.end(), name) - header.begin());
  }
  // An empty field counts as 0; std::stoll would throw on it.
  static long long Number(const std::string& text) { return text.empty() ? 0 : std::stoll(text); }

  fs::path dir_;
  std::string data_;
  std::vector<std::vector<std::string>> export_;
};

TEST_F(CollectionProgramTest, StatisticsEqualTheExportsFigures) {
  const int type = Column("TYPE_OF_ITEM"), value = Column("CURRENT_VALUE"),
            cost = Column("ORIGINAL_COST"), date = Column("DATE_PURCHASED");
  long long items = 0, total_value = 0, total_cost = 0, without_value = 0;
  std::map<std::string, std::pair<long long, long long>> by_type;  // items, value
  std::map<std::string, long long> by_decade;
  for (size_t i = 1; i < export_.size(); ++i) {
    const auto& row = export_[i];
    ++items;
    total_value += Number(row[value]);
    total_cost += Number(row[cost]);
    // An empty value and a stored 0 both count as without value, since Number gives 0 for either.
    if (Number(row[value]) == 0) ++without_value;
    by_type[row[type]].first += 1;
    by_type[row[type]].second += Number(row[value]);
    // The year starts at position 6 of MM/DD/YYYY: "07/04/1987" gives "198", and with "0" added
    // the decade "1980". A date of another length falls into no decade.
    if (row[date].size() == 10) by_decade[row[date].substr(6, 3) + "0"] += 1;
  }

  const Result summary = Run({BuiltProgram("keepsake-stats"), data_, "--format", "csv"});
  ASSERT_EQ(summary.status.code, 0);
  std::map<std::string, std::string> figures;
  for (const auto& row : ParseCsv(summary.out)) figures[row[0]] = row.size() > 1 ? row[1] : "";
  EXPECT_EQ(figures["items"], std::to_string(items));
  EXPECT_EQ(figures["total value"], std::to_string(total_value));
  EXPECT_EQ(figures["total cost"], std::to_string(total_cost));
  EXPECT_EQ(figures["gain"], std::to_string(total_value - total_cost));
  EXPECT_EQ(figures["items without value"], std::to_string(without_value));

  // The options are joined to their values by "=" here and given as separate arguments in the
  // other runs, so both spellings are exercised.
  const Result types = Run({BuiltProgram("keepsake-stats"), data_, "--by=type", "--format=csv"});
  ASSERT_EQ(types.status.code, 0);
  const auto rows = ParseCsv(types.out);
  // One row for each type and the header. Together with the lookups by name below this finds a
  // type left out as well as one too many.
  ASSERT_EQ(rows.size(), by_type.size() + 1);
  EXPECT_EQ(rows[0][0], "TYPE_OF_ITEM");
  // -1 stands for no row seen yet, so the order is checked from the second row on.
  long long previous = -1;
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i][0]);
    EXPECT_EQ(Number(rows[i][1]), by_type[rows[i][0]].first);
    EXPECT_EQ(Number(rows[i][2]), by_type[rows[i][0]].second);
    if (previous >= 0) {
      EXPECT_LE(Number(rows[i][2]), previous) << "largest value first";
    }
    previous = Number(rows[i][2]);
  }

  const Result decades =
      Run({BuiltProgram("keepsake-stats"), data_, "--by", "decade", "--format", "csv"});
  std::map<std::string, long long> shown;
  for (const auto& row : ParseCsv(decades.out)) {
    if (row[0] != "DECADE") shown[row[0]] = Number(row[1]);
  }
  // Comparing whole maps also fails on a decade that stands on one side alone, such as an extra
  // row for undated items.
  EXPECT_EQ(shown, by_decade);

  const Result json = Run({BuiltProgram("keepsake-stats"), data_, "--format", "json"});
  ASSERT_EQ(json.status.code, 0);
  // The comma after the number belongs to the search: without it, 12 items would also be found in
  // "120".
  EXPECT_NE(json.out.find("\"items\": " + std::to_string(items) + ","), std::string::npos);
  EXPECT_NE(json.out.find("\"value\": " + std::to_string(total_value) + ","), std::string::npos);
  EXPECT_NE(json.out.find("\"by_type\": ["), std::string::npos);

  const Result text = Run({BuiltProgram("keepsake-stats"), data_});
  EXPECT_NE(text.out.find("items:                " + std::to_string(items) + "\n"),
            std::string::npos)
      << text.out;
}

TEST_F(CollectionProgramTest, FindListsExactlyTheItemsHoldingEveryWord) {
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> plain;  // what the test looks for, lower case without accents
  };
  const Case cases[] = {
      {{"HeLeNe"}, {"helene"}},          // only in a memo, with its accent there
      {{"cafe"}, {"cafe"}},              // Café in a description
      {{"OAK", "hinges"}, {"oak", "hinges"}},
      {{"zzzz"}, {"zzzz"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain[0]);
    // Expected items are whole export rows, so a match also proves that keepsake-find writes every
    // column as the export does. Being sets, they leave the order of the rows unchecked.
    std::set<std::vector<std::string>> expected;
    for (size_t i = 1; i < export_.size(); ++i) {
      bool all = true;
      for (const std::string& w : c.plain) {
        // Each word may be found in a different field: "oak" in the description and "hinges" in
        // the memo still make a match.
        bool in_some_field = false;
        for (const std::string& field : export_[i]) {
          // Memo lines are joined by line breaks in the export, by nothing in
          // the catalogue; the sample has no word broken over its lines.
          in_some_field = in_some_field || Plain(field).find(w) != std::string::npos;
        }
        all = all && in_some_field;
      }
      if (all) expected.insert(export_[i]);
    }
    std::vector<std::string> args = {BuiltProgram("keepsake-find"), data_};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Result r = Run(args);
    // Finding nothing is no error: the search for "zzzz" ends with 0 too, and its output is the
    // header row alone.
    ASSERT_EQ(r.status.code, 0);
    const auto rows = ParseCsv(r.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], export_[0]) << "the export's columns";
    const std::set<std::vector<std::string>> found(rows.begin() + 1, rows.end());
    EXPECT_EQ(found, expected);
    // The set swallows repeated rows; equal counts show that no item was listed twice.
    EXPECT_EQ(found.size(), rows.size() - 1);
    // Guards against a sample without these words, where two empty sets would agree and prove
    // nothing.
    if (c.plain[0] != "zzzz") {
      EXPECT_FALSE(found.empty());
    }
  }
}

TEST_F(CollectionProgramTest, ExitCodes) {
  const std::string stats = BuiltProgram("keepsake-stats");
  const std::string find = BuiltProgram("keepsake-find");
  const std::string missing = (dir_ / "no catalogue").string();
  // The codes expected: 2 for arguments that cannot be used, 1 for a catalogue that cannot be
  // opened, 0 otherwise. After "--" a word may begin with a dash, so "-5" is searched for and not
  // refused as an option.
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{stats}, 2},
      {{stats, data_, "--by", "colour"}, 2},
      {{stats, data_, "--format"}, 2},
      {{stats, data_, data_}, 2},
      {{stats, missing}, 1},
      {{stats, "--help"}, 0},
      {{find, data_}, 2},
      {{find, data_, "--fast", "x"}, 2},
      {{find, data_, "\xE2\x82\xAC"}, 2},  // the euro sign has no code page 437 form
      {{find, missing, "oak"}, 1},
      {{find, "--help"}, 0},
      {{find, data_, "--", "-5"}, 0},
  };
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    EXPECT_TRUE(r.status.exited);
    EXPECT_EQ(r.status.code, c.code) << c.args.size() << " arguments, last " << c.args.back();
    if (c.code == 0 && c.args.back() == "--help") {
      // rfind from position 0 can match at the very start alone, so nothing may be printed before
      // the usage text.
      EXPECT_EQ(r.out.rfind("usage: ", 0), 0u) << r.out;
    }
  }
}

TEST_F(CollectionProgramTest, ReadersAreRefusedBesideAProgramThatChangesTheCatalogue) {
  {
    // The test process holds the lock while the programs run as its children, so the refusals are
    // met between processes, as between two users.
    catalogue::CatalogueLock writer("keepsake");
    ASSERT_EQ(writer.Take(data_, platform::LockMode::kExclusive),
              catalogue::CatalogueLock::Outcome::kTaken);
    const Result find = Run({BuiltProgram("keepsake-find"), data_, "oak"});
    EXPECT_EQ(find.status.code, 1);
    EXPECT_TRUE(find.out.empty()) << "no header row either";
    const Result stats = Run({BuiltProgram("keepsake-stats"), data_});
    EXPECT_EQ(stats.status.code, 1);
    EXPECT_TRUE(stats.out.empty());
    const Result html = Run({BuiltProgram("keepsake-html"), data_, (dir_ / "site").string()});
    EXPECT_EQ(html.status.code, 1);
    EXPECT_FALSE(fs::exists(dir_ / "site" / "index.html"));
    EXPECT_EQ(Run({BuiltProgram("keepsake-photos"), "list", data_, "--find", "oak"}).status.code, 1);
    writer.Release();
  }
  // The same command as above succeeds once the lock is released, so the lock was what refused it.
  EXPECT_EQ(Run({BuiltProgram("keepsake-stats"), data_}).status.code, 0) << "free again";
}

TEST_F(CollectionProgramTest, ReadersReadBesideAReaderAndPhotosAreAddedOnlyAlone) {
  catalogue::CatalogueLock reader("ksheet");
  ASSERT_EQ(reader.TakeToRead(data_, false), catalogue::CatalogueLock::Outcome::kTaken);
  EXPECT_EQ(Run({BuiltProgram("keepsake-stats"), data_}).status.code, 0);
  EXPECT_EQ(Run({BuiltProgram("keepsake-find"), data_, "oak"}).status.code, 0);
  EXPECT_EQ(Run({BuiltProgram("keepsake-html"), data_, (dir_ / "site").string()}).status.code, 0);
  EXPECT_TRUE(fs::exists(dir_ / "site" / "index.html"));
  // Adding a photo changes an item's memo: never beside a reader.
  { std::ofstream((dir_ / "front.jpg").string()) << "jpeg"; }
  // Taken while the reader holds its lock, which also shows that the export runs beside a reader;
  // the export after the refused attempt must equal it byte for byte.
  const std::string data_before = Run({BuiltProgram("keepsake-csv"), "export", data_}).out;
  const Result add = Run({BuiltProgram("keepsake-photos"), "add", data_, "--find", "oak",
                          (dir_ / "front.jpg").string()});
  EXPECT_EQ(add.status.code, 1);
  // The refusal must come before the photo is copied, or a file no item refers to would stay
  // behind.
  EXPECT_FALSE(fs::exists(fs::path(data_) / "PHOTOS" / "front.jpg"));
  EXPECT_EQ(Run({BuiltProgram("keepsake-csv"), "export", data_}).out, data_before) << "nothing changed";
  reader.Release();
  EXPECT_EQ(Run({BuiltProgram("keepsake-photos"), "add", data_, "--find", "oak",
                 (dir_ / "front.jpg").string()})
                .status.code,
            0)
      << "alone, the same photo is added";
  EXPECT_TRUE(fs::exists(fs::path(data_) / "PHOTOS" / "front.jpg"));
  EXPECT_FALSE(fs::exists(fs::path(data_) / "KEEPSK1.LCK")) << "its clean end removes the lock file";
}

}  // namespace
}  // namespace zr::collection
