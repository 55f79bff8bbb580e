/*
 * Runs the same catalogue operations on the record store, SQLite and LMDB behind one Engine
 * interface. A session is Open in some mode, then Add, Find, Walk or Delete, then Close, whose
 * result counts as well because that is where the SQL and LMDB sessions commit. Those two put the
 * whole session into one transaction and do without syncs to the disk. Each engine keeps the text
 * of its first error in error_ and reports failure by returning false, or 0 from Find.
 */
#include "tools/bench/store_bench_engines.h"

#include <lmdb.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "apps/catalogue/catalogue_files.h"
#include "runtime/platform/clock.h"
#include "runtime/store/failure_ui.h"
#include "runtime/store/store.h"

namespace zr::bench {

namespace {

using catalogue::ItemRecord;
using catalogue::kRecordLength;

// ---- The record store ----

// Keeps what the fatal screen would show and returns instead of ending the
// program, so that the bench reports the failure as an error of its own.
class BenchFailureUi final : public store::FailureUi {
 public:
  void ShowRow(int /*row*/, std::string_view text) override {
    // Several rows end up in one message: "A" and then "B" give "A / B".
    if (!shown.empty()) shown += " / ";
    shown.append(text);
  }
  void ClearRow(int /*row*/) override {}
  int ReadKey() override { return -1; }
  // Control goes back into the store after this, so the flag is what tells Healthy that the store
  // gave up.
  void EndProgram(int /*exit_code*/) override { ended = true; }

  std::string shown;
  bool ended = false;
};

class StoreEngine final : public Engine {
 public:
  StoreEngine(const std::string& dir, bool mapped_view, bool shared)
      : paths_(catalogue::CataloguePaths::In(dir)), store_(clock_, ui_), files_(store_) {
    store_.set_use_file_view(mapped_view);
    store_.switches().shared_mode = shared;
    store_.switches().wait_for_locks = shared;
  }

  // Reading and writing open the files in the same way; only kCreate makes new ones.
  bool Open(Mode mode) override {
    const bool ok = mode == Mode::kCreate ? files_.Create(paths_) : files_.OpenExisting(paths_);
    return ok ? true : Failed("cannot open the store's files");
  }
  bool Close() override {
    // Health is checked after closing, so a failure raised while the files are closed still makes
    // the session fail.
    files_.Close();
    return Healthy();
  }
  bool Add(int32_t id, const ItemRecord& record, std::string_view key1,
           std::string_view key2) override {
    int32_t n = 0;
    store_.AddRecord(files_.data(), &n, record.bytes().data());
    store::Key k1(key1);
    store_.AddKey(files_.index(1), n, k1);
    store::Key k2(key2);
    store_.AddKey(files_.index(2), n, k2);
    // The caller's ids must match the numbers the store gives out, since Find and Walk report the
    // store's numbers. The check comes last, so on a mismatch the record and its keys have already
    // been passed to the store.
    if (n != id) return Failed("record number out of step");
    return Healthy();
  }
  int32_t Find(std::string_view key1, ItemRecord* record) override {
    store::Key k(key1);
    int32_t n = 0;
    store_.FindKey(files_.index(1), &n, k);
    // A key that is not there gives 0 without recording an error; a failed record read gives 0 and
    // records one.
    if (!store_.success()) return 0;
    store_.GetRecord(files_.data(), n, record->bytes().data());
    return Healthy() ? n : 0;
  }
  bool Walk(WalkVisitor& visitor) override {
    store::IndexFile& index = files_.index(1);
    store_.ResetKeyPosition(index);
    store::Key k;
    int32_t n = 0;
    for (;;) {
      store_.NextKey(index, &n, &k);
      // The loop stops when NextKey has no success, at the end of the index or on a failure;
      // Healthy below tells the two apart. record_ is overwritten at each step, so a visitor must
      // copy what it wants to keep.
      if (!store_.success()) break;
      store_.GetRecord(files_.data(), n, record_.bytes().data());
      visitor.Visit(n, record_);
    }
    return Healthy();
  }
  bool Delete(int32_t id, std::string_view key1, std::string_view key2) override {
    bool found = true;
    store::Key k1(key1);
    // The number goes in with the key because many records can share a key text. DeleteKey takes
    // it by pointer, so it is set again before the second call.
    int32_t n = id;
    store_.DeleteKey(files_.index(1), &n, k1);
    // Read straight after each call, since success() speaks of the latest operation. A missing key
    // does not stop the rest: the other key and the record are still deleted, and then the method
    // returns false.
    found = found && store_.success();
    store::Key k2(key2);
    n = id;
    store_.DeleteKey(files_.index(2), &n, k2);
    found = found && store_.success();
    store_.DeleteRecord(files_.data(), id);
    if (!found) return Failed("a key to delete was missing");
    return Healthy();
  }

