// The file-handle table: room for the files a program keeps open together
// (its data file, its index files and its support files).
//
// At start-up, after the cursor service and before the record store, the
// program installs the table: the process's open-file limit is raised to at
// least 255 handles. Its exit step puts back the limit found at start.
#pragma once

#include <cstdint>

namespace zr::store {

inline constexpr int kFileHandles = 255;

class FileHandleTable {
 public:
  FileHandleTable() = default;
  FileHandleTable(const FileHandleTable&) = delete;
  FileHandleTable& operator=(const FileHandleTable&) = delete;

  // Raises the limit to at least 255 handles. Returns 0, or the system's
  // error number when it cannot be raised that far (the limit is then as
  // high as the system allows).
  int Install();
  // Puts back the limit found by Install (nothing when not installed).
  void Restore();
  bool installed() const { return installed_; }

 private:
  bool installed_ = false;
  int64_t saved_ = 0;
};

}  // namespace zr::store
