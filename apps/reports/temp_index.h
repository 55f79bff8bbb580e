// The report order: the temporary index TEMP1.IDX over the data file.
//
// Each run creates TEMP1.IDX (key length 40, duplicates allowed) in the
// current directory, replacing a file left by an earlier run, fills it with
// the first 40 characters of TYPE_OF_ITEM of every record in use (status
// word 0; memo and deleted records are left out, and so is a record that
// cannot be read), walks it from the first key not below "A" to its end,
// and closes and deletes it at the end of the run. Records whose type of
// item sorts below "A" (empty, or starting with a blank, digit or mark) are
// therefore never printed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/store/store.h"

namespace zr::reports {

inline constexpr std::string_view kTempIndexName = "TEMP1.IDX";
inline constexpr int kTempKeyLength = 40;
inline constexpr std::string_view kWalkStartKey = "A";

class TempIndex {
 public:
  explicit TempIndex(store::Store& store) : store_(store) {}
  // Closes and deletes the file when still open.
  ~TempIndex() { Remove(); }
  TempIndex(const TempIndex&) = delete;
  TempIndex& operator=(const TempIndex&) = delete;

  // Creates (or empties) the index at path; false when the file cannot be
  // made.
  bool Create(const std::string& path);
  // Adds the key of every record in use of data. abandon is asked after
  // each record; true stops the build and gives false.
  bool Build(store::DataFile& data, const std::function<bool()>& abandon);
  // The first record of the walk, then the following ones; 0 at the end.
  int32_t First();
  int32_t Next();
  // Closes and deletes the file (a failure to delete is ignored).
  void Remove();

  bool is_open() const { return index_.is_open(); }
  store::IndexFile& index() { return index_; }

 private:
  store::Store& store_;
  store::IndexFile index_;
  std::string path_;
};

}  // namespace zr::reports
