// Sorting the keys of a large import in bounded memory.
//
// Adding keys to a B-tree in the order of their records touches pages all
// over the tree; adding them in key order walks the tree once from left to
// right, so every page is read and written about once. The sorter collects
// (key, record number) entries, sorts each run of a fixed size in memory,
// spills the run to a scratch file, and at the end merges the runs. Entries
// come out in index order: by key (bytes compared as unsigned characters,
// a prefix first), then by record number compared as unsigned. A full run is
// sorted and written on a thread of its own while the next run fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/platform/file.h"

namespace zr::catalogue::csv {

class KeySorter {
 public:
  static constexpr size_t kMaxKey = 41;
  static constexpr size_t kDefaultRunEntries = size_t{1} << 16;

  // spill_path: the scratch file, made only when the entries do not fit one
  // run, and removed when the sorter goes.
  explicit KeySorter(std::string spill_path, size_t run_entries = kDefaultRunEntries);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Adds an entry (the key cut to 41 characters). False when the scratch
  // file cannot be written (error() says why).
  bool Add(std::string_view key, int32_t number);
  // Hands every entry to each, in index order, until each returns false.
  // False on a scratch-file error or when each stopped early. The sorter is
  // empty afterwards.
  bool Drain(const std::function<bool(std::string_view key, int32_t number)>& each);

  int64_t size() const { return total_; }
  const std::string& error() const { return error_; }

  struct Entry {
    uint8_t length = 0;
    char chars[kMaxKey] = {};
    int32_t number = 0;
    std::string_view key() const { return std::string_view(chars, length); }
  };

 private:
  struct Run {
    int64_t offset;  // first byte in the scratch file
    int64_t count;
  };
  // Hands the full run to the spill thread (after the one before is done).
  bool Spill();
  // Waits for the spill thread; false when it failed.
  bool WaitForSpill();
  // Sorts and writes spilling_ (on the spill thread).
  void WriteRun();
  bool Fail(const std::string& what, int code);
  void RemoveSpill();

  std::string spill_path_;
  size_t run_entries_;
  std::vector<Entry> entries_;
  std::vector<Entry> spilling_;  // the run being written
  std::thread spiller_;
  std::vector<Run> runs_;
  platform::File spill_;
  int64_t spill_end_ = 0;
  int64_t total_ = 0;
  std::string error_;
};

// Index order of two entries.
bool operator<(const KeySorter::Entry& a, const KeySorter::Entry& b);

}  // namespace zr::catalogue::csv
