// Finding items by words: every word must occur, ignoring the case of
// ASCII letters, in one of the item's fields or in its memo.
//
// One pass over the data file's records, item records only (memo records
// and deleted records are passed over). Used by the photo tool to pick the
// one item a photo belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/item_record.h"
#include "apps/catalogue/memo_text.h"
#include "runtime/store/store.h"

namespace zr::photos {

// The words of a UTF-8 text as code page 437, split at spaces. False, with
// the reason, when a word has a character without a code page 437 form.
bool SearchWords(std::string_view utf8, std::vector<std::string>* words, std::string* reason);

// True when every word occurs in a field of record or in memo.
bool ItemMatches(const keepsake::ItemRecord& record, const keepsake::MemoText& memo,
                 const std::vector<std::string>& words);

// Record numbers of the items that match, in record order; stops after
// `limit` matches.
std::vector<int32_t> FindItems(store::Store& store, store::DataFile& data,
                               const std::vector<std::string>& words, size_t limit);

}  // namespace zr::photos
