/*
 * Makes catalogue data out of hashes instead of stored records. The constructor builds
 * seed-dependent tables once: padded key names, cumulative weights and ready-made field texts.
 * After that the methods are const: each hashes the seed, a salt and a number, and uses the result
 * to pick from the tables or to compute a record number. A change to a salt, a table or the mixing
 * therefore changes the catalogue that a given seed stands for.
 */
#include "tools/bench/store_bench_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace zr::bench {

namespace {

using catalogue::Field;

constexpr std::array<std::string_view, 24> kSyllables = {
    "BA", "RO", "TIN", "MAR", "KEL", "SON", "LE", "VI", "DOR", "AN", "CAS", "PE",
    "LIN", "TA", "GRA", "HOL", "MI", "NOR", "SU", "WEL", "CO", "BER", "FIN", "ST"};

constexpr std::array<std::string_view, 7> kConditions = {
    "MINT", "NEAR MINT", "EXCELLENT", "VERY GOOD", "GOOD", "FAIR", "POOR"};

// Prepared texts for the fields that carry no key: picked by a hash of the
// record number.
constexpr int kPrepared = 1024;

// Salts that keep the hashes of one record apart.
enum Salt : uint64_t {
  kSaltType = 1,
  kSaltMaker = 2,
  kSaltFind = 3,
  kSaltText = 4,
  kSaltPermute = 5,
  kSaltWords = 6,
};

// Keeps the top 53 bits, as many as a double holds exactly, so the result lies in [0, 1): h = 2^63
// gives 0.5.
double Unit(uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

// Cumulative Zipf weights 1 / (rank + 1)^s, scaled to end at 1.
std::vector<double> ZipfCumulative(int n, double s) {
  // For n = 3 and s = 1 the running sums 1, 1.5 and 1.833 become 0.545, 0.818 and 1. n must be at
  // least 1, because back() needs an element.
  std::vector<double> c(static_cast<size_t>(n));
  double sum = 0;
  for (int r = 0; r < n; ++r) {
    sum += 1.0 / std::pow(r + 1.0, s);
    c[static_cast<size_t>(r)] = sum;
  }
  for (double& v : c) v /= sum;
  c.back() = 1.0;
  return c;
}

int Draw(const std::vector<double>& cumulative, uint64_t h) {
  const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), Unit(h));
  const auto r = static_cast<int>(it - cumulative.begin());
  return r < static_cast<int>(cumulative.size()) ? r : static_cast<int>(cumulative.size()) - 1;
}

std::string Padded(std::string text) {
  text.resize(kKeyChars, ' ');
  return text;
}

// Right-aligned in 10 characters, as the numeric pictures store numbers.
std::string Number(uint64_t value) {
  // Takes at most 10 digits; with more, the unsigned subtraction would wrap round. The callers
  // here stay below 100000.
  std::string digits = std::to_string(value);
  return std::string(10 - digits.size(), ' ') + digits;
}

}  // namespace

// The arguments are not interchangeable, since only a is multiplied first. Unsigned overflow is
// part of the mixing.
uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t z = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

