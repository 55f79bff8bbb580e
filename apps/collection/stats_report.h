// The totals of a catalogue written out for scripts and people: as text,
// CSV (UTF-8, RFC 4180) or JSON (UTF-8).
//
//   summary  (no table chosen)  the overall figures; JSON gives the tables
//                               as well
//   by type / by maker          one row per group: name, items, value,
//                               cost, share of the value (percent, two
//                               decimals)
//   by decade                   one row per decade: first year, items, cost,
//                               value
//
// Amounts are plain whole numbers (no separators) in CSV and JSON; the text
// form groups their digits by three.
#pragma once

#include <string>

#include "apps/collection/totals.h"

namespace zr::collection {

enum class StatsTable { kSummary, kType, kMaker, kDecade };
enum class StatsFormat { kText, kCsv, kJson };

std::string RenderTotals(const CatalogueTotals& totals, StatsTable table, StatsFormat format);

}  // namespace zr::collection
