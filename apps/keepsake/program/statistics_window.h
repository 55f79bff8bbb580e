// The statistics window: the totals of the whole catalogue on one screen.
//
// The top rows give the number of items, the total value and cost, the gain
// with its percentage, the items without a value or a date, the oldest and
// newest purchase and the most valuable item. Below them one of three tables
// fills the window, each row with a bar of block characters: by type of
// item and by maker (items, value, share of the value; largest value
// first), and purchases by decade (items and cost; the bar by items). Tab
// and Shift-Tab (or Right and Left) change the table; the arrow keys, PgUp,
// PgDn, Home and End move the chosen row. Enter on a row of the type or
// maker table lists that group's items (item_list_window.h); choosing one
// there ends the window with its record number. F1 shows the help, Esc
// leaves (0).
//
// The totals come from one pass over the data file (apps/collection), with
// the progress hint while it runs longer than half a second.
#pragma once

#include <cstdint>

#include "apps/collection/totals.h"
#include "apps/keepsake/program/collection_view.h"

namespace zr::keepsake {

inline constexpr std::string_view kStatisticsTitle = " Collection Statistics ";
inline constexpr std::string_view kAddingUpText = "Adding up the catalogue...";

// The rows of one table as the window shows them (78 characters each).
enum class StatisticsTable { kType = 0, kMaker = 1, kDecade = 2 };
std::vector<std::string> StatisticsRows(const collection::CatalogueTotals& totals,
                                        StatisticsTable table, char thousands);
// The summary rows above the tables.
std::vector<std::string> SummaryRows(const collection::CatalogueTotals& totals, char thousands);

// Runs the window; gives the record number of an item chosen from a group's
// list, or 0.
int32_t ShowStatistics(const CollectionView& view);

}  // namespace zr::keepsake
