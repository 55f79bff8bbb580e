// durable_bench: what a durable confirmed operation costs the data-entry
// program, against the store holding its changes back and against SQLite 3
// committing one transaction per operation.
//
//   durable_bench [--dir DIR] [--base N] [--ops M]
//
// A catalogue of N items (default 20,000) is made first (not timed). Then
// each side carries out M confirmed operations (default 300), the way the
// program does them after F10: add an item with both keys, edit the item
// just added (its record rewritten), and every fourth operation deletes
// one with both keys.
//   held back  the store as before: changes reach the files at close;
//   durable    the store with Store::MakeDurable after every operation
//              (changed pages, status records, appended records, then
//              fdatasync of each changed file), as the program does before
//              it waits for the next key;
//   SQLite     one table with two indexes, journal_mode=WAL,
//              synchronous=FULL, one committed transaction per operation.
// Prints the time per operation of each side and the ratios. DIR decides
// the disk (default: a directory under the current one; a tmpfs makes the
// syncs free).
#include <sqlite3.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/item_record.h"
#include "runtime/platform/clock.h"
#include "runtime/store/store.h"
#include "tools/bench/store_bench_data.h"

namespace zr::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietUi final : public store::FailureUi {
 public:
  void ShowRow(int, std::string_view text) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  void ClearRow(int) override {}
  int ReadKey() override { return -1; }
  void EndProgram(int) override { std::exit(1); }
};

struct Args {
  std::string dir = "durable_bench.work";
  int32_t base = 20000;
  int32_t ops = 300;
};

void StoreSide(const Args& a, const Catalogue& data, bool durable, double* seconds) {
  const std::string dir = a.dir + (durable ? "/durable" : "/held");
  fs::create_directories(dir);
  platform::SystemClock clock;
  QuietUi ui;
  store::Store store(clock, ui);
  catalogue::CatalogueFiles files(store);
  const catalogue::CataloguePaths paths = catalogue::CataloguePaths::In(dir);
  files.Create(paths);
  catalogue::ItemRecord record;
  for (int32_t i = 0; i < a.base; ++i) {
    data.Fill(i, &record);
    int32_t n = 0;
    store.AddRecord(files.data(), &n, record.bytes().data());
    store::Key k1(data.TypeKey(i)), k2(data.MakerKey(i));
    store.AddKey(files.index(1), n, k1);
    store.AddKey(files.index(2), n, k2);
  }
  files.Close();
  files.OpenExisting(paths);
  store.MakeDurable();
  const Clock::time_point start = Clock::now();
  int32_t last = 0;
  for (int32_t op = 0; op < a.ops; ++op) {
    const int32_t i = a.base + op;
    data.Fill(i, &record);
    store::Key k1(data.TypeKey(i)), k2(data.MakerKey(i));
    if (op % 4 == 3) {
      int32_t n = last;
      store.DeleteRecord(files.data(), last);
      store::Key d1(data.TypeKey(i - 1)), d2(data.MakerKey(i - 1));
      store.DeleteKey(files.index(1), &n, d1);
      n = last;
      store.DeleteKey(files.index(2), &n, d2);
    } else {
      store.AddRecord(files.data(), &last, record.bytes().data());
      store.AddKey(files.index(1), last, k1);
      store.AddKey(files.index(2), last, k2);
      store.PutRecord(files.data(), last, record.bytes().data());
    }
    if (durable) store.MakeDurable();
  }
  const Clock::time_point stop = Clock::now();
  files.Close();
  *seconds = std::chrono::duration<double>(stop - start).count();
}

bool Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
  std::fprintf(stderr, "SQLite: %s\n", error != nullptr ? error : "?");
  sqlite3_free(error);
  return false;
}

