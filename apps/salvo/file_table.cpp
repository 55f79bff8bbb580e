/*
 * Builds the list of data files to recover from the catalogue's key table, and makes the work file
 * names and the data path that go with it.
 */
#include "apps/salvo/file_table.h"

#include "apps/catalogue/catalogue_files.h"
#include "apps/catalogue/item_record.h"
#include "apps/catalogue/keys.h"

namespace zr::salvo {

FileTable CatalogueFileTable() {
  DataFileEntry entry;
  entry.name = std::string(catalogue::kDataFileName);
  entry.record_length = catalogue::kRecordLength;
  for (const catalogue::KeyDef& key : catalogue::kKeyTable) {
    IndexEntry index;
    // Key numbers start at 1, the name array at 0.
    index.name = std::string(catalogue::kIndexFileNames[static_cast<size_t>(key.number - 1)]);
    index.key_number = key.number;
    index.key_length = key.key_length;
    index.duplicates = key.duplicates;
    entry.indexes.push_back(index);
  }
  return {entry};
}

std::string WorkFileName(int file_number, int index_number) {
  std::string name = "SALVO._-_";
  // File 0 gives A and file 15 gives P; below, index 2 gives B.
  name[6] = static_cast<char>('A' + file_number);
  name[8] = index_number == 0 ? '_' : static_cast<char>('A' + index_number - 1);
  return name;
}

std::string NormaliseDataPath(std::string_view path) {
  const size_t first = path.find_first_not_of(' ');
  // Blanks alone count as empty; adding a slash would turn them into the root directory.
  if (first == std::string_view::npos) return "";
  const size_t last = path.find_last_not_of(' ');
  std::string out(path.substr(first, last - first + 1));
  if (out.back() != '/') out.push_back('/');
  return out;
}

}  // namespace zr::salvo
