// The catalogue's three files and how a program opens them.
//
//   data file     KEEPSK1.DAT  item records and memo records, 255 bytes each
//   index file 1  KEEPSK1.K1   key 1 (TYPE_OF_ITEM)
//   index file 2  KEEPSK1.K2   key 2 (SOURCE_MFR)
//
// They lie in the data directory. Opening follows one rule for every
// program: open the data file, then both index files (key length 40,
// duplicates allowed). When the data file does not exist, all three are
// created: a new, empty catalogue. Before anything is opened, a replacement
// of the files that a killed program had decided is finished
// (store/replacement.h), so that no program opens a mix of old and new
// files; replacement() says what was done. An existing data file whose index file is
// missing or unreadable is a failure (the recovery program rebuilds index
// files), and so is any other failure; the files opened so far are closed
// again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "apps/catalogue/keys.h"
#include "runtime/store/replacement.h"
#include "runtime/store/store.h"

namespace zr::catalogue {

inline constexpr std::string_view kDataFileName = "KEEPSK1.DAT";
inline constexpr std::array<std::string_view, kKeyCount> kIndexFileNames = {"KEEPSK1.K1",
                                                                            "KEEPSK1.K2"};

// The most records the data file may hold (item and memo records together);
// adding stops when its used record count reaches this.
inline constexpr int32_t kMaxDataRecords = 0x7FFFFFFE;

// name inside dir ("/" added between them unless dir is empty or ends in one).
std::string CataloguePath(std::string_view dir, std::string_view name);

// Paths of the three files, data file first.
struct CataloguePaths {
  std::string data;
  std::array<std::string, kKeyCount> index;
  // The files of a data directory.
  static CataloguePaths In(std::string_view dir);
};

class CatalogueFiles {
 public:
  explicit CatalogueFiles(store::Store& store) : store_(store) { Renew(); }
  // Closes whatever is still open.
  ~CatalogueFiles();
  CatalogueFiles(const CatalogueFiles&) = delete;
  CatalogueFiles& operator=(const CatalogueFiles&) = delete;

  // Opens the files, creating all three when the data file does not exist.
  // False when they cannot all be opened or created (nothing stays open).
  bool Open(const CataloguePaths& paths);
  // Opens existing files only; false when any of them cannot be opened.
  bool OpenExisting(const CataloguePaths& paths);
  // Creates (or empties) all three.
  bool Create(const CataloguePaths& paths);
  // Closes the files through the store: status records and changed pages
  // are written.
  void Close();
  // Drops the files without writing anything (the files on disk keep what
  // was last written to them).
  void Abandon();

  bool is_open() const { return data_->is_open(); }
  // What the last Open or OpenExisting found of an interrupted replacement
  // (kFailed: the files were not opened).
  const store::ReplacementOutcome& replacement() const { return replacement_; }
  store::DataFile& data() { return *data_; }
  // Index file of key j (1 or 2).
  store::IndexFile& index(int key_number) { return *index_[key_number == 2 ? 1 : 0]; }

 private:
  bool OpenIndexes(const CataloguePaths& paths);
  void Renew();
  // Finishes an interrupted replacement in the files' directory; false when
  // one is pending and cannot be finished.
  bool FinishReplacement(const CataloguePaths& paths);

  store::Store& store_;
  std::unique_ptr<store::DataFile> data_;
  std::array<std::unique_ptr<store::IndexFile>, kKeyCount> index_;
  store::ReplacementOutcome replacement_;
};

}  // namespace zr::catalogue
