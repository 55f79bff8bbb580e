/*
 * Treats the data file and its index files as one unit: they are opened, created, closed or
 * dropped together. Each way in starts with Close, so an object can be used again. Open and
 * OpenExisting finish an interrupted replacement before they touch the data file, and go on to the
 * index files only when it is open. Store calls return nothing here: their result is read from the
 * shared store right after each call, before another call can change it. A failure part-way runs
 * Close, which leaves fresh, unopened file objects behind.
 */
#include "apps/catalogue/catalogue_files.h"

#include "apps/catalogue/item_record.h"
#include "runtime/platform/file.h"
#include "runtime/platform/kill_point.h"
#include "runtime/platform/path.h"

namespace zr::catalogue {

std::string CataloguePath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // An empty dir must give the bare name: a "/" put before it would point to the root directory.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

CataloguePaths CataloguePaths::In(std::string_view dir) {
  CataloguePaths p;
  p.data = CataloguePath(dir, kDataFileName);
  for (int k = 0; k < kKeyCount; ++k) p.index[k] = CataloguePath(dir, kIndexFileNames[k]);
  return p;
}

CatalogueFiles::~CatalogueFiles() { Close(); }

bool CatalogueFiles::OpenIndexes(const CataloguePaths& paths) {
  for (int k = 0; k < kKeyCount; ++k) {
    const KeyDef& key = kKeyTable[k];
    store_.OpenIndex(*index_[k], paths.index[k], key.key_length, key.duplicates);
    if (!store_.success() || store_.pending_failure() != 0) {
      Close();
      return false;
    }
  }
  return true;
}

// Only kFailed stops the opening. The outcome is kept for replacement(), and the directory is
// taken from the data file's path alone.
bool CatalogueFiles::FinishReplacement(const CataloguePaths& paths) {
  replacement_ = store::FinishInterruptedReplacement(platform::DirectoryPart(paths.data));
  return replacement_.kind != store::ReplacementOutcome::Kind::kFailed;
}

bool CatalogueFiles::Open(const CataloguePaths& paths) {
  Close();
  if (!FinishReplacement(paths)) return false;
  store_.OpenDataFile(*data_, paths.data, kRecordLength);
  // Looked at before the status code: with a failure pending, a "file not found" status must not
  // lead on to Create.
  if (store_.pending_failure() != 0) {
    Close();
    return false;
  }
  if (store_.success()) return OpenIndexes(paths);
  // Only a data file that does not exist is made anew: any other reason to
  // fail (no access, too many open files) must never lead to emptying it.
  if (store_.status_code() != platform::kErrFileNotFound) return false;
  platform::KillPoint("catalogue: making a new one");
  return Create(paths);
}

bool CatalogueFiles::OpenExisting(const CataloguePaths& paths) {
  Close();
  if (!FinishReplacement(paths)) return false;
  store_.OpenDataFile(*data_, paths.data, kRecordLength);
  if (!store_.success() || store_.pending_failure() != 0) {
    Close();
    return false;
  }
  return OpenIndexes(paths);
}

bool CatalogueFiles::Create(const CataloguePaths& paths) {
  // Also reached from Open after its failed attempt; Close skips what is not open and puts new
  // objects in place.
  Close();
  store_.CreateDataFile(*data_, paths.data, kRecordLength);
  if (!store_.success() || store_.pending_failure() != 0) {
    Close();
    return false;
  }
  for (int k = 0; k < kKeyCount; ++k) {
    const KeyDef& key = kKeyTable[k];
    store_.CreateIndex(*index_[k], paths.index[k], key.key_length, key.duplicates);
    if (store_.pending_failure() != 0 || !index_[k]->is_open()) {
      Close();
      return false;
    }
  }
  return true;
}

// data_ and index_ are dereferenced everywhere without a null check, so new objects must follow
// each reset.
void CatalogueFiles::Renew() {
  for (auto& index : index_) index = std::make_unique<store::IndexFile>();
  data_ = std::make_unique<store::DataFile>();
}

void CatalogueFiles::Close() {
  for (auto& index : index_) {
    if (index->is_open()) store_.CloseIndex(*index);
  }
  if (data_->is_open()) store_.CloseDataFile(*data_);
  // The closed objects are dropped and replaced here, along with any that a failed close left
  // open.
  Abandon();
}

void CatalogueFiles::Abandon() {
  // An IndexFile dropped while open forgets its pages without writing them;
  // a DataFile dropped closes its file without writing the status record.
  for (auto& index : index_) index.reset();
  data_.reset();
  Renew();
}

}  // namespace zr::catalogue
