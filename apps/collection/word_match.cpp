#include "apps/collection/word_match.h"

#include <algorithm>
#include <cstring>

namespace zr::collection {

namespace {

using catalogue::Field;

constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 'a' + 'A');
  // Code page 437's accented letters, by their base letter.
  constexpr struct {
    uint8_t code;
    char base;
  } kLetters[] = {
      {128, 'C'}, {129, 'U'}, {130, 'E'}, {131, 'A'}, {132, 'A'}, {133, 'A'}, {134, 'A'},
      {135, 'C'}, {136, 'E'}, {137, 'E'}, {138, 'E'}, {139, 'I'}, {140, 'I'}, {141, 'I'},
      {142, 'A'}, {143, 'A'}, {144, 'E'}, {147, 'O'}, {148, 'O'}, {149, 'O'}, {150, 'U'},
      {151, 'U'}, {152, 'Y'}, {153, 'O'}, {154, 'U'}, {160, 'A'}, {161, 'I'}, {162, 'O'},
      {163, 'U'}, {164, 'N'}, {165, 'N'}, {159, 'F'},
  };
  for (const auto& l : kLetters) t[l.code] = static_cast<uint8_t>(l.base);
  t[145] = 146;  // æ -> Æ
  return t;
}

constexpr std::array<uint8_t, 256> kFold = MakeFoldTable();

// How common a folded character is in catalogue text: letters by their
// frequency in English (E most), then digits and the rest; a space is the
// most common of all.
int Commonness(char c) {
  constexpr std::string_view kLetters = "ZQXJKVBPYGFWMUCLDRHSNIOATE";
  const size_t at = kLetters.find(c);
  if (at != std::string_view::npos) return 10 + static_cast<int>(at);
  if (c >= '0' && c <= '9') return 30;
  if (c == ' ') return 100;
  return 5;
}

// Field values are joined with this byte between them, which no word holds.
constexpr char kFieldBreak = '\x01';

// Folds n bytes from in to out: eight at a time while they are ASCII (the
// lower-case letters lose their 0x20 bit), through the table otherwise.
void FoldBlock(const uint8_t* in, size_t n, char* out) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, in + i, 8);
    if ((x & kHigh) == 0) {
      const uint64_t at_least_a = x + (0x80 - 'a') * kOnes;
      const uint64_t above_z = x + (0x7F - 'z') * kOnes;
      const uint64_t lower = (at_least_a ^ above_z) & kHigh;
      x ^= lower >> 2;
      std::memcpy(out + i, &x, 8);
    } else {
      for (size_t j = i; j < i + 8; ++j) out[j] = static_cast<char>(kFold[in[j]]);
    }
  }
  for (; i < n; ++i) out[i] = static_cast<char>(kFold[in[i]]);
}

void AppendFoldedBytes(std::string_view cp437, std::string* out) {
  const size_t at = out->size();
  out->resize(at + cp437.size());
  FoldBlock(reinterpret_cast<const uint8_t*>(cp437.data()), cp437.size(), out->data() + at);
}

}  // namespace

uint8_t FoldCharacter(uint8_t c) { return kFold[c]; }

void AppendFolded(std::string_view cp437, std::string* out) { AppendFoldedBytes(cp437, out); }

std::string FoldText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  AppendFolded(cp437, &out);
  return out;
}

WordQuery::WordQuery(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) {
      std::string word = FoldText(text.substr(i, j - i));
      word.erase(std::remove(word.begin(), word.end(), kFieldBreak), word.end());
      if (word.size() > 255) word.resize(255);
      if (!word.empty() && std::find(words_.begin(), words_.end(), word) == words_.end()) {
        size_t rare = 0;
        for (size_t k = 1; k < word.size(); ++k) {
          if (Commonness(word[k]) < Commonness(word[rare])) rare = k;
        }
        rare_.push_back(rare);
        words_.push_back(std::move(word));
      }
    }
    i = j;
  }
}

bool WordQuery::Occurs(size_t i, std::string_view folded) const {
  const std::string& word = words_[i];
  const size_t m = word.size();
  if (m > folded.size()) return false;
  const size_t k = rare_[i];
  const char c = word[k];
  const char* text = folded.data();
  // Candidates: the rare character at k .. size - m + k.
  const char* p = text + k;
  const char* const end = text + (folded.size() - m + k + 1);
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)));
    if (p == nullptr) return false;
    if (std::memcmp(p - k, word.data(), m) == 0) return true;
    ++p;
  }
  return false;
}

ItemMatcher::ItemMatcher(const WordQuery& query) : query_(query), found_(query.words().size()) {
  folded_.reserve(512);
}

bool ItemMatcher::FindMissing(std::string_view folded) {
  const std::vector<std::string>& words = query_.words();
  for (size_t i = 0; i < words.size(); ++i) {
    if (found_[i]) continue;
    if (query_.Occurs(i, folded)) {
      found_[i] = true;
      --missing_;
    }
  }
  return missing_ == 0;
}

bool ItemMatcher::MatchFields(const catalogue::ItemRecord& record) {
  std::fill(found_.begin(), found_.end(), false);
  missing_ = found_.size();
  needs_memo_ = false;
  if (missing_ == 0) return false;
  // The whole record folded at once, then every byte that is not a field's
  // character made a break: the status word, the length bytes, the memo
  // link, and characters past a value's length. The date follows with its
  // slashes in place of its stored digits.
  const auto bytes = record.bytes();
  folded_.resize(catalogue::kRecordLength + 12);
  char* out = folded_.data();
  FoldBlock(bytes.data(), catalogue::kRecordLength, out);
  for (const catalogue::FieldInfo& info : catalogue::kFieldTable) {
    if (info.type == 'M') {
      std::memset(out + info.offset, kFieldBreak, static_cast<size_t>(info.bytes));
      continue;
    }
    const int length = std::min<int>(bytes[info.offset], info.length);
    out[info.offset] = kFieldBreak;
    if (length < info.length) {
      std::memset(out + info.offset + 1 + length, kFieldBreak,
                  static_cast<size_t>(info.length - length));
    }
  }
  std::memset(out, kFieldBreak, 4);
  const catalogue::FieldInfo& date = catalogue::InfoOf(Field::kDatePurchased);
  std::memset(out + date.offset + 1, kFieldBreak, static_cast<size_t>(date.length));
  size_t size = catalogue::kRecordLength;
  const char* d = reinterpret_cast<const char*>(bytes.data()) + date.offset + 1;
  if (bytes[date.offset] == date.length &&
      std::string_view(d, static_cast<size_t>(date.length)).find_first_not_of(' ') !=
          std::string_view::npos) {
    char* p = out + size;
    *p++ = kFieldBreak;
    for (int i = 0; i < date.length; ++i) {
      if (i == 2 || i == 4) *p++ = '/';
      *p++ = d[i];
    }
    size = static_cast<size_t>(p - out);
  }
  if (FindMissing(std::string_view(out, size))) return true;
  needs_memo_ = record.memo_link() != 0;
  return false;
}

bool ItemMatcher::MatchMemo(const catalogue::MemoText& memo) {
  if (missing_ == 0) return !found_.empty();
  folded_.clear();
  AppendFolded(memo.Text().substr(0, static_cast<size_t>(memo.text_length())), &folded_);
  return FindMissing(folded_);
}

bool ItemMatcher::Matches(const catalogue::ItemRecord& record, const catalogue::MemoText& memo) {
  if (MatchFields(record)) return true;
  return missing_ > 0 && MatchMemo(memo);
}

}  // namespace zr::collection