Catalogue::Catalogue(int32_t records, uint64_t seed) : records_(records), seed_(seed) {
  // A pool of distinct made-up words, two to four syllables each.
  std::set<std::string> seen;
  // The pool is cut into separate ranges: 0-49 and 50-89 for type names, 90-214 and 215-374 for
  // maker names, 375-599 for free text. A change to one range has to move the others and the 600.
  std::vector<std::string> pool;
  for (uint64_t k = 0; pool.size() < 600; ++k) {
    const uint64_t h = Mix(Mix(seed, kSaltWords), k);
    const int syllables = 2 + static_cast<int>(h % 3);
    std::string word;
    for (int s = 0; s < syllables; ++s) {
      word += kSyllables[(h >> (8 + 5 * s)) % kSyllables.size()];
    }
    if (seen.insert(word).second) pool.push_back(word);
  }
  // Type names: 50 first words x 40 second words; maker names: 125 x 160.
  // Rank r takes name (r * prime) mod n, so that the common names do not
  // share their words.
  type_names_.resize(kTypeNames);
  for (int r = 0; r < kTypeNames; ++r) {
    // 7919 shares no factor with 2000, so each rank gets a name of its own. Rank 1 gives j = 1919,
    // hence words 19 and 88.
    const int j = static_cast<int>((static_cast<int64_t>(r) * 7919) % kTypeNames);
    type_names_[static_cast<size_t>(r)] = Padded(pool[j % 50] + " " + pool[50 + j / 50]);
  }
  maker_names_.resize(kMakerNames);
  for (int r = 0; r < kMakerNames; ++r) {
    // The 64-bit product is needed: 19999 * 15485863 is far beyond 32 bits.
    const int j = static_cast<int>((static_cast<int64_t>(r) * 15485863) % kMakerNames);
    maker_names_[static_cast<size_t>(r)] =
        Padded(pool[90 + j % 125] + " " + pool[215 + j / 125] + " CO");
  }
  words_.assign(pool.begin() + 375, pool.end());
  type_weights_ = ZipfCumulative(kTypeNames, 1.0);
  maker_weights_ = ZipfCumulative(kMakerNames, 1.0);
  prepared_.reserve(kPrepared);
  for (int k = 0; k < kPrepared; ++k) {
    const uint64_t h = Mix(Mix(seed, kSaltText), static_cast<uint64_t>(k));
    const auto word = [&](int n) -> const std::string& {
      return words_[(h >> (10 * n)) % words_.size()];
    };
    Prepared p;
    p.description = word(0) + " " + word(1) + " " + word(2);
    p.notes = word(3) + " " + word(4);
    p.condition = std::string(kConditions[h % kConditions.size()]);
    p.value = Number(h % 100000);
    p.cost = Number((h >> 20) % 50000);
    const uint64_t month = 1 + (h >> 30) % 12;
    // Stopping at day 28 keeps the date valid in February too.
    const uint64_t day = 1 + (h >> 34) % 28;
    const uint64_t year = 1960 + (h >> 40) % 60;
    p.date = (month < 10 ? "0" : "") + std::to_string(month) + (day < 10 ? "0" : "") +
             std::to_string(day) + std::to_string(year);
    p.period = std::to_string(1850 + (h >> 46) % 170);
    prepared_.push_back(std::move(p));
  }
  // Finds the smallest even number of bits, at least 2, that covers the records, because Permute
  // splits its input into equal halves. 100000 records need 18 bits, so each half has 9.
  int bits = 2;
  while ((uint64_t{1} << bits) < static_cast<uint64_t>(records > 1 ? records : 1)) bits += 2;
  permute_half_bits_ = bits / 2;
}

int Catalogue::TypeRank(int32_t i) const {
  return Draw(type_weights_, Mix(Mix(seed_, kSaltType), static_cast<uint64_t>(i)));
}

int Catalogue::MakerRank(int32_t i) const {
  return Draw(maker_weights_, Mix(Mix(seed_, kSaltMaker), static_cast<uint64_t>(i)));
}

void Catalogue::Fill(int32_t i, catalogue::ItemRecord* record) const {
  // The offset keeps these hashes apart from those of the prepared texts, which use the same salt
  // with 0 to 1023. Two picks from separate bits mix the fields of two prepared texts.
  const uint64_t h = Mix(Mix(seed_, kSaltText), static_cast<uint64_t>(i) + 0x10000);
  const Prepared& p = prepared_[h % prepared_.size()];
  const Prepared& q = prepared_[(h >> 16) % prepared_.size()];
  record->set_status_word(0);
  record->SetText(Field::kCondition, p.condition);
  record->SetText(Field::kCurrentValue, q.value);
  record->SetText(Field::kDatePurchased, p.date);
  record->SetText(Field::kDescription, p.description);
  record->set_memo_link(0);
  record->SetText(Field::kNotes, q.notes);
  record->SetText(Field::kOriginalCost, p.cost);
  record->SetText(Field::kSourceMfr, MakerKey(i));
  record->SetText(Field::kTypeOfItem, TypeKey(i));
  record->SetText(Field::kYearPeriod, q.period);
}

int32_t Catalogue::FindTarget(int64_t k) const {
  return static_cast<int32_t>(Mix(Mix(seed_, kSaltFind), static_cast<uint64_t>(k)) %
                              static_cast<uint64_t>(records_));
}

// A four-round Feistel permutation of [0, 4^h) walked until it lands below
// the record count: a random order of distinct records without a table.
uint64_t Catalogue::Permute(uint64_t x) const {
  const int h = permute_half_bits_;
  const uint64_t mask = (uint64_t{1} << h) - 1;
  uint64_t left = x >> h;
  uint64_t right = x & mask;
  for (uint64_t round = 0; round < 4; ++round) {
    // Each round can be undone whatever the hash returns, so no two inputs share an output. The
    // round salts 5, 21, 37 and 53 miss the other salts.
    const uint64_t next = left ^ (Mix(Mix(seed_, kSaltPermute + round * 16), right) & mask);
    left = right;
    right = next;
  }
  return (left << h) | right;
}

int32_t Catalogue::DeleteTarget(int32_t k) const {
  uint64_t x = static_cast<uint64_t>(k);
  // k must be below the record count. The walk then ends, because a permutation's cycle comes back
  // to k at the latest.
  do {
    x = Permute(x);
  } while (x >= static_cast<uint64_t>(records_));
  return static_cast<int32_t>(x);
}

}  // namespace zr::bench
