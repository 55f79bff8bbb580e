// Writing a whole index file bottom-up from items that arrive in index order.
//
// Adding a large sorted run of keys one by one through Store::AddKey splits
// every page in half as it fills, so the file ends half empty and each key
// costs a search from the root. When all items are known in advance and come
// sorted (key, then record number as unsigned), the tree can be laid out
// directly: the number of items fixes how many pages each level needs, the
// items are dealt out over the pages of a level as evenly as possible, and
// every page is written once, when it is complete.
//
// The shape. With n items to place on a level and a fill of F items a page,
// the level gets p = ceil((n + 1) / (F + 1)) pages (fewer when that would
// leave a page under 18 items); its pages hold n - p + 1 items between them
// and the p - 1 items that separate neighbouring pages go one level up, where
// the same rule applies, until one page (the root) holds what is left. Every
// page but the root holds 18 to 36 items, all leaves lie at one depth.
//
// The file. Pages are numbered 1, 2, 3, ... in the order they are completed
// (a page is complete before its parent), so the file is written from front
// to back in large blocks. Record 0 is the status record: no free chain
// (head -1, none deleted), the root page as spare value, the record count
// and the record size 36 x L + 329. Keys are length-prefixed; key bytes past
// a key's length and item slots past a page's count are zero bytes. An empty
// index is the status record alone, root 0. The result is an index file like
// any other: the store opens, walks and changes it, and the tree checker
// finds it clean.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/file.h"
#include "runtime/store/file_format.h"

namespace zr::store {

class IndexBuilder {
 public:
  // Items a page gets (but the root and pages that must take one more or
  // less to come out even): 30 of 36. That leaves six free slots in every
  // page, so that the adds that follow an import go into pages that have
  // room instead of splitting nearly every page they touch, and twelve items
  // above the minimum of 18, so that deletes do not make pages borrow or
  // merge at once; the file is a fifth larger than with full pages and three
  // fifths the size of one built by adding the keys one by one.
  static constexpr int kDefaultFill = 30;

  enum class Result {
    kOk,
    kDuplicate,   // the same key (and, with duplicates, the same number) again
    kOutOfOrder,  // an item before the one added last
    kCount,       // more or fewer items than announced
    kKeyTooLong,  // a key longer than the key length
    kWriteError,  // the file could not be written (error_code() says why)
  };

  // Writes into file (open for writing; what it held is replaced) an index
  // of key length key_length (1..41), with or without duplicates, that will
  // hold exactly count items. fill is brought into 18..36.
  IndexBuilder(platform::File& file, int key_length, bool duplicates, int64_t count,
               int fill = kDefaultFill);
  ~IndexBuilder();
  IndexBuilder(const IndexBuilder&) = delete;
  IndexBuilder& operator=(const IndexBuilder&) = delete;

  // Adds the next item. Keys are the characters (not length-prefixed).
  // After anything but kOk the builder stays failed and writes nothing more.
  Result Add(std::string_view key, int32_t number);
  // Writes the last pages and the status record. kOk when the file is
  // complete.
  Result Finish();

  // The system's error number behind kWriteError.
  int error_code() const { return error_code_; }
  // Items added so far.
  int64_t added() const { return added_; }
  // Pages written (known from the start: the shape depends on count only).
  int32_t page_count() const { return page_total_; }
  // The root page, valid after Finish (0 for an empty index).
  int32_t root() const { return root_; }
  // Levels of the tree (0 for an empty index, 1 for a root alone).
  int levels() const { return static_cast<int>(levels_.size()); }

  // The text of a result, for messages.
  static std::string_view ResultText(Result result);

 private:
  struct Level {
    int64_t pages = 0;     // pages on this level
    int64_t base = 0;      // items in each page ...
    int64_t longer = 0;    // ... and one more in the first `longer` pages
    int64_t current = 0;   // the page being filled (0-based on the level)
    int count = 0;         // items in it so far
    std::unique_ptr<uint8_t[]> page;  // its bytes in the file layout
    int Size() const { return static_cast<int>(base + (current < longer ? 1 : 0)); }
  };

  void Plan(int64_t count, int fill);
  // Completes the page being filled on level l: numbers it, writes it, and
  // points its parent's newest child at it; then starts the level's next.
  bool Complete(size_t l);
  void PutItem(Level& level, std::string_view key, int32_t number);
  bool Append(const uint8_t* page);
  bool FlushBlock();
  Result Fail(Result result);

  platform::File& file_;
  int key_length_;
  bool duplicates_;
  int64_t count_;
  int32_t record_size_;
  std::vector<Level> levels_;
  int32_t page_total_ = 0;
  int32_t next_page_ = 1;
  int32_t root_ = 0;
  int64_t added_ = 0;
  Result failed_ = Result::kOk;
  int error_code_ = 0;
  uint8_t last_key_[kMaxKeyLength + 1] = {};
  int32_t last_number_ = 0;
  // Completed pages waiting to be written together (from page block_first_).
  std::vector<uint8_t> block_;
  size_t block_used_ = 0;
  int32_t block_first_ = 1;
};

}  // namespace zr::store