bool SqliteSide(const Args& a, const Catalogue& data, double* seconds) {
  const std::string dir = a.dir + "/sqlite";
  fs::create_directories(dir);
  const std::string path = dir + "/catalogue.db";
  fs::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;") &&
            Exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, k1 TEXT, k2 TEXT, rec BLOB);"
                     "CREATE INDEX i1 ON items(k1); CREATE INDEX i2 ON items(k2);");
  sqlite3_stmt* add = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?,?,?,?)", -1, &add, nullptr) == 0 &&
       sqlite3_prepare_v2(db, "UPDATE items SET rec=? WHERE id=?", -1, &put, nullptr) == 0 &&
       sqlite3_prepare_v2(db, "DELETE FROM items WHERE id=?", -1, &del, nullptr) == 0;
  catalogue::ItemRecord record;
  auto insert = [&](int32_t i) {
    data.Fill(i, &record);
    sqlite3_bind_int(add, 1, i + 1);
    sqlite3_bind_text(add, 2, data.TypeKey(i).data(), kKeyChars, SQLITE_STATIC);
    sqlite3_bind_text(add, 3, data.MakerKey(i).data(), kKeyChars, SQLITE_STATIC);
    sqlite3_bind_blob(add, 4, record.bytes().data(), catalogue::kRecordLength, SQLITE_STATIC);
    const bool done = sqlite3_step(add) == SQLITE_DONE;
    sqlite3_reset(add);
    return done;
  };
  ok = ok && Exec(db, "BEGIN");
  for (int32_t i = 0; ok && i < a.base; ++i) ok = insert(i);
  ok = ok && Exec(db, "COMMIT");
  const Clock::time_point start = Clock::now();
  for (int32_t op = 0; ok && op < a.ops; ++op) {
    const int32_t i = a.base + op;
    ok = Exec(db, "BEGIN");
    if (op % 4 == 3) {
      sqlite3_bind_int(del, 1, i);
      ok = ok && sqlite3_step(del) == SQLITE_DONE;
      sqlite3_reset(del);
    } else {
      ok = ok && insert(i);
      sqlite3_bind_blob(put, 1, record.bytes().data(), catalogue::kRecordLength, SQLITE_STATIC);
      sqlite3_bind_int(put, 2, i + 1);
      ok = ok && sqlite3_step(put) == SQLITE_DONE;
      sqlite3_reset(put);
    }
    ok = ok && Exec(db, "COMMIT");
  }
  const Clock::time_point stop = Clock::now();
  sqlite3_finalize(add);
  sqlite3_finalize(put);
  sqlite3_finalize(del);
  sqlite3_close(db);
  *seconds = std::chrono::duration<double>(stop - start).count();
  return ok;
}

int Main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--dir" && i + 1 < argc) {
      a.dir = argv[++i];
    } else if (arg == "--base" && i + 1 < argc) {
      a.base = static_cast<int32_t>(std::atol(argv[++i]));
    } else if (arg == "--ops" && i + 1 < argc) {
      a.ops = static_cast<int32_t>(std::atol(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: durable_bench [--dir DIR] [--base N] [--ops M]\n");
      return 2;
    }
  }
  if (a.base < 1 || a.ops < 4) return 2;
  fs::create_directories(a.dir);
  struct statfs fs_info {};
  statfs(a.dir.c_str(), &fs_info);
  const Catalogue data(a.base + a.ops, 1);
  double held = 0, durable = 0, sqlite = 0;
  StoreSide(a, data, false, &held);
  StoreSide(a, data, true, &durable);
  const bool sqlite_ok = SqliteSide(a, data, &sqlite);
  fs::remove_all(a.dir);
  const double per = 1e6 / a.ops;
  std::printf("confirmed operations: %d over %d items in %s (file system 0x%lx)\n", a.ops, a.base,
              a.dir.c_str(), static_cast<unsigned long>(fs_info.f_type));
  std::printf("%-10s %12s %10s\n", "side", "us per op", "ratio");
  std::printf("%-10s %12.1f %10.2f\n", "held back", held * per, 1.0);
  std::printf("%-10s %12.1f %10.2f\n", "durable", durable * per, durable / held);
  if (sqlite_ok) {
    std::printf("%-10s %12.1f %10.2f\n", "SQLite", sqlite * per, sqlite / held);
    std::printf("durable store / SQLite FULL: %.2f\n", durable / sqlite);
  }
  return sqlite_ok ? 0 : 1;
}

}  // namespace
}  // namespace zr::bench

int main(int argc, char** argv) { return zr::bench::Main(argc, argv); }
