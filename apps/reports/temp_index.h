// The report order: the temporary index TEMP1.IDX over the data file.
//
// Each run creates its own index file (key length 40, duplicates allowed)
// in the user's private work directory, under the first of the names
// TEMP1.IDX, TEMP1-2.IDX, TEMP1-3.IDX, ... under which nothing lies. It is
// made with O_CREAT|O_EXCL|O_NOFOLLOW: a file another run uses or a link
// planted under a name is skipped, never followed, emptied or removed. Two
// runs at once never share a file. While the run lasts it holds a lock on
// its whole file (Store::HoldIndexFile), which goes with the process however
// it ends; so before it picks a name, a run removes the files of those
// names that no run holds (regular files of this user only, never a link:
// platform::LockFile::RemoveUnheld), which is what runs that were killed
// leave behind.
//
// It fills it with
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
// The names tried: TEMP1.IDX and TEMP1-2.IDX up to this number.
inline constexpr int kTempIndexNames = 1000;

class TempIndex {
 public:
  explicit TempIndex(store::Store& store) : store_(store) {}
  // Closes and deletes the file when still open.
  ~TempIndex() { Remove(); }
  TempIndex(const TempIndex&) = delete;
  TempIndex& operator=(const TempIndex&) = delete;

  // Creates the index under a name of its own in dir; false when no file
  // can be made there.
  bool Create(const std::string& dir);
  // The file's path while it is open.
  const std::string& path() const { return path_; }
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
