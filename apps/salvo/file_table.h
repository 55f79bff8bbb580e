// The recovery program's file table and the names of its work files.
//
// The table has one row per data file of the application: the data file's
// name, its record length, and up to two index files with key length and
// duplicates flag. The catalogue has one data file, KEEPSK1.DAT, with the
// index files KEEPSK1.K1 (key 1) and KEEPSK1.K2 (key 2), both key length 40
// and duplicates allowed. Every row carries two flags: listed (shown in the
// selection grid) and selected (to be processed), both on at start.
//
// Work files lie in the data directory. Their names are "SALVO._-_" with the
// seventh character the letter of the data file (A for the first) and the
// ninth "_" for the new data file or the letter of the index (A, B): the
// first data file is rebuilt as SALVO.A-_, its index files as SALVO.A-A and
// SALVO.A-B.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::salvo {

inline constexpr int kMaxDataFiles = 16;
inline constexpr int kMaxIndexesPerFile = 2;

struct IndexEntry {
  std::string name;     // up to 12 characters
  int key_number = 1;   // the dictionary key the index holds (1 or 2)
  int key_length = 0;   // 0: no such index
  bool duplicates = true;
};

struct DataFileEntry {
  std::string name;     // up to 12 characters
  int record_length = 0;
  std::vector<IndexEntry> indexes;  // in index order (pass 1, pass 2)
  bool listed = true;
  bool selected = true;
};

using FileTable = std::vector<DataFileEntry>;

// The catalogue's table, from the application dictionary.
FileTable CatalogueFileTable();

// The work file name of data file file_number (0-based) for index
// index_number (1 or 2), or for the new data file with index_number 0.
std::string WorkFileName(int file_number, int index_number);

// The data directory as the program uses it: leading and trailing blanks
// removed (inner blanks are part of a path here) and "/" added at the end
// when missing; the empty path stays empty (the current directory).
std::string NormaliseDataPath(std::string_view path);

}  // namespace zr::salvo
