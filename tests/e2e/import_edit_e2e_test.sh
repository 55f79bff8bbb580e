#!/usr/bin/env bash
# Whole-program test of a catalogue made by the CSV import and then worked on
# in the data-entry program: the import writes both index files whole, with
# pages filled well above the minimum; the files check clean and export the
# rows exactly as they went in; then edits that move keys, deletes that make
# pages borrow and merge, and adds that make full pages split, all typed on
# the headless console, leave files that still check clean and export
# exactly what the model says. The data directory's path has spaces and
# UTF-8 in it; values fill their fields to the width.
#
# usage: import_edit_e2e_test.sh KEEPSAKE ZRDUMP KEEPSAKE_CSV
set -u
ks=$1 zrdump=$2 csv=$3
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir import_edit_e2e
# The catalogue (the helpers' data directory); the test's own files lie in
# $work.
data="$work/Sammlung Müller/Kästen und Dosen, 1. Stock"
mkdir -p "$data"

# The catalogue's rows, one line each (memo line breaks written as \n).
rows() { "$csv" export "$data" 2>/dev/null | tail -n +2 | perl -pe 's/\n/\\n/g; s/\r\\n/\n/g'; }
# Pages in an index file (records of 36 x 40 + 329 bytes, less record 0).
pages() { echo $(($(stat -c %s "$data/$1") / 1769 - 1)); }

# 3000 rows in the order the export gives them (by TYPE_OF_ITEM, then in
# file order), with many equal keys in both indexes.
n=3000
perl -e '
  my @types = ("ANTIQUE", "BOOK", "CLOCK", "COIN", "DOLL",
               "GRAMOPHONE RECORDS OF SHELLAC AT 78 RPMS",  # 40 characters
               "MAP", "POSTCARD", "STAMP", "TOY");
  my @makers = ("ÉMILE & FILS", "ROYAL MINT", "JOINER", "NOMURA",
                "SMITH AND SONS CLOCKMAKERS, WESTMINSTER.", "POST", "");
  print "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,",
        "DATE_PURCHASED,ORIGINAL_COST,MEMO\r\n";
  my $per = '"$n"' / @types;
  for my $t (0 .. $#types) {
    for my $i (1 .. $per) {
      my $k = $t * $per + $i;
      my $maker = $makers[($k * 7) % @makers];
      $maker = "\"$maker\"" if $maker =~ /,/;
      my $desc = $k % 5 == 0 ? sprintf("%-36s%04d", "Long description filling the field", $k)
                             : "Café piece ┌─┐ no. $k";
      my $notes = $k % 3 == 0 ? "\"  indented, with comma $k\"" : "";
      my $memo = $k % 4 == 0 ? "\"first line $k\nsecond line, \"\"quoted\"\"\"" : "";
      my $date = $k % 2 ? sprintf("%02d/%02d/%04d", 1 + $k % 12, 1 + $k % 28, 1950 + $k % 70) : "";
      print join(",", $types[$t], $desc, $maker, 1800 + $k % 200, $notes, "GOOD",
                 $k * 3, $date, $k, $memo), "\r\n";
    }
  }' >"$work/input.csv"

if ! "$csv" import "$data" "$work/input.csv" >"$work/import.out" 2>&1; then
  echo "FAIL: import: $(cat "$work/import.out")"
  exit 1
fi
case_name="after the import"
check_clean
"$csv" export "$data" >"$work/export.csv" 2>/dev/null
cmp -s "$work/export.csv" "$work/input.csv" || fail "the export differs from the input: $(diff "$work/input.csv" "$work/export.csv" | head -5)"
# Pages about 30 items full: 3000 keys in about 100 pages (one by one, the
# store's own adds would leave about 167).
for index in KEEPSK1.K1 KEEPSK1.K2; do
  p=$(pages "$index")
  ((p >= n / 31 && p <= n / 28)) || fail "$index has $p pages for $n keys"
done

# The model: the rows as exported.
rows >"$work/model"
[[ $(wc -l <"$work/model") -eq $n ]] || fail "rows exported: $(wc -l <"$work/model")"

# The data-entry program: 20 edits of the first item's TYPE_OF_ITEM (which
# moves its key-1 entry to the end), 40 deletes of the first item (pages at
# the front lose more than the 12 items above the minimum), then 45 adds of
# one type with full-width makers (the page at the end of that type's run
# fills and splits).
script=""
for ((i = 0; i < 20; ++i)); do script+="BF<Esc>RE<F5>ZZ EDITED<F10><Esc>"; done
for ((i = 0; i < 40; ++i)); do script+="BF<Esc>RDY<Esc>"; done
for ((i = 1; i <= 45; ++i)); do
  maker=$(printf 'WORKSHOP %-27s%04d' "OF THE NEW ADDITIONS" "$i")
  script+="RACLOCK<Down>Added clock $i<Down>$maker<F10><Esc>"
  printf 'CLOCK,Added clock %d,%s,,,,0,,0,\n' "$i" "$maker" >>"$work/added"
done
script+=$quit
dir=$work
console -C "$data" "$script" "$ks" "$data/"
expect_rc 0 keepsake
case_name="after the edits, deletes and adds"
check_clean

{
  head -n 20 "$work/model" | sed 's/^[^,]*,/ZZ EDITED,/'
  tail -n +61 "$work/model"
  cat "$work/added"
} | sort >"$work/expected"
rows | sort >"$work/got"
cmp -s "$work/expected" "$work/got" ||
  fail "rows after the changes: $(diff "$work/expected" "$work/got" | head -6)"
# The edited items come last in TYPE_OF_ITEM order.
[[ $(rows | tail -n 20 | grep -c '^ZZ EDITED,') -eq 20 ]] || fail "edited items not last"

e2e_finish "import, edit, delete and add: all checks passed"
