/*
 * Sorts more entries than memory should hold. Add fills entries_; a full run is swapped into
 * spilling_, which a thread sorts and writes, and Drain sorts in memory if nothing was spilled or
 * else merges the runs. No lock guards what the thread uses (spilling_, spill_, runs_, spill_end_,
 * error_): joining it hands them back, so WaitForSpill must come before any use of them. An error
 * is never cleared and makes later spills and drains fail.
 */
#include "apps/catalogue/csv/key_sorter.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "runtime/platform/little_endian.h"

namespace zr::catalogue::csv {

namespace {

// Scratch-file form of an entry: length byte, 41 characters, number (LE).
constexpr size_t kEntryBytes = 1 + KeySorter::kMaxKey + 4;
constexpr size_t kReadBatch = 4096;  // entries read from a run at a time

void Encode(const KeySorter::Entry& e, uint8_t* out) {
  out[0] = e.length;
  std::memcpy(out + 1, e.chars, KeySorter::kMaxKey);
  platform::StoreLeI32(out + 1 + KeySorter::kMaxKey, e.number);
}

KeySorter::Entry Decode(const uint8_t* in) {
  KeySorter::Entry e;
  // Capped so that key() stays within chars whatever length byte was read.
  e.length = std::min<uint8_t>(in[0], KeySorter::kMaxKey);
  std::memcpy(e.chars, in + 1, KeySorter::kMaxKey);
  e.number = platform::LoadLeI32(in + 1 + KeySorter::kMaxKey);
  return e;
}

}  // namespace

bool operator<(const KeySorter::Entry& a, const KeySorter::Entry& b) {
  const int c = a.key().compare(b.key());
  if (c != 0) return c < 0;
  // As unsigned, -1 is 4294967295 and sorts after 5.
  return static_cast<uint32_t>(a.number) < static_cast<uint32_t>(b.number);
}

KeySorter::KeySorter(std::string spill_path, size_t run_entries)
    : spill_path_(std::move(spill_path)), run_entries_(std::max<size_t>(run_entries, 1)) {}

KeySorter::~KeySorter() {
  // The thread must be joined before its file is closed, and destroying a joinable std::thread
  // would terminate the program.
  WaitForSpill();
  RemoveSpill();
}

void KeySorter::RemoveSpill() {
  if (spill_.is_open()) {
    spill_.Close();
    platform::RemoveFile(spill_path_);
  }
  runs_.clear();
  spill_end_ = 0;
}

bool KeySorter::Fail(const std::string& what, int code) {
  error_ = what + " " + spill_path_ + " (error " + std::to_string(code) + ")";
  return false;
}

bool KeySorter::Add(std::string_view key, int32_t number) {
  // The first reservation stops at 4096 entries, so a small import does not pay for a full run.
  if (entries_.capacity() == 0) entries_.reserve(std::min<size_t>(run_entries_, 4096));
  Entry e;
  e.length = static_cast<uint8_t>(std::min(key.size(), kMaxKey));
  std::memcpy(e.chars, key.data(), e.length);
  e.number = number;
  entries_.push_back(e);
  ++total_;
  if (entries_.size() >= run_entries_) return Spill();
  return true;
}

bool KeySorter::WaitForSpill() {
  if (spiller_.joinable()) spiller_.join();
  return error_.empty();
}

bool KeySorter::Spill() {
  // Only one run is written at a time: if the one before is unfinished, Add blocks here.
  if (!WaitForSpill()) return false;
  if (!spill_.is_open()) {
    const int code = spill_.Create(spill_path_);
    if (code != 0) return Fail("cannot create", code);
  }
  spilling_.swap(entries_);
  entries_.clear();
  spiller_ = std::thread([this] { WriteRun(); });
  return true;
}

void KeySorter::WriteRun() {
  std::sort(spilling_.begin(), spilling_.end());
  std::vector<uint8_t> bytes(kReadBatch * kEntryBytes);
  const Run run{spill_end_, static_cast<int64_t>(spilling_.size())};
  for (size_t i = 0; i < spilling_.size(); i += kReadBatch) {
    const size_t n = std::min(kReadBatch, spilling_.size() - i);
    for (size_t j = 0; j < n; ++j) Encode(spilling_[i + j], bytes.data() + j * kEntryBytes);
    const int code = spill_.WriteAt(spill_end_, bytes.data(), n * kEntryBytes);
    if (code != 0) {
      Fail("cannot write", code);
      return;
    }
    spill_end_ += static_cast<int64_t>(n * kEntryBytes);
  }
  // Recorded only after its last batch is written, so a partly written run is never merged. A run
  // of 65536 entries takes 65536 * 46 = 3014656 bytes, which is where the next one starts.
  runs_.push_back(run);
  spilling_.clear();
}

bool KeySorter::Drain(const std::function<bool(std::string_view key, int32_t number)>& each) {
  bool ok = true;
  if (!WaitForSpill()) return false;
  if (runs_.empty()) {
    std::sort(entries_.begin(), entries_.end());
    for (const Entry& e : entries_) {
      if (!each(e.key(), e.number)) {
        ok = false;
        break;
      }
    }
    entries_.clear();
    total_ = 0;
    return ok;
  }
  // The entries left over become a last, shorter run, which needs a second wait.
  if (!entries_.empty() && !Spill()) return false;
  if (!WaitForSpill()) return false;
  // Assigning new vectors releases their memory before the merge takes its own; clear() would keep
  // it.
  entries_ = std::vector<Entry>();
  spilling_ = std::vector<Entry>();

  // One reader per run, each with a batch of decoded entries.
  struct Reader {
    Run run;
    int64_t taken = 0;  // entries read from the file so far
    std::vector<Entry> batch;
    size_t next = 0;
  };
  std::vector<Reader> readers(runs_.size());
  std::vector<uint8_t> bytes(kReadBatch * kEntryBytes);
  // Leaves the batch empty, and still returns true, once the run is used up: 5000 entries come as
  // 4096, then 904, then none.
  auto refill = [&](Reader& r) -> bool {
    r.batch.clear();
    r.next = 0;
    const int64_t n = std::min<int64_t>(kReadBatch, r.run.count - r.taken);
    if (n <= 0) return true;
    const int code = spill_.ReadAt(r.run.offset + r.taken * static_cast<int64_t>(kEntryBytes),
                                   bytes.data(), static_cast<size_t>(n) * kEntryBytes);
    if (code != 0) return Fail("cannot read", code);
    for (int64_t j = 0; j < n; ++j) r.batch.push_back(Decode(bytes.data() + j * kEntryBytes));
    r.taken += n;
    return true;
  };
  // The priority queue keeps its greatest element on top, so the comparison is reversed to bring
  // up the smallest entry. It looks at each reader's current entry, so a reader must be out of the
  // heap while its position changes.
  auto later = [&](size_t a, size_t b) {
    return readers[b].batch[readers[b].next] < readers[a].batch[readers[a].next];
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
  for (size_t i = 0; i < readers.size(); ++i) {
    readers[i].run = runs_[i];
    if (!refill(readers[i])) return false;
    if (!readers[i].batch.empty()) heap.push(i);
  }
  while (ok && !heap.empty()) {
    const size_t i = heap.top();
    heap.pop();
    Reader& r = readers[i];
    const Entry& e = r.batch[r.next];
    if (!each(e.key(), e.number)) {
      ok = false;
      break;
    }
    // The key given to each points into the batch, so a refill may only follow that call.
    if (++r.next == r.batch.size() && !refill(r)) return false;
    if (r.next < r.batch.size()) heap.push(i);
  }
  // An early stop by each also comes through here, so the scratch file is removed then too.
  RemoveSpill();
  total_ = 0;
  return ok;
}

}  // namespace zr::catalogue::csv
