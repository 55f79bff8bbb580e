#!/usr/bin/env bash
# Times keepsake-csv import of N generated rows (default 1,000,000) into an
# empty data directory against the sqlite3 shell's .import of the same rows
# into a table with the same two indexes, and prints both times, their ratio
# and the import's peak memory (also for N/10 rows, to show that it does not
# grow with the rows).
#
#   tools/bench/csv_bench.sh [N]        (uses the release build in build/)
#   BUILD=/path/to/build tools/bench/csv_bench.sh [N]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build}
rows=${1:-1000000}
for p in keepsake-csv csv-bench-rows; do
  if [[ ! -x "$build/bin/$p" ]]; then
    echo "csv_bench: $build/bin/$p is missing; build the release preset first" >&2
    exit 1
  fi
done
command -v sqlite3 >/dev/null || { echo "csv_bench: the sqlite3 shell is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/csv_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# Peak memory in KB of one command, when /usr/bin/time can tell it.
peak_kb() {
  local out=$1
  shift
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o "$out" "$@"
  else
    "$@"
    echo "?" >"$out"
  fi
}

import_rows() {
  local n=$1 dir=$work/cat.$1
  "$build/bin/csv-bench-rows" "$n" >"$work/rows.$n.csv"
  mkdir "$dir"
  sync
  local t0 t1
  t0=$(now)
  peak_kb "$work/mem.$n" "$build/bin/keepsake-csv" import "$dir" "$work/rows.$n.csv" 2>"$work/log.$n"
  t1=$(now)
  elapsed "$t0" "$t1" >"$work/time.$n"
}

small=$((rows / 10))
import_rows "$small"
import_rows "$rows"
rm -rf "$work/cat.$small" "$work/rows.$small.csv"

cat >"$work/sqlite.sql" <<SQL
CREATE TABLE items(TYPE_OF_ITEM TEXT, DESCRIPTION TEXT, SOURCE_MFR TEXT, YEAR_PERIOD TEXT,
  NOTES TEXT, CONDITION TEXT, CURRENT_VALUE TEXT, DATE_PURCHASED TEXT, ORIGINAL_COST TEXT,
  MEMO TEXT);
CREATE INDEX items_type ON items(TYPE_OF_ITEM);
CREATE INDEX items_maker ON items(SOURCE_MFR);
.import --csv --skip 1 $work/rows.$rows.csv items
SQL
sync
t0=$(now)
sqlite3 "$work/items.sqlite" <"$work/sqlite.sql"
t1=$(now)
sqlite_time=$(elapsed "$t0" "$t1")
sqlite_rows=$(sqlite3 "$work/items.sqlite" "SELECT count(*) FROM items;")

ours=$(cat "$work/time.$rows")
echo "rows:                      $rows (sqlite3 holds $sqlite_rows)"
echo "keepsake-csv import:       ${ours} s"
echo "sqlite3 .import:           ${sqlite_time} s"
awk -v a="$ours" -v b="$sqlite_time" 'BEGIN { printf "ratio (ours / sqlite3):    %.2f\n", a / b }'
echo "import peak memory:        $(cat "$work/mem.$rows") KB for $rows rows, $(cat "$work/mem.$small") KB for $small rows"
tail -n 1 "$work/log.$rows"
