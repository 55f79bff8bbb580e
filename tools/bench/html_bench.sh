#!/usr/bin/env bash
# The web catalogue of a large catalogue (1,000,000 items by default, one in
# ten with a memo, a few with photos): the time keepsake-html takes and its
# peak memory, beside two peers over the same catalogue in the same run: the
# CSV export (one pass over the same items, one file) and writing as many
# small files with the shell's tools (cp of one page for each item). Best of
# three runs each; the site goes to the folder given (default: a temporary
# folder on the same disk as the catalogue).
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
best() {
  local b="" t
  for _ in 1 2 3; do
    "$@" prepare
    t=$(seconds "$@")
    if [[ -z $b ]] || (($(echo "$t < $b" | bc -l))); then b=$t; fi
  done
  echo "$b"
}
site() {
  if [[ ${1:-} == prepare ]]; then rm -rf "$work/site"; sync; return; fi
  /usr/bin/time -f %M -o "$work/rss" "$html" "$data" "$work/site"  # peak memory in KiB
}
export_csv() {
  if [[ ${1:-} == prepare ]]; then rm -f "$work/out.csv"; return; fi
  "$csv" export "$data" "$work/out.csv"
}
small_files() {  # one page-sized file for each item, 1,000 to a folder
  if [[ ${1:-} == prepare ]]; then rm -rf "$work/files"; sync; return; fi
  head -c 1500 /dev/urandom | base64 >"$work/page"
  awk -v n="$items" -v w="$work" 'BEGIN {
    for (i = 0; i < n; i++) {
      if (i % 1000 == 0) { d = w "/files/" int(i / 1000); system("mkdir -p " d) }
      print d "/" i ".html"
    }
  }' | xargs -P 8 -n 2000 sh -c 'for f; do cp "'"$work"'/page" "$f"; done' sh
}

t_html=$(best site)
rss_html=$(cat "$work/rss")
pages=$(find "$work/site" -maxdepth 1 -name '*.html' | wc -l)
files=$(find "$work/site/items" -name '*.html' | wc -l)
t_export=$(best export_csv)
t_files=$(best small_files)
printf 'items                         %d\n' "$items"
printf 'keepsake-html                 %.2f s  (%d index pages, %d item pages, peak %d MiB)\n' \
  "$t_html" "$pages" "$files" $((rss_html / 1024))
printf 'keepsake-csv export (peer)    %.2f s   html / export = %.2f\n' "$t_export" \
  "$(echo "$t_html / $t_export" | bc -l)"
printf 'cp of %d small files (peer)   %.2f s   html / cp = %.2f\n' "$items" "$t_files" \
  "$(echo "$t_html / $t_files" | bc -l)"
