#include "apps/reports/temp_index.h"

#include <errno.h>

#include <array>

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/item_record.h"
#include "runtime/platform/file.h"
#include "runtime/platform/lock_file.h"

namespace zr::reports {

bool TempIndex::Create(const std::string& dir) {
  const std::string name(kTempIndexName);
  const std::string stem = name.substr(0, name.find('.'));
  const std::string extension = name.substr(name.find('.'));
  auto path_of = [&](int n) {
    return catalogue::CataloguePath(dir,
                                    n == 1 ? name : stem + "-" + std::to_string(n) + extension);
  };
  // What killed runs left behind goes first; the files of runs at work are
  // held and stay.
  for (int n = 1; n <= kTempIndexNames; ++n) platform::LockFile::RemoveUnheld(path_of(n));
  for (int n = 1; n <= kTempIndexNames; ++n) {
    const std::string path = path_of(n);
    {
      // The name is this run's once the file is made; the store then makes
      // its index over that file. (The store treats a file it cannot create
      // as a failure that ends the program: a report says so in its own
      // words instead.)
      platform::File claim;
      const int rc = claim.CreateExclusive(path);
      if (rc != 0 && claim.last_errno() == EEXIST) continue;
      if (rc != 0) return false;
    }
    store_.CreateIndex(index_, path, kTempKeyLength, true);
    if (!index_.is_open() || store_.pending_failure() != 0) {
      platform::RemoveFile(path);
      return false;
    }
    // Held from here on, so that another run's clean-up leaves it alone.
    // Another run's clean-up that took the file in the moment before is
    // removing it: the name is given up (the file is not this run's to
    // remove any more) and the next one tried.
    if (!store_.HoldIndexFile(index_)) {
      store_.CloseIndex(index_);
      continue;
    }
    path_ = path;
    return true;
  }
  return false;
}

bool TempIndex::Build(store::DataFile& data, const std::function<bool()>& abandon) {
  catalogue::ItemRecord record;
  const int32_t last = store_.FileLength(data) - 1;
  for (int32_t number = 1; number <= last; ++number) {
    store_.GetRecord(data, number, record.bytes().data());
    if (store_.success() && store_.pending_failure() == 0 && record.status_word() == 0) {
      const std::string type = record.Text(catalogue::Field::kTypeOfItem);
      store::Key key(std::string_view(type).substr(0, kTempKeyLength));
      store_.AddKey(index_, number, key);
    }
    if (abandon && abandon()) return false;
  }
  return true;
}

int32_t TempIndex::First() {
  store::Key key(kWalkStartKey);
  int32_t number = 0;
  store_.SearchKey(index_, &number, key);
  return store_.success() ? number : 0;
}

int32_t TempIndex::Next() {
  store::Key key;
  int32_t number = 0;
  store_.NextKey(index_, &number, &key);
  return store_.success() ? number : 0;
}

void TempIndex::Remove() {
  if (!index_.is_open()) return;
  // Removed while still held (closing lets the hold go): the name cannot
  // meanwhile have become another run's.
  platform::RemoveFile(path_);
  store_.CloseIndex(index_);
  path_.clear();
}

}  // namespace zr::reports
