#include "apps/collection/word_match.h"

#include <algorithm>
#include <cstring>


namespace zr::collection {

namespace {

using keepsake::Field;
void AppendFoldedBytes(std::string_view cp437, std::string* out);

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

// Field values are joined with this byte between them, which no word holds.
constexpr char kFieldBreak = '\x01';

// The text fields in the order the form shows them; numbers and the date
// are matched in their plain form.
constexpr Field kTextFields[] = {Field::kTypeOfItem, Field::kDescription, Field::kSourceMfr,
                                 Field::kYearPeriod, Field::kNotes,       Field::kCondition};

void AppendFieldFolded(const keepsake::ItemRecord& record, Field f, std::string* out) {
  const keepsake::FieldInfo& info = keepsake::InfoOf(f);
  const auto bytes = record.bytes();
  const int length = std::min<int>(bytes[info.offset], info.length);
  const uint8_t* p = bytes.data() + info.offset + 1;
  int n = length;
  while (n > 0 && p[n - 1] == ' ') --n;
  for (int i = 0; i < n; ++i) out->push_back(static_cast<char>(kFold[p[i]]));
  out->push_back(kFieldBreak);
}

std::string_view StoredText(const keepsake::ItemRecord& record, Field f) {
  const keepsake::FieldInfo& info = keepsake::InfoOf(f);
  const auto bytes = record.bytes();
  const int length = std::min<int>(bytes[info.offset], info.length);
  return std::string_view(reinterpret_cast<const char*>(bytes.data() + info.offset + 1),
                          static_cast<size_t>(length));
}

// A number as the plain text the export writes: without its padding.
void AppendNumber(const keepsake::ItemRecord& record, Field f, std::string* out) {
  std::string_view t = StoredText(record, f);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  AppendFoldedBytes(t, out);
  out->push_back(kFieldBreak);
}

// The date with its slashes, as the form shows it; nothing when blank.
void AppendDate(const keepsake::ItemRecord& record, std::string* out) {
  const std::string_view t = StoredText(record, Field::kDatePurchased);
  if (t.find_first_not_of(' ') == std::string_view::npos) return;
  for (size_t i = 0; i < t.size(); ++i) {
    if (i == 2 || i == 4) out->push_back('/');
    out->push_back(t[i]);
  }
}

void AppendFoldedBytes(std::string_view cp437, std::string* out) {
  for (char c : cp437) out->push_back(static_cast<char>(kFold[static_cast<uint8_t>(c)]));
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
      if (!word.empty() && std::find(words_.begin(), words_.end(), word) == words_.end()) {
        words_.push_back(std::move(word));
      }
    }
    i = j;
  }
}

ItemMatcher::ItemMatcher(const WordQuery& query) : query_(query), found_(query.words().size()) {
  folded_.reserve(512);
}

bool ItemMatcher::FindMissing(std::string_view folded) {
  const std::vector<std::string>& words = query_.words();
  for (size_t i = 0; i < words.size(); ++i) {
    if (found_[i]) continue;
    if (memmem(folded.data(), folded.size(), words[i].data(), words[i].size()) != nullptr) {
      found_[i] = true;
      --missing_;
    }
  }
  return missing_ == 0;
}

bool ItemMatcher::MatchFields(const keepsake::ItemRecord& record) {
  std::fill(found_.begin(), found_.end(), false);
  missing_ = found_.size();
  needs_memo_ = false;
  if (missing_ == 0) return false;
  folded_.clear();
  for (Field f : kTextFields) AppendFieldFolded(record, f, &folded_);
  AppendNumber(record, Field::kCurrentValue, &folded_);
  AppendNumber(record, Field::kOriginalCost, &folded_);
  AppendDate(record, &folded_);
  if (FindMissing(folded_)) return true;
  needs_memo_ = record.memo_link() != 0;
  return false;
}

bool ItemMatcher::MatchMemo(const keepsake::MemoText& memo) {
  if (missing_ == 0) return !found_.empty();
  folded_.clear();
  AppendFolded(memo.Text().substr(0, static_cast<size_t>(memo.text_length())), &folded_);
  return FindMissing(folded_);
}

bool ItemMatcher::Matches(const keepsake::ItemRecord& record, const keepsake::MemoText& memo) {
  if (MatchFields(record)) return true;
  return missing_ > 0 && MatchMemo(memo);
}

}  // namespace zr::collection
