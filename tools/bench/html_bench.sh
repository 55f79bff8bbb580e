#!/usr/bin/env bash
# The web catalogue of a large catalogue (1,000,000 items by default, one in
# ten with a memo, a few with photos): the time keepsake-html takes and its
# peak memory, beside two peers over the same catalogue in the same run: the
# CSV export (one pass over the same items, one file) and writing as many
# small files with split(1). Best of
# two runs each; everything goes to the folder given (default: a temporary
# folder; about 12 GB for a million items).
#
# usage: html_bench.sh BUILD_DIR [ITEMS] [WORK_DIR]   (a release build)
set -euo pipefail
build=$(cd "$1" && pwd)
items=${2:-1000000}
html=$build/bin/keepsake-html
csv=$build/bin/keepsake-csv
work=$(mktemp -d "${3:-${TMPDIR:-/tmp}}/html_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
data=$work/data
mkdir -p "$data/PHOTOS"
cp "$build/share/keepsake/photos/"*.png "$data/PHOTOS/"

echo "making $items items ..."
awk -v n="$items" 'BEGIN {
  split("ANTIQUE COIN STAMP RECORD TOY POSTCARD CLOCK", types, " ")
  split("chest.png clock.png sovereign.png penny-black.png robot.png", photos, " ")
  print "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,DATE_PURCHASED,ORIGINAL_COST,MEMO"
  for (i = 1; i <= n; i++) {
    t = types[(i * 7919) % 7 + 1]
    memo = ""
    if (i % 10 == 0) memo = "\"Bought at the fair in " (1950 + i % 70) ".\nKept in the blue box." (i % 1000 == 0 ? "\nPhoto: " photos[i % 5 + 1] : "") "\""
    printf "%s %06d,Item number %d & <more>,MAKER %05d,19%02d,,GOOD,%d,,%d,%s\n", t, (i * 104729) % 1000000, i, (i * 31) % 100000, i % 100, i % 5000, i % 3000, memo
  }
}' >"$work/items.csv"
"$csv" import "$data" "$work/items.csv" >/dev/null 2>&1

seconds() {  # seconds of wall time of a command (a function of this script)
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
run_number=0
best() {  # best of two runs, each into a folder of its own (removing a
          # million files between runs would take longer than the runs)
  local b="" t
  for _ in 1 2; do
    run_number=$((run_number + 1))
    t=$(seconds "$@")
    if [[ -z $b ]] || (($(echo "$t < $b" | bc -l))); then b=$t; fi
  done
  echo "$b"
}
site() {
  sync
  /usr/bin/time -f %M -o "$work/rss" "$html" "$data" "$work/site$run_number"  # peak memory in KiB
}
export_csv() {
  "$csv" export "$data" "$work/out$run_number.csv"
}
small_files() {  # as many files of 1,500 bytes, written by split(1) in one folder
  sync
  mkdir -p "$work/files$run_number"
  head -c $((items * 1500)) /dev/zero | split -b 1500 -a 7 -d - "$work/files$run_number/f"
}

t_html=$(best site)
rss_html=$(cat "$work/rss")
pages=$(find "$work/site1" -maxdepth 1 -name '*.html' | wc -l)
files=$(find "$work/site1/items" -name '*.html' | wc -l)
printf 'items                         %d\n' "$items"
printf 'keepsake-html                 %.2f s  (%d index pages, %d item pages, peak %d MiB)\n' \
  "$t_html" "$pages" "$files" $((rss_html / 1024))
t_export=$(best export_csv)
printf 'keepsake-csv export (peer)    %.2f s   html / export = %.2f\n' "$t_export" \
  "$(echo "$t_html / $t_export" | bc -l)"
t_files=$(best small_files)
printf 'split into %d files (peer)   %.2f s   html / split = %.2f\n' "$items" "$t_files" \
  "$(echo "$t_html / $t_files" | bc -l)"
