/*
 * Turns a typed text into code page 437 words and scans the data file for items containing them.
 * SearchWords converts first because records and memos are compared byte by byte in that code
 * page; FindItems then reads each item with its memo and leaves the decision to ItemMatches.
 */
#include "apps/photos/item_finder.h"

#include <algorithm>

#include "apps/catalogue/memo_chain.h"
#include "runtime/platform/cp437.h"

namespace zr::photos {

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool Contains(std::string_view text, std::string_view word) {
  // std::search would report an empty word as missing from an empty text, where begin and end are
  // the same.
  if (word.empty()) return true;
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [](char a, char b) { return Fold(a) == Fold(b); }) != text.end();
}

}  // namespace

bool SearchWords(std::string_view utf8, std::vector<std::string>* words, std::string* reason) {
  words->clear();
  std::string word;
  size_t at = 0;
  // The loop runs once more at the very end of the text, so that the last word is stored without a
  // space after it.
  while (at <= utf8.size()) {
    if (at == utf8.size() || utf8[at] == ' ') {
      if (!word.empty()) words->push_back(std::move(word));
      word.clear();
      ++at;
      continue;
    }
    char32_t ch = 0;
    const int n = platform::DecodeUtf8(utf8.data() + at, utf8.size() - at, &ch);
    uint8_t byte = 0;
    if (n <= 0 || !platform::UnicodeToCp437(ch, &byte)) {
      *reason = "\"" + std::string(utf8) + "\": a character that the catalogue cannot hold";
      return false;
    }
    word.push_back(static_cast<char>(byte));
    at += static_cast<size_t>(n);
  }
  return true;
}

bool ItemMatches(const keepsake::ItemRecord& record, const keepsake::MemoText& memo,
                 const std::vector<std::string>& words) {
  // Different words may be found in different fields, but a word split over two fields does not
  // count. With no words at all, the record matches.
  for (const std::string& word : words) {
    bool found = Contains(memo.Text(), word);
    for (const keepsake::FieldInfo& f : keepsake::kFieldTable) {
      if (found) break;
      // Fields of type 'M' are passed over; the memo's text was searched before this loop.
      if (f.type != 'M') found = Contains(record.Text(f.field), word);
    }
    if (!found) return false;
  }
  return true;
}

std::vector<int32_t> FindItems(store::Store& store, store::DataFile& data,
                               const std::vector<std::string>& words, size_t limit) {
  std::vector<int32_t> found;
  keepsake::MemoChains chains(store, data);
  keepsake::ItemRecord record;
  keepsake::MemoText memo;
  const int32_t length = store.FileLength(data);
  for (int32_t n = 1; n < length && found.size() < limit; ++n) {
    store.GetRecord(data, n, record.bytes().data());
    // A store failure ends the pass and the items found so far are returned, so a caller must look
    // at pending_failure() to know that the list is complete.
    if (store.pending_failure() != 0) break;
    if (record.status_word() != 0) continue;
    chains.Read(record.memo_link(), &memo);
    if (ItemMatches(record, memo, words)) found.push_back(n);
  }
  return found;
}

}  // namespace zr::photos
