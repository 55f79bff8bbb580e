/*
 * Reads a data or index file whole into memory and then verifies or prints it, without going
 * through the store. LoadRecordFile comes first, because the record size and record count it puts
 * in the RecordFile set the bounds for the later steps. CheckFreeChain then marks the deleted
 * records, and the data, index and memo checks use those marks to tell them from records in use.
 * Faults gather as lines in a shared CheckReport, and checking goes on where it can, so one run
 * may show several. ZrdumpMain chooses between dumping one file and RunCheck, which turns the
 * report into text and an exit code.
 */
#include "runtime/store/check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <utility>

#include "runtime/platform/file.h"
#include "runtime/platform/standard_options.h"
#include "runtime/platform/path.h"
#include "runtime/store/replacement.h"
#include "runtime/store/store.h"

namespace zr::store {

namespace {

std::string Num(int64_t v) { return std::to_string(v); }

// Key text for showing: printable characters as they are, others as \xHH.
std::string Shown(std::string_view key) {
  std::string out;
  for (unsigned char c : key) {
    // The loop variable is unsigned, so bytes of 128 and above compare as large values and are
    // escaped too. Byte 7 comes out as \x07, while a backslash in the key stays as it is.
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Gives -1, 0 or 1. With duplicates, equal keys rank by record number taken as unsigned, so record
// 5 comes before record -1. Without duplicates equal keys give 0, which Emit reports as an order
// fault.
int CompareEntries(const IndexEntry& a, const IndexEntry& b, bool duplicates) {
  const int c = a.key.compare(b.key) ;
  // std::string compares char_traits<char>, which orders as unsigned char.
  if (c != 0) return c < 0 ? -1 : 1;
  if (!duplicates) return 0;
  const auto x = static_cast<uint32_t>(a.record);
  const auto y = static_cast<uint32_t>(b.record);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Walks the tree from the root, depth first, in key order.
class TreeWalk {
 public:
  // Keeps references to file and on_chain, so both must outlive the walk. on_chain needs an
  // element for each record of the file, which is how CheckFreeChain leaves it.
  TreeWalk(const RecordFile& file, int key_length, bool duplicates,
           const std::vector<bool>& on_chain, CheckReport* report,
           std::vector<IndexEntry>* entries)
      : file_(file),
        key_length_(key_length),
        duplicates_(duplicates),
        on_chain_(on_chain),
        report_(report),
        entries_(entries),
        seen_(static_cast<size_t>(file.records), false) {}

  void Run(int32_t root) { Visit(root, 1, true); }
  const std::vector<bool>& seen() const { return seen_; }

 private:
  // Recursion ends even on a damaged tree, because seen_ lets the children of a page be visited
  // once at most. Faults that make a page unusable return at once; lesser ones are reported and
  // the walk goes on below the page.
  void Visit(int32_t page, int depth, bool is_root) {
    const std::string where = "page " + Num(page);
    // The page number comes from the file and is about to index seen_, on_chain_ and the file's
    // bytes, so this test must stay first. Page 0 is the status record and is refused as well.
    if (page <= 0 || page >= file_.records) {
      report_->Add(where + ": not a page of the file (records 1 to " + Num(file_.records - 1) +
                   ")");
      return;
    }
    if (seen_[static_cast<size_t>(page)]) {
      report_->Add(where + ": reached twice in the tree");
      return;
    }
    // Set before the page is decoded, so an undecodable page still counts as reached and
    // CheckIndexFile does not report it a second time as lying outside the tree. Pages below it
    // stay unvisited and can be reported there.
    seen_[static_cast<size_t>(page)] = true;
    if (on_chain_[static_cast<size_t>(page)]) report_->Add(where + ": in the tree and on the free chain");
    // Bounds the nesting of calls. Without it, a file whose pages hang in one long line would
    // recurse once for each page.
    if (depth > kMaxPathDepth) {
      report_->Add(where + ": deeper than " + Num(kMaxPathDepth) + " levels");
      return;
    }
    Page p;
    if (!DecodePage(file_.record(page), key_length_, false, &p)) {
      report_->Add(where + ": not a valid page (item count above 36 or a key longer than " +
                   Num(key_length_) + ")");
      return;
    }
    // An empty tree is stored as root 0 and not walked at all, so a root page that exists must
    // hold an item. The root is exempt from the lower limit of 18 in the next test.
    if (is_root && p.count == 0) report_->Add(where + ": the root holds no item");
    if (!is_root && (p.count < kHalfPage || p.count > kPageItems)) {
      report_->Add(where + ": holds " + Num(p.count) + " items (18 to 36 expected)");
    }
    const bool leaf = p.IsLeaf();
    if (!leaf) {
      for (int i = 0; i <= p.count; ++i) {
        // An inner page of n items has n + 1 children, numbered 0 to n. A missing one is reported
        // here and skipped in the visiting loop, so it is not reported again as page 0.
        if (p.child(i) == 0) {
          report_->Add(where + ": item " + Num(i) + " has no child in an inner page");
        }
      }
    }
    if (leaf) {
      // Depth counts from 1, so 0 means that no leaf has been met yet. The first leaf in key order
      // sets the depth that later leaves are compared with.
      if (leaf_depth_ == 0) leaf_depth_ = depth;
      if (depth != leaf_depth_) {
        report_->Add(where + ": a leaf at depth " + Num(depth) + ", others at depth " +
                     Num(leaf_depth_));
      }
    }
    // Items count from 1 and children from 0. A page of two items is walked as child 0, item 1,
    // child 1, item 2, child 2, which yields the keys of the whole tree in ascending order.
    for (int i = 0; i <= p.count; ++i) {
      if (i > 0) Emit(p.items[i], page, i);
      if (!leaf && p.child(i) != 0) Visit(p.child(i), depth + 1, false);
    }
  }

  void Emit(const PageItem& item, int32_t page, int i) {
    // The key is stored with its length in byte 0 and its text from byte 1, so its end comes from
    // that length byte and not from a terminator.
    IndexEntry e{std::string(reinterpret_cast<const char*>(item.key + 1), item.key[0]),
                 item.record};
    if (!entries_->empty()) {
      // Compares with the last entry of the whole walk, not of this page, so order is verified
      // across page borders too. An entry out of order is still added: for keys A, C, B, D only B
      // is reported.
      const IndexEntry& before = entries_->back();
      if (CompareEntries(before, e, duplicates_) >= 0) {
        report_->Add("page " + Num(page) + " item " + Num(i) + ": key \"" + Shown(e.key) +
                     "\" (record " + Num(e.record) + ") does not follow \"" + Shown(before.key) +
                     "\" (record " + Num(before.record) + ")" +
                     (duplicates_ ? "" : " in an index without duplicates"));
      }
    }
    entries_->push_back(std::move(e));
  }

  const RecordFile& file_;
  int key_length_;
  bool duplicates_;
  const std::vector<bool>& on_chain_;
  CheckReport* report_;
  std::vector<IndexEntry>* entries_;
  std::vector<bool> seen_;
  int leaf_depth_ = 0;
};

}  // namespace

bool LoadRecordFile(const std::string& path, RecordFile* file, CheckReport* report) {
  file->path = path;
  file->bytes.clear();
  platform::File f;
  int rc = f.OpenReadOnly(path);
  int64_t size = 0;
  if (rc == 0) rc = f.Size(&size);
  // An empty file skips the read and falls through to the fault for a file shorter than a status
  // record.
  if (rc == 0) {
    file->bytes.resize(static_cast<size_t>(size));
    if (size > 0) rc = f.ReadAt(0, file->bytes.data(), file->bytes.size());
  }
  if (rc != 0) {
    // The system's reason (strerror) when it has one: "Permission denied".
    const int err = f.last_errno() != 0 ? f.last_errno() : platform::ProbeReadable(path);
    report->Add(path + ": cannot be read (" +
                (err != 0 ? platform::ErrnoText(err) : std::string(CodeText(rc))) + ")");
    return false;
  }
  if (file->bytes.size() < kStatusBytes) {
    report->Add(path + ": " + Num(size) + " bytes, shorter than a status record");
    return false;
  }
  file->status = DecodeStatus(file->bytes.data());
  const int32_t r = file->status.record_size;
  // The record size divides the byte count below and scales the offset of each record, so an
  // unusable value ends the load here. A zero let through would divide by zero.
  if (r < kMinRecordSize || r > kMaxRecordSize) {
    report->Add(path + ": record size " + Num(r) + " outside 20 to 4096");
    return false;
  }
  file->record_size = r;
  const auto bytes = static_cast<int64_t>(file->bytes.size());
  // Division drops a partial record at the end: 307 bytes in records of 60 give 5 records, and the
  // 7 bytes left over are reported below. The cap keeps the count within the 32-bit record
  // numbers.
  file->records = static_cast<int32_t>(std::min<int64_t>(bytes / r, INT32_MAX));
  // Record 0 is the status record, so a usable file holds at least that one in full. The loop over
  // its trailing bytes further down relies on this.
  if (file->records < 1) {
    report->Add(path + ": " + Num(bytes) + " bytes, shorter than one record of " + Num(r));
    return false;
  }
  if (bytes % r != 0) {
    report->Add(path + ": " + Num(bytes) + " bytes is not a whole number of " + Num(r) +
                "-byte records");
  }
  // From here on faults are only reported and the load still succeeds, since the later checks work
  // from the record count derived from the file's size and not from the stored one.
  if (file->status.stored_count != file->records) {
    report->Add(path + ": status record says " + Num(file->status.stored_count) +
                " records, the file holds " + Num(file->records) +
                " (not closed since it changed?)");
  }
  // Bytes of record 0 behind the status fields are expected to be zero. The loop stops at the
  // first other value, so a damaged record gives one line and not one for each byte.
  for (int32_t i = static_cast<int32_t>(kStatusBytes); i < r; ++i) {
    if (file->bytes[static_cast<size_t>(i)] != 0) {
      report->Add(path + ": status record byte " + Num(i) + " is not zero");
      break;
    }
  }
  return true;
}

void CheckFreeChain(const RecordFile& file, std::vector<bool>* on_chain, CheckReport* report) {
  // Sized here for the whole file, so callers may pass an empty vector and afterwards index it
  // with any record number of the file.
  on_chain->assign(static_cast<size_t>(file.records), false);
  int32_t n = file.status.free_head;
  int32_t length = 0;
  while (n != kEndOfChain) {
    // Checked before n is used as an index or an offset. Record 0 cannot be on the chain, and a
    // length of 0 means that the bad number came from the status record itself.
    if (n <= 0 || n >= file.records) {
      report->Add(file.path + ": free chain " + (length == 0 ? "head" : "link") + " " + Num(n) +
                  " is not a record of the file");
      break;
    }
    // The marks double as the cycle test: a record met again ends the walk, so there are at most
    // as many steps as records.
    if ((*on_chain)[static_cast<size_t>(n)]) {
      report->Add(file.path + ": free chain comes back to record " + Num(n) + " (a cycle)");
      break;
    }
    (*on_chain)[static_cast<size_t>(n)] = true;
    ++length;
    // A deleted record keeps the number of the next one in its first four bytes, the place where a
    // record in use has its status word.
    n = LoadI32(file.record(n));
  }
  // Also runs after a broken chain. The length then counts just the records reached, so one bad
  // link can produce a second fault here.
  if (length != file.status.deleted_count) {
    report->Add(file.path + ": free chain holds " + Num(length) + " records, the deleted count says " +
                Num(file.status.deleted_count));
  }
}

bool CheckDataFile(const std::string& path, RecordFile* file, std::vector<int32_t>* live,
                   CheckReport* report) {
  live->clear();
  if (!LoadRecordFile(path, file, report)) return false;
  std::vector<bool> on_chain;
  CheckFreeChain(*file, &on_chain, report);
  for (int32_t n = 1; n < file->records; ++n) {
    // In a deleted record the first word is a chain link and not a status, so records on the chain
    // must be skipped before that word is judged.
    if (on_chain[static_cast<size_t>(n)]) continue;
    const int32_t word = LoadI32(file->record(n));
    if (word == 0) {
      // Records are scanned by rising number, so live ends up in ascending order. Memo records
      // pass the check but are left out, as they carry no key for an index.
      live->push_back(n);
    } else if (word != kMemoStatus) {
      report->Add(path + ": record " + Num(n) + " has status word " + Num(word) +
                  " but is not on the free chain");
    }
  }
  return true;
}

namespace {

bool ReadsAsNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // A field that is empty or all blanks passes, so an unfilled number field gives no warning.
  if (text.empty()) return true;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') ++i;
  int digits = 0;
  bool point = false;
  // Takes one point or one comma as the decimal sign, and no grouping or exponent. "1.5" and
  // "-3,25" pass; "1,234.5" fails at the point, because the comma has already been taken as the
  // sign.
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // Refuses text made of a sign or a point alone, such as "-" or ".".
  return digits > 0;
}

}  // namespace

void CheckRecords(const RecordFile& data, const RecordLayout& layout, CheckReport* report) {
  // A data file of another record size is not one the layout describes, so it is passed over
  // without a fault.
  if (data.record_size != layout.record_size) return;
  const size_t size = static_cast<size_t>(data.record_size);
  // Both links are four bytes long and must end inside the record, otherwise reading them would
  // run into the next record or past the end of the file.
  if (layout.memo_link_offset + 4 > size || layout.memo_next_offset + 4 > size) return;
  std::vector<bool> on_chain;
  // The chain is walked again just for its marks. Its faults go to a throwaway report, since
  // CheckDataFile has already reported them.
  CheckReport ignored;
  CheckFreeChain(data, &on_chain, &ignored);
  // Which chain holds a memo record (0: none yet).
  std::vector<int32_t> holder(static_cast<size_t>(data.records), 0);
  // Says why record n cannot be part of a memo chain; an empty string means that it can. The range
  // test comes first because n is read from the file, and the chain test comes before the status
  // word, which is a link in a deleted record.
  const auto what = [&](int32_t n) -> std::string {
    if (n <= 0 || n >= data.records) return "past the end of the file";
    const int32_t word = LoadI32(data.record(n));
    if (on_chain[static_cast<size_t>(n)]) return "a deleted record";
    if (word == 0) return "an item record";
    if (word != kMemoStatus) return "a record with status word " + Num(word);
    return "";
  };
  for (int32_t n = 1; n < data.records; ++n) {
    if (on_chain[static_cast<size_t>(n)] || LoadI32(data.record(n)) != 0) continue;
    const uint8_t* r = data.record(n);
    const std::string where = data.path + ": record " + Num(n);
    for (const RecordLayout::TextField& f : layout.fields) {
      // Skips a field that would not fit in the record, so its length byte and text can be read
      // below without further bounds tests.
      if (f.offset + 1 + static_cast<size_t>(f.length) > size) continue;
      const int length = r[f.offset];
      if (length > f.length) {
        report->Add(where + ": " + f.name + " length byte " + Num(length) + " is larger than its " +
                    Num(f.length) + " characters");
        // With an oversized length the text would run past the field, so its content is not tested
        // as a number.
        continue;
      }
      if (f.numeric) {
        const std::string_view text(reinterpret_cast<const char*>(r + f.offset + 1),
                                    static_cast<size_t>(length));
        if (!ReadsAsNumber(text)) {
          report->Warn(where + ": " + f.name + " \"" + Shown(text) + "\" does not read as a number");
        }
      }
    }
    int32_t link = LoadI32(r + layout.memo_link_offset);
    if (link == 0) continue;
    std::string from = where + ": memo link";
    // Each pass either claims an unclaimed memo record or breaks, so the walk ends however the
    // links are damaged.
    for (int steps = 0; link != 0; ++steps) {
      const std::string bad = what(link);
      if (!bad.empty()) {
        report->Add(from + " " + Num(link) + " leads to " + bad);
        break;
      }
      // Tells a loop from a shared record by the holder. If item 1 links to 2, 2 to 3 and 3 back
      // to 2, the second visit finds record 2 held by 1 itself; had another item claimed it first,
      // the fault would name that item.
      int32_t& held = holder[static_cast<size_t>(link)];
      if (held == n) {
        report->Add(from + " " + Num(link) + " comes back into its own chain (a loop)");
        break;
      }
      if (held != 0) {
        report->Add(from + " " + Num(link) + " leads into the chain of record " + Num(held));
        break;
      }
      held = n;
      // From the second step on, a fault names the memo record whose next link is bad and no
      // longer the item that starts the chain.
      from = data.path + ": memo record " + Num(link) + ": next link";
      link = LoadI32(data.record(link) + layout.memo_next_offset);
    }
  }
}

bool CheckIndexFile(const std::string& path, bool duplicates, std::vector<IndexEntry>* entries,
                    CheckReport* report) {
  entries->clear();
  RecordFile file;
  if (!LoadRecordFile(path, &file, report)) return false;
  // The key length is not stored but derived from the record size: 689 = 36 x 10 + 329 gives 10. A
  // result of 0 means that no length fits, and the pages cannot be decoded without one.
  const int key_length = KeyLengthForRecordSize(file.record_size);
  if (key_length == 0) {
    report->Add(path + ": record size " + Num(file.record_size) +
                " is not 36 x L + 329 for a key length L of 1 to 41");
    return false;
  }
  std::vector<bool> on_chain;
  CheckFreeChain(file, &on_chain, report);
  // An index keeps its root page number in the status field called spare; 0 stands for an empty
  // tree.
  const int32_t root = file.status.spare;
  std::vector<bool> seen(static_cast<size_t>(file.records), false);
  if (root != 0) {
    TreeWalk walk(file, key_length, duplicates, on_chain, report, entries);
    walk.Run(root);
    seen = walk.seen();
  }
  // With an empty tree seen is false throughout, so each page has to be on the free chain. True is
  // returned even after faults, and entries then holds what the walk could reach.
  for (int32_t n = 1; n < file.records; ++n) {
    if (!seen[static_cast<size_t>(n)] && !on_chain[static_cast<size_t>(n)]) {
      report->Add(path + ": page " + Num(n) + " is neither in the tree nor on the free chain");
    }
  }
  return true;
}

std::string KeyFromRecord(const uint8_t* record, int32_t record_size, size_t offset,
                          int key_length) {
  if (offset >= static_cast<size_t>(record_size)) return std::string();
  size_t length = record[offset];
  // Bytes left behind the length byte. In a 60-byte record with offset 4 that is 55, so a damaged
  // length of 200 with key length 10 still reads just 10 bytes.
  const size_t room = static_cast<size_t>(record_size) - offset - 1;
  length = std::min({length, room, static_cast<size_t>(key_length)});
  return std::string(reinterpret_cast<const char*>(record + offset + 1), length);
}

void CheckIndexAgainstData(const RecordFile& data, const std::vector<int32_t>& live,
                           const std::vector<IndexEntry>& entries, int key_length,
                           size_t key_offset, const std::string& index_name,
                           CheckReport* report) {
  // Groups the keys by record number, so the first loop can find missing, extra and misfiled
  // entries of live records, and the second the entries that name anything else.
  std::map<int32_t, std::vector<std::string>> by_record;
  for (const IndexEntry& e : entries) by_record[e.record].push_back(e.key);
  const std::set<int32_t> live_set(live.begin(), live.end());
  for (int32_t n : live) {
    const std::string key = KeyFromRecord(data.record(n), data.record_size, key_offset, key_length);
    auto it = by_record.find(n);
    const size_t count = it == by_record.end() ? 0 : it->second.size();
    if (count == 0) {
      report->Add(index_name + ": record " + Num(n) + " (key \"" + Shown(key) + "\") has no entry");
      continue;
    }
    if (count > 1) {
      report->Add(index_name + ": record " + Num(n) + " has " + Num(static_cast<int64_t>(count)) +
                  " entries");
    }
    for (const std::string& k : it->second) {
      if (k != key) {
        report->Add(index_name + ": record " + Num(n) + " is filed under \"" + Shown(k) +
                    "\" but carries \"" + Shown(key) + "\"");
      }
    }
  }
  // Looks in the opposite direction. Each record number gives one line however many entries name
  // it, and its list has a first key because it was created by adding one.
  for (const auto& [n, keys] : by_record) {
    if (live_set.count(n) == 0) {
      report->Add(index_name + ": entry \"" + Shown(keys.front()) + "\" names record " + Num(n) +
                  ", which is not a live record");
    }
  }
}

// ---- Showing ----

namespace {

// The status field spare has a different meaning in each kind of file, so the caller passes the
// label to print for it.
void DumpStatus(const RecordFile& file, std::ostream& out, const char* spare_name) {
  const StatusRecord& s = file.status;
  out << "file " << file.path << ": " << file.bytes.size() << " bytes, " << file.records
      << " records of " << file.record_size << " bytes\n";
  out << "status record: free-chain head " << s.free_head << ", deleted count " << s.deleted_count
      << ", " << spare_name << " " << s.spare << ", stored record count " << s.stored_count
      << ", record size " << s.record_size << "\n";
}

// Prints 16 bytes to a line with their offset in the file, which starts from base. A 60-byte
// record takes four lines, the last holding 12 bytes.
void HexLines(const uint8_t* p, size_t n, int64_t base, std::ostream& out) {
  for (size_t i = 0; i < n; i += 16) {
    char line[128];
    int w = std::snprintf(line, sizeof line, "  %08llX ", static_cast<unsigned long long>(base + i));
    std::string text;
    for (size_t j = i; j < i + 16; ++j) {
      if (j < n) {
        w += std::snprintf(line + w, sizeof line - static_cast<size_t>(w), " %02X", p[j]);
        text += (p[j] >= 32 && p[j] < 127) ? static_cast<char>(p[j]) : '.';
      } else {
        // Three blanks take the place of a missing byte, so the text column of a short last line
        // stays aligned with the others.
        w += std::snprintf(line + w, sizeof line - static_cast<size_t>(w), "   ");
      }
    }
    out << line << "  " << text << "\n";
  }
}

}  // namespace

void DumpDataFile(const RecordFile& file, std::ostream& out) {
  DumpStatus(file, out, "spare value");
  for (int32_t n = 1; n < file.records; ++n) {
    const int64_t offset = static_cast<int64_t>(n) * file.record_size;
    const int32_t word = LoadI32(file.record(n));
    out << "record " << n << " at offset " << offset << ": status word " << word;
    // Goes by the status word alone and does not follow the free chain; any value other than the
    // two tested is shown as a link to the next deleted record.
    if (word == 0) {
      out << " (in use)";
    } else if (word == kMemoStatus) {
      out << " (memo record)";
    } else {
      out << " (deleted, next " << word << ")";
    }
    out << "\n";
    HexLines(file.record(n), static_cast<size_t>(file.record_size), offset, out);
  }
}

void DumpIndexFile(const RecordFile& file, std::ostream& out) {
  DumpStatus(file, out, "root page");
  const int key_length = KeyLengthForRecordSize(file.record_size);
  if (key_length == 0) {
    out << "record size " << file.record_size << " is not that of an index file\n";
    return;
  }
  out << "key length " << key_length << "\n";
  std::vector<bool> on_chain;
  CheckReport ignored;
  CheckFreeChain(file, &on_chain, &ignored);
  // Pages in tree order, breadth first, each once.
  std::vector<bool> shown(static_cast<size_t>(file.records), false);
  std::vector<std::pair<int32_t, int>> queue;
  // Page numbers are checked before they enter the queue, here and for the children below, so the
  // loop can index with them freely.
  if (file.status.spare > 0 && file.status.spare < file.records) queue.push_back({file.status.spare, 1});
  for (size_t q = 0; q < queue.size(); ++q) {
    // Copied out of the queue and not referenced, because adding children can move the vector's
    // storage while this page is still being printed.
    const auto [page, depth] = queue[q];
    // A page can be queued by several parents or by a cycle. Testing here prints it once and
    // brings the loop to an end.
    if (shown[static_cast<size_t>(page)]) continue;
    shown[static_cast<size_t>(page)] = true;
    Page p;
    if (!DecodePage(file.record(page), key_length, false, &p)) {
      out << "page " << page << " (depth " << depth << "): not a valid page\n";
      continue;
    }
    out << "page " << page << " (depth " << depth << "): " << p.count << " items, left child "
        << p.left << "\n";
    for (int i = 1; i <= p.count; ++i) {
      const PageItem& item = p.items[i];
      out << "  " << i << ": record " << item.record << ", child " << item.child << ", key \""
          << Shown(std::string_view(reinterpret_cast<const char*>(item.key + 1), item.key[0]))
          << "\"\n";
    }
    for (int i = 0; i <= p.count; ++i) {
      const int32_t c = p.child(i);
      if (c > 0 && c < file.records) queue.push_back({c, depth + 1});
    }
  }
  out << "free pages:";
  for (int32_t n = 1; n < file.records; ++n) {
    if (on_chain[static_cast<size_t>(n)]) out << " " << n;
  }
  out << "\n";
  for (int32_t n = 1; n < file.records; ++n) {
    if (!shown[static_cast<size_t>(n)] && !on_chain[static_cast<size_t>(n)]) {
      out << "page " << n << " is neither in the tree nor free\n";
    }
  }
}

// ---- The command line ----

namespace {

constexpr const char* kUsage =
    "usage: zrdump [--data | --index] FILE\n"
    "       zrdump --check [--unique] DATAFILE [INDEXFILE KEYFIELD]...\n"
    "\n"
    "Shows a data file (status record, then every record with its offset,\n"
    "status word, hex and text) or an index file (status record, then the\n"
    "tree page by page: item count, children, record numbers, keys). A file\n"
    "whose record size is 36 x L + 329 is taken for an index unless --data\n"
    "is given.\n"
    "\n"
    "--check verifies the files and prints every fault found; the exit code\n"
    "is 0 when they are clean and 1 otherwise. Each INDEXFILE is checked as a\n"
    "B-tree and against DATAFILE: every live record must have exactly one\n"
    "entry under its key, every entry must name a live record with that key.\n"
    "KEYFIELD is the byte offset, in the data record, of the key field's\n"
    "length byte (for the item records: 173 for TYPE_OF_ITEM, 132 for\n"
    "SOURCE_MFR). The indexes are taken to allow duplicate keys; --unique\n"
    "checks them as indexes without duplicates.\n"
    "\n"
    "In a data file of the catalogue's record size (255 bytes) every item\n"
    "and memo record is checked too: memo links inside the file leading to\n"
    "memo records, each chain free of loops and of records another chain\n"
    "holds, length bytes within their fields; each fault names its record.\n"
    "A number field that does not read as a number is a warning (exit 0).\n"
    "A replacement journal (ZRREPL.JNL) beside DATAFILE is a fault: a killed\n"
    "import or recovery left one, and the next program that opens the\n"
    "catalogue finishes it.\n";

// Accepts one to four digits, so the sum cannot overflow, and leaves out untouched on failure.
// "173" builds up as 1, 17, 173; "4096" is refused because the limit itself is excluded.
bool ParseOffset(const std::string& text, size_t* out) {
  if (text.empty() || text.size() > 4) return false;
  size_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<size_t>(c - '0');
  }
  if (v >= static_cast<size_t>(kMaxRecordSize)) return false;
  *out = v;
  return true;
}

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const RecordLayout* layout) {
  bool duplicates = true;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--unique") {
      duplicates = false;
    } else {
      files.push_back(a);
    }
  }
  // One data file plus two arguments for each index always makes an odd count, so an even one
  // means that part of a pair is absent.
  if (files.empty() || files.size() % 2 != 1) {
    return platform::UsageError("zrdump", "--check needs DATAFILE and pairs of INDEXFILE KEYFIELD",
                                err);
  }
  CheckReport report;
  RecordFile data;
  std::vector<int32_t> live;
  const bool data_ok = CheckDataFile(files[0], &data, &live, &report);
  // A replacement that a killed program had decided and nobody finished
  // yet: the files checked may be a mix of old and new ones.
  const std::string journal = platform::DirectoryPart(files[0]) + std::string(kReplacementJournal);
  if (platform::PathExists(journal)) {
    report.Add(journal + ": an interrupted replacement of the files is pending (any program "
               "that opens the catalogue finishes it)");
  }
  if (data_ok && layout != nullptr) CheckRecords(data, *layout, &report);
  for (size_t i = 1; i + 1 < files.size(); i += 2) {
    size_t offset = 0;
    if (!ParseOffset(files[i + 1], &offset)) {
      err << "zrdump: KEYFIELD \"" << files[i + 1] << "\" is not a byte offset below 4096\n";
      return 2;
    }
    std::vector<IndexEntry> entries;
    // An index is checked on its own even when the data file could not be loaded; the comparison
    // of the two is then left out.
    if (!CheckIndexFile(files[i], duplicates, &entries, &report) || !data_ok) continue;
    // CheckIndexFile keeps its loaded file to itself, so the index is loaded again to learn its
    // record size. The faults of this second load repeat the first and are dropped.
    RecordFile index;
    CheckReport ignored;
    LoadRecordFile(files[i], &index, &ignored);
    CheckIndexAgainstData(data, live, entries, KeyLengthForRecordSize(index.record_size), offset,
                          files[i], &report);
  }
  for (const std::string& f : report.faults) out << f << "\n";
  for (const std::string& w : report.warnings) out << "warning: " << w << "\n";
  // Warnings are printed but do not count: a run that has only warnings still says clean and
  // returns 0.
  if (report.clean()) {
    out << "clean\n";
    return 0;
  }
  out << report.faults.size() << " fault" << (report.faults.size() == 1 ? "" : "s") << "\n";
  return 1;
}

}  // namespace

int ZrdumpMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const RecordLayout* layout) {
  if (auto code = platform::AnswerStandardOptions("zrdump", kUsage, args, out)) return *code;
  if (args.empty()) return platform::UsageError("zrdump", "a FILE or --check is needed", err);
  if (args[0] == "-h") {
    out << kUsage;
    return 0;
  }
  // The check mode is recognised in first place only, and the remaining arguments go to RunCheck.
  if (args[0] == "--check") return RunCheck({args.begin() + 1, args.end()}, out, err, layout);
  int kind = 0;  // 0 by record size, 1 data, 2 index
  std::string path;
  for (const std::string& a : args) {
    if (a == "--data") {
      kind = 1;
    } else if (a == "--index") {
      kind = 2;
    } else if (path.empty() && (a.empty() || a[0] != '-')) {
      // The first argument without a leading dash becomes the file; a second one ends in the usage
      // error below.
      path = a;
    } else {
      return platform::UsageError(
          "zrdump", a[0] == '-' ? "unknown option " + a : "one FILE at a time", err);
    }
  }
  if (path.empty()) return platform::UsageError("zrdump", "a FILE is needed", err);
  RecordFile file;
  CheckReport report;
  // Faults are printed here only if the load fails. A file that loads with lesser faults, such as
  // a stale stored count, is still dumped and those faults are not shown.
  if (!LoadRecordFile(path, &file, &report)) {
    for (const std::string& f : report.faults) err << "zrdump: " << f << "\n";
    return 1;
  }
  // Without an option the record size decides: 689 fits key length 10 and is shown as an index, 60
  // fits none and is shown as data.
  if (kind == 0) kind = KeyLengthForRecordSize(file.record_size) != 0 ? 2 : 1;
  if (kind == 2) {
    DumpIndexFile(file, out);
  } else {
    DumpDataFile(file, out);
  }
  return 0;
}

}  // namespace zr::store