 private:
  bool Healthy() {
    if (store_.pending_failure() == 0 && !ui_.ended) return true;
    return Failed(ui_.shown.empty() ? "store failure" : ui_.shown);
  }
  bool Failed(const std::string& what) {
    // Only the first error is kept, as later ones are often just its consequences.
    if (error_.empty()) error_ = what;
    return false;
  }

  // The order of these members matters: store_ is built from clock_ and ui_, and files_ from
  // store_, and they are destroyed in reverse.
  catalogue::CataloguePaths paths_;
  platform::SystemClock clock_;
  BenchFailureUi ui_;
  store::Store store_;
  catalogue::CatalogueFiles files_;
  ItemRecord record_;
};

// ---- SQLite 3 ----

class SqliteEngine final : public Engine {
 public:
  explicit SqliteEngine(const std::string& dir) : path_(dir + "/catalogue.sqlite") {}
  ~SqliteEngine() override { Release(); }

  bool Open(Mode mode) override {
    const bool create = mode == Mode::kCreate;
    if (create) std::remove(path_.c_str());
    if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) return Failed("open");
    // Without a journal or syncs, a broken-off session can leave the file unusable, which suits
    // only data that can be made again. The negative cache size counts KiB, so it is 256 MiB. Most
    // of these settings belong to the connection and must be repeated at each Open.
    const char* setup =
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE;"
        "PRAGMA cache_size=-262144; PRAGMA mmap_size=2147418112; PRAGMA temp_store=MEMORY;";
    if (!Exec(setup)) return false;
    if (create &&
        !Exec("CREATE TABLE items(id INTEGER PRIMARY KEY, k1 TEXT NOT NULL, k2 TEXT NOT NULL,"
              " rec BLOB NOT NULL);"
              "CREATE INDEX items_k1 ON items(k1); CREATE INDEX items_k2 ON items(k2);")) {
      return false;
    }
    // Prepared after the tables exist, because SQLite checks the names at this point. Find takes
    // the lowest id of a key. INDEXED BY makes the walk follow items_k1, whose entries are already
    // in order of k1 and id, so nothing is sorted and each record is fetched by its id.
    if (!Prepare("INSERT INTO items(id, k1, k2, rec) VALUES(?1, ?2, ?3, ?4)", &insert_) ||
        !Prepare("SELECT id, rec FROM items WHERE k1 = ?1 ORDER BY id LIMIT 1", &find_) ||
        !Prepare("SELECT id, rec FROM items INDEXED BY items_k1 ORDER BY k1, id", &walk_) ||
        !Prepare("DELETE FROM items WHERE id = ?1", &delete_)) {
      return false;
    }
    // Without this, each insert or delete would be a transaction of its own. Close commits it.
    return Exec("BEGIN");
  }
  bool Close() override {
    const bool ok = Exec("COMMIT");
    Release();
    return ok;
  }
  bool Add(int32_t id, const ItemRecord& record, std::string_view key1,
           std::string_view key2) override {
    // SQLITE_STATIC means SQLite makes no copy, so the caller's bytes must stay put until Step
    // returns. The bindings are replaced before the next step.
    sqlite3_bind_int(insert_, 1, id);
    sqlite3_bind_text(insert_, 2, key1.data(), static_cast<int>(key1.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 3, key2.data(), static_cast<int>(key2.size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert_, 4, record.bytes().data(), kRecordLength, SQLITE_STATIC);
    return Step(insert_, SQLITE_DONE);
  }
  int32_t Find(std::string_view key1, ItemRecord* record) override {
    sqlite3_bind_text(find_, 1, key1.data(), static_cast<int>(key1.size()), SQLITE_STATIC);
    int32_t id = 0;
    if (sqlite3_step(find_) == SQLITE_ROW) {
      id = sqlite3_column_int(find_, 0);
      // Copied before the reset, which ends the life of the column's memory.
      CopyRecord(find_, 1, record);
    }
    sqlite3_reset(find_);
    return id;
  }
  bool Walk(WalkVisitor& visitor) override {
    int rc = 0;
    while ((rc = sqlite3_step(walk_)) == SQLITE_ROW) {
      CopyRecord(walk_, 1, &record_);
      visitor.Visit(sqlite3_column_int(walk_, 0), record_);
    }
    sqlite3_reset(walk_);
    return rc == SQLITE_DONE ? true : Failed(sqlite3_errmsg(db_));
  }
  bool Delete(int32_t id, std::string_view /*key1*/, std::string_view /*key2*/) override {
    // The table's two indexes lose their entries with the row.
    sqlite3_bind_int(delete_, 1, id);
    if (!Step(delete_, SQLITE_DONE)) return false;
    // Deleting an id that does not exist also ends in SQLITE_DONE, so the row count has to show
    // whether something was deleted.
    return sqlite3_changes(db_) == 1 ? true : Failed("row to delete was missing");
  }

 private:
  static void CopyRecord(sqlite3_stmt* s, int column, ItemRecord* record) {
    const int n = sqlite3_column_bytes(s, column);
    const void* blob = sqlite3_column_blob(s, column);
    // A blob of any other length is not copied and leaves the record as it was.
    if (blob != nullptr && n == kRecordLength) std::memcpy(record->bytes().data(), blob, n);
  }
  bool Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // The text is copied first because sqlite3_free releases the message.
    const std::string text = message != nullptr ? message : "exec";
    sqlite3_free(message);
    return Failed(text);
  }
  bool Prepare(const char* sql, sqlite3_stmt** out) {
    if (sqlite3_prepare_v2(db_, sql, -1, out, nullptr) == SQLITE_OK) return true;
    return Failed(sqlite3_errmsg(db_));
  }
  bool Step(sqlite3_stmt* s, int want) {
    const int rc = sqlite3_step(s);
    // Reset on success and on failure alike: a statement that has been stepped takes no new
    // bindings until then.
    sqlite3_reset(s);
    return rc == want ? true : Failed(sqlite3_errmsg(db_));
  }
  bool Failed(const std::string& what) {
    if (error_.empty()) error_ = "SQLite: " + what;
    return false;
  }
  void Release() {
    // Statements go before the connection, since sqlite3_close refuses while one is left.
    // Finalizing a null pointer does nothing, so this also clears up after an Open that failed
    // half way and can run again in the destructor.
    for (sqlite3_stmt** s : {&insert_, &find_, &walk_, &delete_}) {
      sqlite3_finalize(*s);
      *s = nullptr;
    }
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* find_ = nullptr;
  sqlite3_stmt* walk_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  ItemRecord record_;
};

// ---- LMDB ----

class LmdbEngine final : public Engine {
 public:
  LmdbEngine(const std::string& dir, int64_t map_bytes) : dir_(dir), map_bytes_(map_bytes) {}
  ~LmdbEngine() override { Release(); }

  bool Open(Mode mode) override {
    if (mode == Mode::kCreate) {
      std::remove((dir_ + "/data.mdb").c_str());
      std::remove((dir_ + "/lock.mdb").c_str());
    }
    // The limits on databases and map size are set before the environment is opened. The chain
    // stops at the first failure, and Release frees what had been made by then.
    if (!Ok(mdb_env_create(&env_)) || !Ok(mdb_env_set_maxdbs(env_, 4)) ||
        !Ok(mdb_env_set_mapsize(env_, static_cast<size_t>(map_bytes_))) ||
        !Ok(mdb_env_open(env_, dir_.c_str(), MDB_NOSYNC | MDB_WRITEMAP, 0644)) ||
        !Ok(mdb_txn_begin(env_, nullptr, mode == Mode::kRead ? MDB_RDONLY : 0, &txn_))) {
      return false;
    }
    const unsigned create = mode == Mode::kCreate ? MDB_CREATE : 0;
    // The key databases hold many ids under one key text, all 4 bytes long and compared as
    // integers. Compared byte by byte on a little-endian machine, 256 would come before 1.
    const unsigned dup = create | MDB_DUPSORT | MDB_DUPFIXED | MDB_INTEGERDUP;
    if (!Ok(mdb_dbi_open(txn_, "records", create | MDB_INTEGERKEY, &records_)) ||
        !Ok(mdb_dbi_open(txn_, "key1", dup, &key1_)) ||
        !Ok(mdb_dbi_open(txn_, "key2", dup, &key2_)) ||
        !Ok(mdb_cursor_open(txn_, key1_, &cursor_))) {
      return false;
    }
    return true;
  }
  bool Close() override {
    // Needs an Open that succeeded. The cursor belongs to the transaction and is closed before it
    // ends. The commit frees the transaction even when it fails, so txn_ is cleared to keep
    // Release from aborting it a second time.
    mdb_cursor_close(cursor_);
    cursor_ = nullptr;
    const int rc = mdb_txn_commit(txn_);
    txn_ = nullptr;
    Release();
    return Ok(rc);
  }
  bool Add(int32_t id, const ItemRecord& record, std::string_view key1,
           std::string_view key2) override {
    auto number = static_cast<uint32_t>(id);
    MDB_val k{sizeof number, &number};
    // MDB_val has no const form, hence the casts; mdb_put only reads these bytes. With MDB_APPEND
    // an id not above the last one is refused with MDB_KEYEXIST.
    MDB_val v{static_cast<size_t>(kRecordLength), const_cast<uint8_t*>(record.bytes().data())};
    // Ids come in ascending order: appended at the end of the main tree.
    if (!Ok(mdb_put(txn_, records_, &k, &v, MDB_APPEND))) return false;
    MDB_val id_val{sizeof number, &number};
    MDB_val k1{key1.size(), const_cast<char*>(key1.data())};
    if (!Ok(mdb_put(txn_, key1_, &k1, &id_val, 0))) return false;
    MDB_val k2{key2.size(), const_cast<char*>(key2.data())};
    return Ok(mdb_put(txn_, key2_, &k2, &id_val, 0));
  }
  int32_t Find(std::string_view key1, ItemRecord* record) override {
    MDB_val k{key1.size(), const_cast<char*>(key1.data())};
    MDB_val id_val;
    // MDB_SET lands on the first id stored under the key, which is the lowest.
    if (mdb_cursor_get(cursor_, &k, &id_val, MDB_SET) != 0) return 0;
    uint32_t number = 0;
    // Copied rather than read through a cast pointer, since the data in the map need not be
    // aligned for an integer.
    std::memcpy(&number, id_val.mv_data, sizeof number);
    MDB_val rk{sizeof number, &number};
    MDB_val rv;
    if (!Ok(mdb_get(txn_, records_, &rk, &rv))) return 0;
    if (rv.mv_size == static_cast<size_t>(kRecordLength)) {
      std::memcpy(record->bytes().data(), rv.mv_data, kRecordLength);
    }
    return static_cast<int32_t>(number);
  }
  bool Walk(WalkVisitor& visitor) override {
    MDB_val k;
    MDB_val id_val;
    int rc = mdb_cursor_get(cursor_, &k, &id_val, MDB_FIRST);
    while (rc == 0) {
      uint32_t number = 0;
      std::memcpy(&number, id_val.mv_data, sizeof number);
      MDB_val rk{sizeof number, &number};
      MDB_val rv;
      if (!Ok(mdb_get(txn_, records_, &rk, &rv))) return false;
      if (rv.mv_size == static_cast<size_t>(kRecordLength)) {
        std::memcpy(record_.bytes().data(), rv.mv_data, kRecordLength);
      }
      visitor.Visit(static_cast<int32_t>(number), record_);
      // MDB_NEXT goes through the ids of one key before moving to the next key. Running out gives
      // MDB_NOTFOUND, the normal end, and so does an empty database at MDB_FIRST.
      rc = mdb_cursor_get(cursor_, &k, &id_val, MDB_NEXT);
    }
    return rc == MDB_NOTFOUND ? true : Ok(rc);
  }
  bool Delete(int32_t id, std::string_view key1, std::string_view key2) override {
    auto number = static_cast<uint32_t>(id);
    MDB_val rk{sizeof number, &number};
    if (!Ok(mdb_del(txn_, records_, &rk, nullptr))) return false;
    MDB_val id_val{sizeof number, &number};
    MDB_val k1{key1.size(), const_cast<char*>(key1.data())};
    // Passing the id removes just that pair: with ids 3, 7 and 9 under a key, deleting 7 leaves 3
    // and 9. A null value would remove them all.
    if (!Ok(mdb_del(txn_, key1_, &k1, &id_val))) return false;
    MDB_val k2{key2.size(), const_cast<char*>(key2.data())};
    return Ok(mdb_del(txn_, key2_, &k2, &id_val));
  }

 private:
  bool Ok(int rc) {
    if (rc == 0) return true;
    if (error_.empty()) error_ = std::string("LMDB: ") + mdb_strerror(rc);
    return false;
  }
  void Release() {
    // Goes from the inside out: cursor, transaction, environment. A transaction still held here
    // was never committed, so its changes are dropped.
    if (cursor_ != nullptr) mdb_cursor_close(cursor_);
    cursor_ = nullptr;
    if (txn_ != nullptr) mdb_txn_abort(txn_);
    txn_ = nullptr;
    if (env_ != nullptr) mdb_env_close(env_);
    env_ = nullptr;
  }

  std::string dir_;
  int64_t map_bytes_;
  MDB_env* env_ = nullptr;
  MDB_txn* txn_ = nullptr;
  MDB_dbi records_ = 0;
  MDB_dbi key1_ = 0;
  MDB_dbi key2_ = 0;
  MDB_cursor* cursor_ = nullptr;
  ItemRecord record_;
};

}  // namespace

// Opens no files yet; that waits for Open, which can be called again after Close for the next
// task.
std::unique_ptr<Engine> MakeStoreEngine(const std::string& dir, bool mapped_view, bool shared) {
  return std::make_unique<StoreEngine>(dir, mapped_view, shared);
}

std::unique_ptr<Engine> MakeSqliteEngine(const std::string& dir) {
  return std::make_unique<SqliteEngine>(dir);
}

// The directory must exist already, as LMDB does not make it. map_bytes limits the size of the
// whole database; when it is used up, Add fails with MDB_MAP_FULL.
std::unique_ptr<Engine> MakeLmdbEngine(const std::string& dir, int64_t map_bytes) {
  return std::make_unique<LmdbEngine>(dir, map_bytes);
}

}  // namespace zr::bench
