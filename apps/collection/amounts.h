// Sums of money over a whole catalogue, and the stored numbers they are
// made of.
//
// CURRENT_VALUE and ORIGINAL_COST hold whole numbers from -999999999 to
// 9999999999, stored as text right-aligned in 10 characters. A data file may
// hold up to 2^31 records, so a sum can pass what 64 bits hold; sums are
// therefore kept in 128 bits (Amount) and shown through AmountText.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr::collection {

using Amount = __int128;

// The value of a stored number: spaces, an optional minus sign and digits
// without leading zeros (the form the picture "10#" writes). Nothing for a
// text the form would show as ERR.
std::optional<int64_t> ParseStoredNumber(std::string_view stored);

// The amount in digits, with a leading minus sign when negative; with a
// thousands separator between groups of three when separator is not 0.
std::string AmountText(Amount amount, char separator = 0);

// 100 * part / whole, or nothing when whole is 0.
std::optional<double> Percent(Amount part, Amount whole);

}  // namespace zr::collection
