#!/usr/bin/env bash
# Times keepsake-csv import of N generated rows (default 1,000,000) into an
# empty data directory against the sqlite3 shell loading the same rows in
# the two orders a SQLite user might choose:
#   - indexes first: a table with its two indexes, then .import;
#   - indexes after: .import into a bare table, then CREATE INDEX twice (what
#     a user loading a million rows would do, and the faster order).
# Each round runs every side once, one after the other, on the same machine
# state (written data synced before each run); the table gives the minimum
# and the median over the rounds, and our ratio against the faster SQLite
# order. It also times the recovery program rebuilding the index files of
# the imported catalogue (its N records), without and with purging the
# deleted records, and shows the import's peak memory for N and N/10 rows
# (it must not grow with the rows).
#
#   tools/bench/csv_bench.sh [N]        (uses the release build in build/)
#   ROUNDS=5 BUILD=/path/to/build tools/bench/csv_bench.sh [N]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$top/build}
rows=${1:-1000000}
rounds=${ROUNDS:-3}
for p in keepsake-csv csv-bench-rows salvo zrdump; do
  if [[ ! -x "$build/bin/$p" ]]; then
    echo "csv_bench: $build/bin/$p is missing; build the release preset first" >&2
    exit 1
  fi
done
command -v sqlite3 >/dev/null || { echo "csv_bench: the sqlite3 shell is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/csv_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Runs a command with its output in $work/out, appends its wall time in
# seconds to the file $1, and leaves its peak memory in KB in $work/mem.
timed() {
  local times=$1
  shift
  sync
  local t0 t1
  t0=$(now)
  local rc=0
  if [[ -x /usr/bin/time ]] && ! declare -F "$1" >/dev/null; then
    /usr/bin/time -f %M -o "$work/mem" "$@" >"$work/out" 2>&1 || rc=$?
  else
    "$@" >"$work/out" 2>&1 || rc=$?
    echo "?" >"$work/mem"
  fi
  t1=$(now)
  if ((rc != 0)); then
    echo "csv_bench: $* failed (exit code $rc):" >&2
    tail -n 5 "$work/out" >&2
    exit 1
  fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >>"$times"
}
# "min median" of the numbers in a file.
stats() {
  sort -g "$1" | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.2f %.2f", v[1], m }'
}

"$build/bin/csv-bench-rows" "$rows" >"$work/rows.csv"
small=$((rows / 10))
"$build/bin/csv-bench-rows" "$small" >"$work/small.csv"

columns="TYPE_OF_ITEM TEXT, DESCRIPTION TEXT, SOURCE_MFR TEXT, YEAR_PERIOD TEXT,
  NOTES TEXT, CONDITION TEXT, CURRENT_VALUE TEXT, DATE_PURCHASED TEXT, ORIGINAL_COST TEXT,
  MEMO TEXT"
cat >"$work/before.sql" <<SQL
CREATE TABLE items($columns);
CREATE INDEX items_type ON items(TYPE_OF_ITEM);
CREATE INDEX items_maker ON items(SOURCE_MFR);
.import --csv --skip 1 $work/rows.csv items
SQL
cat >"$work/after.sql" <<SQL
CREATE TABLE items($columns);
.import --csv --skip 1 $work/rows.csv items
CREATE INDEX items_type ON items(TYPE_OF_ITEM);
CREATE INDEX items_maker ON items(SOURCE_MFR);
SQL

# The recovery program on the headless console: N keeps the deleted
# records, the default Y purges them; the end screen waits for a key.
salvo() {
  printf '%s' "$1" >"$work/salvo.keys"
  (cd "$work/cat" && ZR_CONSOLE=headless ZR_KEYS="$work/salvo.keys" ZR_CLOCK=virtual \
    ZR_DATE=2024-05-01T09:00:00 ZRSETTINGS="$work/salvo.settings" LC_ALL=C \
    "$build/bin/salvo" "$work/cat/")
}

for ((round = 1; round <= rounds; ++round)) {
  rm -rf "$work/cat" "$work/items.sqlite"
  mkdir "$work/cat"
  timed "$work/t.ours" "$build/bin/keepsake-csv" import "$work/cat" "$work/rows.csv"
  cp "$work/mem" "$work/mem.ours"
  tail -n 1 "$work/out" >"$work/log.ours"
  if ((round == 1)); then
    "$build/bin/zrdump" --check "$work/cat/KEEPSK1.DAT" "$work/cat/KEEPSK1.K1" 173 \
      "$work/cat/KEEPSK1.K2" 132 >"$work/check" ||
      { echo "csv_bench: the imported catalogue does not check clean" >&2; cat "$work/check" >&2; exit 1; }
    sizes="$(stat -c %s "$work/cat/KEEPSK1.K1") and $(stat -c %s "$work/cat/KEEPSK1.K2") bytes"
  fi
  timed "$work/t.before" sqlite3 "$work/items.sqlite" <"$work/before.sql"
  sqlite_rows=$(sqlite3 "$work/items.sqlite" "SELECT count(*) FROM items;")
  rm -f "$work/items.sqlite"
  timed "$work/t.after" sqlite3 "$work/items.sqlite" <"$work/after.sql"
  rm -f "$work/items.sqlite"
  timed "$work/t.rebuild" salvo "N<F10><wait 1s><Enter>"
  timed "$work/t.purge" salvo "<F10><wait 1s><Enter>"
}
rm -rf "$work/cat.small"
mkdir "$work/cat.small"
timed "$work/t.small" "$build/bin/keepsake-csv" import "$work/cat.small" "$work/small.csv"
cp "$work/mem" "$work/mem.small"

read -r ours_min ours_med <<<"$(stats "$work/t.ours")"
read -r before_min before_med <<<"$(stats "$work/t.before")"
read -r after_min after_med <<<"$(stats "$work/t.after")"
read -r rebuild_min rebuild_med <<<"$(stats "$work/t.rebuild")"
read -r purge_min purge_med <<<"$(stats "$work/t.purge")"
faster_min=$(awk -v a="$before_min" -v b="$after_min" 'BEGIN { print (a < b) ? a : b }')
faster_med=$(awk -v a="$before_med" -v b="$after_med" 'BEGIN { print (a < b) ? a : b }')

echo "rows: $rows (sqlite3 holds $sqlite_rows), $rounds rounds, seconds"
printf '%-40s %8s %8s\n' "" min median
printf '%-40s %8s %8s\n' "keepsake-csv import" "$ours_min" "$ours_med"
printf '%-40s %8s %8s\n' "sqlite3: indexes, then .import" "$before_min" "$before_med"
printf '%-40s %8s %8s\n' "sqlite3: .import, then indexes" "$after_min" "$after_med"
awk -v a="$ours_min" -v b="$faster_min" -v c="$ours_med" -v d="$faster_med" \
  'BEGIN { printf "%-40s %8.2f %8.2f\n", "ratio (ours / faster sqlite3)", a / b, c / d }'
printf '%-40s %8s %8s\n' "recovery: rebuild the index files" "$rebuild_min" "$rebuild_med"
printf '%-40s %8s %8s\n' "recovery: purge and rebuild" "$purge_min" "$purge_med"
awk -v a="$rebuild_med" -v b="$ours_med" -v c="$purge_med" \
  'BEGIN { printf "%-40s %8.2f %8.2f\n", "ratio (recovery / import, median)", a / b, c / b }'
echo "import peak memory: $(cat "$work/mem.ours") KB for $rows rows, $(cat "$work/mem.small") KB for $small rows"
echo "index files of the import: $sizes (checked clean)"
cat "$work/log.ours"
