#!/usr/bin/env bash
# The data-entry program on a catalogue of many items (1,000,000 by
# default): start-up to the first item on screen, Next, Find with a prefix
# (which opens the List of Records on the many matches) and the program's
# peak memory. The program runs on the headless console with a virtual
# clock, so every figure is the program's own work; a step's cost is the
# difference between runs with many and with no such steps, divided by the
# count.
#
# usage: keepsake_bench.sh BUILD_DIR [ITEMS]   (a release build)
set -euo pipefail
build=$(cd "$1" && pwd)
items=${2:-1000000}
ks=$build/bin/keepsake
csv=$build/bin/keepsake-csv
work=$(mktemp -d "${TMPDIR:-/tmp}/keepsake_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
data=$work/data
mkdir -p "$data"

echo "making $items items ..."
awk -v n="$items" 'BEGIN {
  split("ANTIQUE COIN STAMP RECORD TOY POSTCARD CLOCK", types, " ")
  print "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,DATE_PURCHASED,ORIGINAL_COST,MEMO"
  for (i = 1; i <= n; i++) {
    t = types[(i * 7919) % 7 + 1]
    printf "%s %06d,Item number %d,MAKER %05d,19%02d,,GOOD,%d,,%d,\n", t, (i * 104729) % 1000000, i, (i * 31) % 100000, i % 100, i % 5000, i % 3000
  }
}' >"$work/items.csv"
"$csv" import "$data" "$work/items.csv" >/dev/null

# run KEYS: seconds of wall time of one run; peak memory in $work/rss (KiB).
run() {
  printf '%s' "$1" >"$work/keys"
  local start end
  start=$(date +%s.%N)
  (cd "$data" && ZR_CONSOLE=headless ZR_KEYS="$work/keys" ZR_CLOCK=virtual \
    ZR_DATE=2024-05-01T09:00:00 ZRSETTINGS="$work/settings" LC_ALL=C \
    /usr/bin/time -f %M -o "$work/rss" "$ks" "$data/" >/dev/null 2>&1)
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
best() {  # best of 3 runs
  local b="" t
  for _ in 1 2 3; do
    t=$(run "$1")
    if [[ -z $b ]] || (($(echo "$t < $b" | bc -l))); then b=$t; fi
  done
  echo "$b"
}
ms() { printf '%.3f' "$(echo "$1 * 1000" | bc -l)"; }

quit='<Alt-X>y<Enter>'
n=200
base=$(best "$quit")
rss=$(cat "$work/rss")
next=$(best "B$(printf 'N%.0s' $(seq $n))<Esc>$quit")
next0=$(best "B<Esc>$quit")
finds=20
find_keys=""
for ((i = 0; i < finds; i++)); do find_keys+="i<Enter>COIN<Enter><Esc>"; done
find=$(best "B${find_keys}<Esc>$quit")
find0=$(best "B<Esc>$quit")

echo "items: $items"
echo "start-up to the first item on screen, and the end: $(ms "$base") ms"
echo "Next: $(ms "($next - $next0) / $n") ms each"
echo "Find with a prefix, List of Records opened and left: $(ms "($find - $find0) / $finds") ms each"
echo "peak memory: $((rss / 1024)) MiB ($rss KiB)"
