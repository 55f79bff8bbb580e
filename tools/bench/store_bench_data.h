// The generated catalogue the store bench runs on.
//
// N item records laid out as the catalogue's item records (255 bytes,
// apps/catalogue/item_record.h), whose two 40-character keys follow a skew
// like a real collection's: the type of item is one of about 2,000 names and
// the source or manufacturer one of about 20,000, each drawn with Zipf-like
// weights (a few very common names, a long tail of rare ones). Names are
// upper-case words padded with spaces to the full 40 characters, as the
// data-entry program stores them.
//
// Every record is a pure function of its number and the seed, so each side
// of the bench makes the same data without holding it: memory stays flat in
// N (the name tables and weights take under a megabyte).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "apps/catalogue/item_record.h"

namespace zr::bench {

inline constexpr int kTypeNames = 2000;
inline constexpr int kMakerNames = 20000;
inline constexpr int kKeyChars = 40;

class Catalogue {
 public:
  Catalogue(int32_t records, uint64_t seed);

  int32_t size() const { return records_; }

  // Item record i (0 .. size() - 1), status word 0. Cheap: a few copies of
  // prepared texts.
  void Fill(int32_t i, catalogue::ItemRecord* record) const;
  // The two keys of record i: the full 40-character field texts.
  std::string_view TypeKey(int32_t i) const { return type_names_[TypeRank(i)]; }
  std::string_view MakerKey(int32_t i) const { return maker_names_[MakerRank(i)]; }

  // The record looked for by find number k (drawn with replacement).
  int32_t FindTarget(int64_t k) const;
  // Deletion number k (0 .. deletions() - 1): distinct records in random
  // order.
  int32_t DeleteTarget(int32_t k) const;
  int32_t deletions() const { return records_ / 10; }

 private:
  int TypeRank(int32_t i) const;
  int MakerRank(int32_t i) const;
  uint64_t Permute(uint64_t x) const;

  int32_t records_;
  uint64_t seed_;
  int permute_half_bits_;
  std::vector<std::string> type_names_;
  std::vector<std::string> maker_names_;
  // Texts of the fields without keys, picked by a hash of the record number.
  struct Prepared {
    std::string condition, value, date, description, notes, cost, period;
  };
  std::vector<std::string> words_;  // for descriptions and notes
  std::vector<Prepared> prepared_;
  std::vector<double> type_weights_;  // cumulative, ends at 1
  std::vector<double> maker_weights_;
};

// A 64-bit mix of two numbers (SplitMix64 finaliser).
uint64_t Mix(uint64_t a, uint64_t b);

}  // namespace zr::bench
