/*
 * Lays out a B-tree page by page from sorted items and writes it front to back. Plan fixes from
 * the item count how many pages each level gets and how many items go in each, so Add only has to
 * find the lowest level with room and complete the full pages below it. Completed pages collect in
 * a block that FlushBlock writes, starting at page 1. Finish completes the last page of each level
 * and writes record 0 after them. The first failure is kept in failed_, and later calls to Add and
 * Finish return it.
 */
#include "runtime/store/index_builder.h"

#include <algorithm>
#include <cstring>

namespace zr::store {

namespace {

// Completed pages are written in blocks of about this many bytes.
constexpr size_t kBlockBytes = size_t{1} << 20;

}  // namespace

IndexBuilder::IndexBuilder(platform::File& file, int key_length, bool duplicates, int64_t count,
                           int fill)
    : file_(file),
      key_length_(std::clamp(key_length, 1, kMaxKeyLength)),
      duplicates_(duplicates),
      count_(std::max<int64_t>(count, 0)),
      record_size_(IndexRecordSize(key_length_)) {
  Plan(count_, std::clamp(fill, kHalfPage, kPageItems));
  // Whole pages only, so Append can detect a full block by equality: at key length 12 a page is
  // 761 bytes and a block holds 1377 of them.
  const size_t pages_per_block =
      std::max<size_t>(1, kBlockBytes / static_cast<size_t>(record_size_));
  block_.assign(pages_per_block * static_cast<size_t>(record_size_), 0);
}

IndexBuilder::~IndexBuilder() = default;

// Works upwards, so levels_[0] is the leaves and the last entry is the root. With 40 items and
// fill 18 the leaves start at 59 / 19 = 3 pages, but their 38 items are fewer than 54, so 2 pages
// share 39 items as 20 and 19, and one separator goes up.
void IndexBuilder::Plan(int64_t count, int fill) {
  int64_t n = count;
  int64_t total = 0;
  while (n > 0) {
    Level level;
    if (n <= kPageItems) {
      level.pages = 1;
    } else {
      level.pages = (n + 1 + fill) / (fill + 1);  // ceil((n + 1) / (fill + 1))
      // Fewer, fuller pages where an even share would fall below 18.
      while (level.pages > 1 && n - level.pages + 1 < int64_t{kHalfPage} * level.pages) {
        --level.pages;
      }
    }
    const int64_t here = n - level.pages + 1;  // items on this level
    level.base = here / level.pages;
    level.longer = here % level.pages;
    level.page = std::make_unique<uint8_t[]>(static_cast<size_t>(record_size_));
    std::memset(level.page.get(), 0, static_cast<size_t>(record_size_));
    total += level.pages;
    levels_.push_back(std::move(level));
    n = levels_.back().pages - 1;  // the separators go up
  }
  page_total_ = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

IndexBuilder::Result IndexBuilder::Fail(Result result) {
  if (failed_ == Result::kOk) failed_ = result;
  return failed_;
}

void IndexBuilder::PutItem(Level& level, std::string_view key, int32_t number) {
  PageRecord page(level.page.get(), key_length_);
  ++level.count;
  uint8_t* item = page.item(level.count);
  StoreI32(item, number);
  StoreI32(item + 4, 0);  // the child, set when the page right of the item is complete
  item[8] = static_cast<uint8_t>(key.size());
  std::memcpy(item + 9, key.data(), key.size());
  std::memset(item + 9 + key.size(), 0, static_cast<size_t>(key_length_) - key.size());
  page.set_count(level.count);
}

IndexBuilder::Result IndexBuilder::Add(std::string_view key, int32_t number) {
  if (failed_ != Result::kOk) return failed_;
  if (key.size() > static_cast<size_t>(key_length_)) return Fail(Result::kKeyTooLong);
  // Also stops an index planned for zero items, which has no levels, before levels_ is used below.
  if (added_ == count_) return Fail(Result::kCount);
  uint8_t prefixed[kMaxKeyLength + 1];
  prefixed[0] = static_cast<uint8_t>(key.size());
  std::memcpy(prefixed + 1, key.data(), key.size());
  if (added_ > 0) {
    int order = CompareKeys(last_key_, prefixed);
    // Numbers break ties only when duplicates are allowed, and as unsigned, so -1 comes after 1.
    if (order == 0 && duplicates_) {
      const auto a = static_cast<uint32_t>(last_number_);
      const auto b = static_cast<uint32_t>(number);
      order = a < b ? -1 : (a > b ? 1 : 0);
    }
    if (order == 0) return Fail(Result::kDuplicate);
    if (order > 0) return Fail(Result::kOutOfOrder);
  }
  std::memcpy(last_key_, prefixed, key.size() + 1);
  last_number_ = number;

  // The item goes to the lowest level whose page still has room; the full
  // pages below it are complete, and the item separates each of them from
  // the next page of its level.
  size_t l = 0;
  while (l + 1 < levels_.size() && levels_[l].count == levels_[l].Size()) ++l;
  // Goes from the leaves up, because completing a page stores its number in the parent, which must
  // happen before the parent is written. With 37 items, item 19 finds the first leaf full at 18,
  // has it numbered page 1 and becomes the root's first item.
  for (size_t below = 0; below < l; ++below) {
    if (!Complete(below)) return failed_;
  }
  PutItem(levels_[l], key, number);
  ++added_;
  return Result::kOk;
}

bool IndexBuilder::Complete(size_t l) {
  Level& level = levels_[l];
  const int32_t number = next_page_++;
  if (!Append(level.page.get())) return false;
  if (l + 1 < levels_.size()) {
    // The parent's newest child pointer (its leftmost child while it has no
    // item yet, else the child of its last item) is this page.
    Level& parent = levels_[l + 1];
    PageRecord page(parent.page.get(), key_length_);
    if (parent.count == 0) {
      page.set_left(number);
    } else {
      page.set_child(parent.count, number);
    }
  } else {
    root_ = number;
  }
  // Advances before the next page fills, since Size() gives the extra item only to pages below
  // longer.
  ++level.current;
  level.count = 0;
  std::memset(level.page.get(), 0, static_cast<size_t>(record_size_));
  return true;
}

bool IndexBuilder::Append(const uint8_t* page) {
  if (block_used_ == block_.size() && !FlushBlock()) return false;
  std::memcpy(block_.data() + block_used_, page, static_cast<size_t>(record_size_));
  block_used_ += static_cast<size_t>(record_size_);
  return true;
}

bool IndexBuilder::FlushBlock() {
  if (block_used_ == 0) return true;
  // Page n lies at n * record_size_, so the first block leaves room for record 0.
  const int code = file_.WriteAt(int64_t{block_first_} * record_size_, block_.data(), block_used_);
  if (code != 0) {
    error_code_ = code;
    Fail(Result::kWriteError);
    return false;
  }
  block_first_ += static_cast<int32_t>(block_used_ / static_cast<size_t>(record_size_));
  block_used_ = 0;
  return true;
}

IndexBuilder::Result IndexBuilder::Finish() {
  if (failed_ != Result::kOk) return failed_;
  if (added_ != count_) return Fail(Result::kCount);
  for (size_t l = 0; l < levels_.size(); ++l) {
    if (!Complete(l)) return failed_;
  }
  if (!FlushBlock()) return failed_;
  std::vector<uint8_t> status(static_cast<size_t>(record_size_), 0);
  StatusRecord s;
  s.free_head = kEndOfChain;
  s.deleted_count = 0;
  s.spare = root_;
  s.stored_count = next_page_;  // the pages and record 0
  s.record_size = record_size_;
  EncodeStatus(s, status.data());
  int code = file_.WriteAt(0, status.data(), status.size());
  // Cuts off what the file held past the last page; for an empty index next_page_ is still 1, so
  // only record 0 remains.
  if (code == 0) code = file_.Truncate(int64_t{next_page_} * record_size_);
  if (code != 0) {
    error_code_ = code;
    return Fail(Result::kWriteError);
  }
  return Result::kOk;
}

std::string_view IndexBuilder::ResultText(Result result) {
  switch (result) {
    case Result::kOk:
      return "done";
    case Result::kDuplicate:
      return "the same key twice";
    case Result::kOutOfOrder:
      return "keys out of order";
    case Result::kCount:
      return "more or fewer keys than announced";
    case Result::kKeyTooLong:
      return "a key longer than the key length";
    case Result::kWriteError:
      return "cannot write the index file";
  }
  return "unknown";
}

}  // namespace zr::store
