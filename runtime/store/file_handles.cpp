/*
 * Saves the open-file limit before raising it; a repeated Install keeps the first saved value,
 * which Restore puts back once.
 */
#include "runtime/store/file_handles.h"

#include "runtime/platform/file.h"

namespace zr::store {

int FileHandleTable::Install() {
  if (!installed_) saved_ = platform::OpenFileLimit();
  installed_ = true;
  return platform::RaiseOpenFileLimit(kFileHandles);
}

void FileHandleTable::Restore() {
  if (!installed_) return;
  installed_ = false;
  if (saved_ > 0) platform::SetOpenFileLimit(saved_);
}

}  // namespace zr::store
