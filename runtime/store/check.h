// Reading data and index files as they lie on disk, without the store, to
// show them and to verify them (the zrdump tool).
//
// The checker never trusts the file: every number read from it is bounds-
// checked, and whatever does not hold is reported as one fault line.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/store/file_format.h"

namespace zr::store {

// A whole record file in memory.
struct RecordFile {
  std::string path;
  std::vector<uint8_t> bytes;
  StatusRecord status;
  int32_t record_size = 0;  // from the status record, when usable
  int32_t records = 0;      // whole records in the file, record 0 included

  const uint8_t* record(int32_t n) const {
    return bytes.data() + static_cast<size_t>(n) * static_cast<size_t>(record_size);
  }
};

// Faults found, one line each, and warnings (things that look wrong but do
// not harm the files' upkeep).
struct CheckReport {
  std::vector<std::string> faults;
  std::vector<std::string> warnings;
  bool clean() const { return faults.empty(); }
  void Add(std::string fault) { faults.push_back(std::move(fault)); }
  void Warn(std::string warning) { warnings.push_back(std::move(warning)); }
};

// What the checker knows of the application's records: where an item
// record keeps its memo link and its text fields, and how a memo record
// looks (a status word of its own, the next link at a fixed place).
struct RecordLayout {
  struct TextField {
    std::string name;
    size_t offset = 0;  // of the length byte
    int length = 0;     // characters the field holds
    bool numeric = false;
  };
  int32_t record_size = 0;  // the layout applies to data files of this size
  size_t memo_link_offset = 0;
  size_t memo_next_offset = 0;
  std::vector<TextField> fields;
};

// One entry of an index: its key and the data record it names.
struct IndexEntry {
  std::string key;
  int32_t record = 0;
};

// Loads a record file and checks its status record: a record size of 20 to
// 4096 bytes, a file of whole records, the stored count equal to the
// records in the file. False (with a fault) when the file cannot be read or
// its record size is unusable; the other faults are only reported.
bool LoadRecordFile(const std::string& path, RecordFile* file, CheckReport* report);

// Follows the free chain: every link a record of the file, no cycle, its
// length the deleted count. Fills on_chain (indexed by record number).
void CheckFreeChain(const RecordFile& file, std::vector<bool>* on_chain, CheckReport* report);

// Checks a data file: status record, free chain, and that every record off
// the chain is in use (status word 0, or -2 for the application's memo
// records). Fills live with the numbers of the records whose status word is 0.
bool CheckDataFile(const std::string& path, RecordFile* file, std::vector<int32_t>* live,
                   CheckReport* report);

// Checks every item and memo record of a data file against the layout:
// memo links inside the file leading to memo records (not to an item, a
// deleted record or past the end), every chain free of loops and of records
// that another chain holds, length bytes within their fields. Numeric
// fields that do not read as numbers are warnings.
void CheckRecords(const RecordFile& data, const RecordLayout& layout, CheckReport* report);

// Checks an index file: record size 36 x L + 329, free chain, a root that
// is a page off the chain, keys in order (duplicates by unsigned record
// number; none without duplicates), every page but the root holding 18 to
// 36 items, all leaves at one depth, and every page either in the tree or on
// the free chain. Fills entries in key order. Whether an index allows
// duplicates is not in the file: the caller says so.
bool CheckIndexFile(const std::string& path, bool duplicates, std::vector<IndexEntry>* entries,
                    CheckReport* report);

// Checks that every live record has exactly one entry in the index under its
// key (the text field whose length byte is at key_offset, cut to the key
// length), and that every entry names a live record with that key.
void CheckIndexAgainstData(const RecordFile& data, const std::vector<int32_t>& live,
                           const std::vector<IndexEntry>& entries, int key_length,
                           size_t key_offset, const std::string& index_name,
                           CheckReport* report);

// The key a record carries in the text field whose length byte is at
// offset, cut to key_length; empty when the field lies outside the record.
std::string KeyFromRecord(const uint8_t* record, int32_t record_size, size_t offset,
                          int key_length);

// Prints a data file's status record and its records (offset, status word,
// hex and text).
void DumpDataFile(const RecordFile& file, std::ostream& out);
// Prints an index file's status record, its tree page by page (count,
// children, record numbers, keys) and its free pages.
void DumpIndexFile(const RecordFile& file, std::ostream& out);

// The zrdump command line: args without the program name. Returns the exit
// code (0 clean or done, 1 faults found or a file unreadable, 2 usage).
// layout (may be null): the application's records, checked in data files
// of its record size.
int ZrdumpMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const RecordLayout* layout = nullptr);

}  // namespace zr::store
