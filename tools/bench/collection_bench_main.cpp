// collection_bench: the statistics pass and the search by any word over a
// generated catalogue, against the same questions put to SQLite 3 on the
// same data, and the heap the pass keeps at two catalogue sizes.
//
//   collection_bench [--records N] [--seed S] [--store-only]
//
// The catalogue is the store bench's (store_bench_data.h: about 2,000 types
// and 20,000 makers with a collection's skew); every 50th item gets a memo
// of two memo records that names "Meissen" across the records' boundary.
// The SQLite side holds the same items in one table (the memo as a text
// column) and answers the same questions: the summary and the tables by
// type, maker and decade for the statistics, and a LIKE over every field and
// the memo for the word search (--store-only leaves that side out, for
// profiling). Each question runs five times; the median
// is printed. Prints one table; exit code 0, or 1 when the sides disagree
// on the counts.
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/collection/amounts.h"
#include "apps/collection/totals.h"
#include "apps/collection/word_search.h"
#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/field_values.h"
#include "apps/catalogue/memo_chain.h"
#include "runtime/platform/clock.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"
#include "tools/bench/store_bench_data.h"

namespace zr::bench {
namespace {

namespace fs = std::filesystem;
using catalogue::Field;

class QuietUi final : public store::FailureUi {
 public:
  void ShowRow(int, std::string_view text) override {
    if (!text.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  void ClearRow(int) override {}
  int ReadKey() override { return 13; }
  [[noreturn]] void EndProgram(int) override { std::exit(1); }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double MedianMs(const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) times.push_back(TimeMs(f));
  return Median(times);
}

size_t HeapInUse() { return mallinfo2().uordblks; }

catalogue::MemoText MemoOf(int32_t i) {
  catalogue::MemoText memo;
  memo.SetLine(1, "Bought at auction, lot " + std::to_string(i));
  // Characters 244.. run over the end of the first memo record.
  memo.SetChars(243, "Meissen mark under the base");
  return memo;
}

std::string Plain(const catalogue::ItemRecord& r, Field f) {
  return catalogue::PlainFieldValue(r, f);
}

struct Built {
  int64_t memo_items = 0;
};

// The catalogue's files in dir with n items.
Built BuildStore(store::Store& store, const Catalogue& cat, const std::string& dir) {
  Built built;
  catalogue::CatalogueFiles files(store);
  if (!files.Create(catalogue::CataloguePaths::In(dir))) {
    std::fprintf(stderr, "cannot create the catalogue in %s\n", dir.c_str());
    std::exit(1);
  }
  catalogue::MemoChains chains(store, files.data());
  catalogue::ItemRecord r;
  for (int32_t i = 0; i < cat.size(); ++i) {
    cat.Fill(i, &r);
    if (i % 50 == 0) {
      r.set_memo_link(chains.Write(0, MemoOf(i)));
      ++built.memo_items;
    }
    int32_t n = 0;
    store.AddRecord(files.data(), &n, r.bytes().data());
  }
  files.Close();
  return built;
}

bool Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "SQLite: %s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
  }
  return true;
}

sqlite3* BuildSqlite(const Catalogue& cat, const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return nullptr;
  Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
  Exec(db,
       "CREATE TABLE items (type TEXT, description TEXT, maker TEXT, period TEXT, notes TEXT,"
       " condition TEXT, value INTEGER, date TEXT, cost INTEGER, memo TEXT)");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO items VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
  catalogue::ItemRecord r;
  for (int32_t i = 0; i < cat.size(); ++i) {
    cat.Fill(i, &r);
    const std::string texts[] = {Plain(r, Field::kTypeOfItem), Plain(r, Field::kDescription),
                                 Plain(r, Field::kSourceMfr),  Plain(r, Field::kYearPeriod),
                                 Plain(r, Field::kNotes),      Plain(r, Field::kCondition)};
    for (int c = 0; c < 6; ++c) {
      sqlite3_bind_text(insert, c + 1, texts[c].data(), static_cast<int>(texts[c].size()),
                        SQLITE_TRANSIENT);
    }
    sqlite3_bind_int64(insert, 7, std::atoll(Plain(r, Field::kCurrentValue).c_str()));
    const std::string date = r.Text(Field::kDatePurchased);
    sqlite3_bind_text(insert, 8, date.data(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 9, std::atoll(Plain(r, Field::kOriginalCost).c_str()));
    if (i % 50 == 0) {
      const std::string memo(MemoOf(i).Text());
      sqlite3_bind_text(insert, 10, memo.data(), static_cast<int>(memo.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(insert, 10);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  return db;
}

// Runs a query to its end; gives the first column of the first row.
int64_t Query(sqlite3* db, const std::string& sql, int64_t* rows = nullptr) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "SQLite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
  }
  int64_t first = 0;
  int64_t n = 0;
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (n == 0) first = sqlite3_column_int64(s, 0);
    ++n;
  }
  sqlite3_finalize(s);
  if (rows != nullptr) *rows = n;
  return first;
}

int64_t SqliteStatistics(sqlite3* db) {
  const int64_t items = Query(
      db,
      "SELECT count(*), sum(value), sum(cost), sum(value = 0),"
      " min(substr(date, 5, 4) || substr(date, 1, 4)), max(substr(date, 5, 4) || substr(date, 1, 4)),"
      " max(value) FROM items");
  Query(db, "SELECT type, count(*), sum(value), sum(cost) FROM items GROUP BY type ORDER BY 3 DESC");
  Query(db, "SELECT maker, count(*), sum(value), sum(cost) FROM items GROUP BY maker ORDER BY 3 DESC");
  Query(db, "SELECT substr(date, 5, 3), count(*), sum(cost) FROM items GROUP BY 1");
  return items;
}

int64_t SqliteSearch(sqlite3* db, const std::string& word) {
  int64_t rows = 0;
  Query(db,
        "SELECT rowid, type, description, maker, value FROM items WHERE"
        " (type || char(1) || description || char(1) || maker || char(1) || period || char(1) ||"
        " notes || char(1) || condition || char(1) || value || char(1) || cost || char(1) || date"
        " || char(1) || coalesce(memo, '')) LIKE '%" + word + "%'",
        &rows);
  return rows;
}

int Run(int32_t records, uint64_t seed, bool store_only) {
  const fs::path work = fs::temp_directory_path() / ("collection_bench." + std::to_string(getpid()));
  fs::create_directories(work / "small");
  fs::create_directories(work / "large");
  platform::SystemClock clock;
  QuietUi ui;
  store::Store store(clock, ui);
  int failures = 0;

  // Heap kept by the statistics pass at a tenth of the size and at the size.
  size_t held[2] = {0, 0};
  const int32_t sizes[2] = {std::max(records / 10, 1), records};
  const std::string dirs[2] = {(work / "small").string(), (work / "large").string()};
  Built built;
  for (int k = 0; k < 2; ++k) {
    const Catalogue cat(sizes[k], seed);
    built = BuildStore(store, cat, dirs[k]);
    catalogue::CatalogueFiles files(store);
    files.OpenExisting(catalogue::CataloguePaths::In(dirs[k]));
    const size_t before = HeapInUse();
    const collection::CatalogueTotals t = collection::ComputeTotals(store, files.data(), {});
    held[k] = HeapInUse() - before;
    files.Abandon();
    if (t.items != sizes[k]) ++failures;
  }

  std::printf("collection bench: %d items (%lld with a memo of two records), seed %llu\n", records,
              static_cast<long long>(built.memo_items), static_cast<unsigned long long>(seed));
  const Catalogue cat(records, seed);
  sqlite3* db = store_only ? nullptr : BuildSqlite(cat, (work / "items.sqlite").string());
  if (db == nullptr && !store_only) {
    std::fprintf(stderr, "cannot make the SQLite database\n");
    return 1;
  }

  catalogue::CatalogueFiles files(store);
  files.OpenExisting(catalogue::CataloguePaths::In(dirs[1]));
  collection::CatalogueTotals totals;
  const double stats_ms =
      MedianMs([&] { totals = collection::ComputeTotals(store, files.data(), {}); });
  int64_t sqlite_items = 0;
  const double sqlite_stats_ms =
      store_only ? 0 : MedianMs([&] { sqlite_items = SqliteStatistics(db); });
  if (!store_only && sqlite_items != totals.items) ++failures;

  // A word only in memos, a word in no item (every memo read), and a word
  // of the first item's description (many matches, the list capped).
  catalogue::ItemRecord first;
  cat.Fill(0, &first);
  std::string common = Plain(first, Field::kDescription);
  common = common.substr(0, common.find(' '));
  const std::string words[] = {"meissen", "zzyzx", common};

  std::printf("%-28s %12s %12s %8s %10s\n", "question", "store ms", "SQLite ms", "ratio", "matches");
  std::printf("%-28s %12.1f %12.1f %8.2f %10lld\n", "statistics", stats_ms, sqlite_stats_ms,
              stats_ms / sqlite_stats_ms, static_cast<long long>(totals.items));
  for (const std::string& word : words) {
    collection::SearchResults results;
    const double ms = MedianMs([&] {
      results = collection::SearchCatalogue(store, files.data(), collection::WordQuery(word));
    });
    int64_t sqlite_rows = 0;
    const double sqlite_ms =
        store_only ? 0 : MedianMs([&] { sqlite_rows = SqliteSearch(db, word); });
    if (!store_only && sqlite_rows != results.matched) {
      std::fprintf(stderr, "%s: store %lld matches, SQLite %lld\n", word.c_str(),
                   static_cast<long long>(results.matched), static_cast<long long>(sqlite_rows));
      ++failures;
    }
    std::printf("%-28s %12.1f %12.1f %8.2f %10lld%s\n", ("search \"" + word + "\"").c_str(), ms,
                sqlite_ms, ms / sqlite_ms, static_cast<long long>(results.matched),
                results.capped() ? " (list capped)" : "");
  }
  std::printf("heap kept by the statistics pass: %zu bytes at %d items, %zu bytes at %d items"
              " (%zu types, %zu makers)\n",
              held[0], sizes[0], held[1], sizes[1], totals.by_type.rows.size(),
              totals.by_maker.rows.size());
  files.Abandon();
  if (db != nullptr) sqlite3_close(db);
  fs::remove_all(work);
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zr::bench

int main(int argc, char** argv) {
  int32_t records = 1000000;
  uint64_t seed = 19;
  bool store_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--records" && i + 1 < argc) {
      records = std::atoi(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--store-only") {
      store_only = true;
    } else {
      std::fprintf(stderr, "usage: collection_bench [--records N] [--seed S] [--store-only]\n");
      return 2;
    }
  }
  if (records < 1) return 2;
  return zr::bench::Run(records, seed, store_only);
}
