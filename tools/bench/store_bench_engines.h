// The three sides of the store bench behind one interface: the record store
// (the catalogue's three files), SQLite 3 and LMDB.
//
// Each side keeps the same records under the same two keys:
//  - store: KEEPSK1.DAT with KEEPSK1.K1 and KEEPSK1.K2 (key length 40,
//    duplicates allowed), opened as the data-entry program opens them;
//  - SQLite: one table (id, k1, k2, rec) with an index on k1 and one on k2;
//    journal_mode=OFF, synchronous=OFF, exclusive locking, a 256 MiB cache
//    and a 2 GiB mmap_size; prepared statements; one transaction a task;
//  - LMDB: a main database of records by id and two sorted-duplicate
//    databases key -> id; no sync (MDB_NOSYNC, MDB_WRITEMAP); one write
//    transaction a task.
// None of them syncs anything to disk: the same durability as the store.
//
// Record ids are 1..N in the order of adding (the store's record numbers).
// A find returns the lowest id carrying the key, as the store's find key
// does with duplicates; a walk goes in key order, equal keys by id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "apps/catalogue/item_record.h"

namespace zr::bench {

// Receives the records of a walk.
class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  virtual void Visit(int32_t id, const catalogue::ItemRecord& record) = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;

  enum class Mode { kCreate, kRead, kWrite };
  // Opens the side's files in its directory: kCreate makes them new and
  // empty, kRead opens them for a task that only reads. False (see error())
  // when that fails.
  virtual bool Open(Mode mode) = 0;
  // Ends the task's transaction and closes the files.
  virtual bool Close() = 0;

  virtual bool Add(int32_t id, const catalogue::ItemRecord& record, std::string_view key1,
                   std::string_view key2) = 0;
  // The lowest id whose key 1 is key1, its record in *record; 0 when none.
  virtual int32_t Find(std::string_view key1, catalogue::ItemRecord* record) = 0;
  // Every record in key 1 order.
  virtual bool Walk(WalkVisitor& visitor) = 0;
  // Removes record id and its two keys.
  virtual bool Delete(int32_t id, std::string_view key1, std::string_view key2) = 0;

  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// dir must exist; each side keeps its files there. Without mapped_view the
// store moves every record and page by system calls.
// shared: the store in shared mode, as stations started with -SHARED run it.
std::unique_ptr<Engine> MakeStoreEngine(const std::string& dir, bool mapped_view,
                                        bool shared = false);
std::unique_ptr<Engine> MakeSqliteEngine(const std::string& dir);
std::unique_ptr<Engine> MakeLmdbEngine(const std::string& dir, int64_t map_bytes);

}  // namespace zr::bench
