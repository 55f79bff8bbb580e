#!/usr/bin/env bash
# Whole-program tests of the data-entry program's collection features on the
# headless console: the statistics window against totals computed here from
# the CSV export, a group's items listed from it, and the search by any word
# (a word only in a memo, in mixed case, without its accent; a word over two
# memo lines), with the chosen item then on the form; full-width values, an
# empty catalogue, a list past its limit, F1 into the manual, and the
# command-line tools reading what an unclosed run of the program wrote.
#
# usage: collection_e2e_test.sh KEEPSAKE KEEPSAKE_CSV KEEPSAKE_SAMPLE KEEPSAKE_STATS KEEPSAKE_FIND
set -u
ks=$(realpath "$1") csv=$(realpath "$2") sample=$(realpath "$3")
stats=$(realpath "$4") find=$(realpath "$5")
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir collection_e2e
# A case's data directory: spaces and UTF-8 in its path, as a user's may
# be; the case's own files lie beside it.
case_data="Sammlung Müller"
run() {
  console "$1" ZR_CONSOLE_ROWS=25 "$ks" "$data/"
  expect_rc 0
}
# The export as records of tab-separated fields (a memo's line breaks become
# " / "), in TYPE_OF_ITEM order, header dropped.
export_rows() {
  export_csv | perl -CSD -e '
    local $/; my $t = <STDIN>; my @f; my $rows = 0;
    while ($t =~ /\G(?:"((?:[^"]|"")*)"|([^",\r\n]*))(,|\r\n|\n|\z)/gc) {
      my ($v, $end) = (defined $1 ? $1 : $2, $3);
      $v =~ s/""/"/g; $v =~ s/\r?\n/ \/ /g;
      push @f, $v;
      if ($end ne ",") { print join("\t", @f), "\n" if $rows++ > 0 && @f > 1; @f = (); }
      last if $end eq "";
    }'
}
# Figures of the export: items, value, cost, items without value; with a
# type: that type only.
figures() {
  export_rows | awk -F'\t' -v t="${1:-}" '
    t == "" || $1 == t { n++; v += $7; c += $9; if ($7 + 0 == 0) z++ }
    END { printf "%d %d %d %d\n", n, v, c, z }'
}

# --- The sample catalogue's statistics equal the export's figures.
new_case sample_statistics
"$sample" "$data" >/dev/null 2>&1 || fail "keepsake-sample"
read -r n v c z <<<"$(figures)"
run "BS<snapshot stats><Tab><snapshot makers><Tab><snapshot decades><Esc><snapshot back>$quit"
expect_snap stats "│Items $n   Value $(grouped "$v")   Cost $(grouped "$c")   "
gain=$((v - c))
expect_snap stats "Gain +$(grouped "$gain") ("
expect_snap stats "Without value: $z "
expect_snap stats "Most valuable: 2,400  ANTIQUE / Brass carriage clock with repeater"
# Every type's row: its items and value as the export has them.
for type in $(export_rows | cut -f1 | sort -u); do
  row=$(snap stats | grep -F "│$type " | head -1)
  [[ -n $row ]] || { fail "no row for $type"; continue; }
  read -r tn tv _ _ <<<"$(figures "$type")"
  expect_eq "$type items" "$(printf '%s' "$row" | columns_trimmed 27 7 | tr -d ' ')" "$tn"
  expect_eq "$type value" "$(printf '%s' "$row" | columns_trimmed 35 15 | tr -d ' ')" "$(grouped "$tv")"
done
expect_snap makers "SOURCE_MFR"
expect_snap decades "1990s"
expect_snap back "Item Record"

# --- Enter on a type lists exactly its items; Enter there shows the item.
new_case group_list
"$sample" "$data" >/dev/null 2>&1 || fail "keepsake-sample"
run "BS<Down><Enter><snapshot list><Down><Enter><snapshot form><Down><Down>BN<snapshot next>$quit"
type=$(snap_row list 3 | columns_trimmed 15 40)
type=${type#TYPE_OF_ITEM }
[[ -n $type ]] || fail "no group heading"
expected=$(export_rows | awk -F'\t' -v t="$type" '$1 == t { printf "%s|%s|%s|%s\n", substr($1, 1, 21), substr($2, 1, 28), substr($3, 1, 16), $7 }' |
  perl -CSD -pe 's/ +\|/|/g')
# The list's item rows: from row 5 to the row that counts them.
shown=$(snap list | sed -n '5,$p' | awk '/ items? / { exit } { print }' |
  perl -CSD -Mutf8 -ne 'chomp; s/^│//; s/│$//; my @c = split /│/; s/^\s+|\s+$//g for @c; print join("|", @c), "\n"')
expect_eq "listed items of $type" "$shown" "$expected"
count=$(printf '%s\n' "$expected" | wc -l)
expect_snap list "$count items"
second=$(printf '%s\n' "$expected" | sed -n 2p | cut -d'|' -f2)
expect_eq "item on the form" "$(form_type form)" "$type"
case "$(form_description form)" in "$second"*) ;; *) fail "form shows '$(form_description form)', not '$second'";; esac
# Next goes on in TYPE_OF_ITEM order from the chosen item.
third=$(printf '%s\n' "$expected" | sed -n 3p | cut -d'|' -f2)
[[ -z $third ]] || case "$(form_description next)" in "$third"*) ;; *) fail "Next shows '$(form_description next)', not '$third'";; esac

# --- The search by any word: a memo-only word in mixed case without its
# accent, a word over two memo lines, full-width fields; Enter shows it.
new_case word_search
seed <<'CSV'
ANTIQUE,Oak blanket chest,UNKNOWN JOINER,c. 1780,,GOOD,950,04/12/1988,420,"Bought from Hélène's aunt
at the fair"
PORCELAIN VASE WITH A LONG NAME FILLING,Blue and white vase painted with teapots,DELFT,1890,,FINE,9999999999,,9999999999,"The mark reads Koninklijke Porce
lain Fles under the glaze"
COIN,Florin,ROYAL MINT,1849,,FINE,120,,40,
CSV
run "<Alt-W>hElEnE<Enter><snapshot one><Enter><snapshot shown>BWporcelain fles<Enter><snapshot two><Esc>BWnothing-like-it<Enter><snapshot none><wait 5s>$quit"
expect_snap one "1 item "
expect_snap one "ANTIQUE"
expect_eq "memo match on the form" "$(form_description shown)" "Oak blanket chest"
expect_snap two "1 item "
expect_snap two "PORCELAIN VASE WITH A│Blue and white vase painted │DELFT           │9999999999"
expect_snap none "No Item Holds Every Word"
# The form keeps the item shown.
expect_snap none "Description     Oak blanket chest"

# --- Full-width values add up without overflow; an empty catalogue shows
# zeros and the search finds nothing.
new_case limits
seed <<'CSV'
COIN,Gold,MINT,,,,9999999999,12/31/1999,-999999999,
COIN,Silver,MINT,,,,9999999999,01/01/2000,9999999999,
CSV
run "BS<snapshot stats><Esc>$quit"
expect_snap stats "Value 19,999,999,998"
expect_snap stats "Cost 9,000,000,000"
expect_snap stats "Bought 12/31/1999 to 01/01/2000"
new_case empty
run "BS<snapshot stats><Esc>BWanything<Enter><snapshot none><wait 5s>$quit"
expect_snap stats "Items 0 "
expect_snap stats "Value 0 "
expect_snap none "No Item Holds Every Word"

# --- A second program on the same files: the data-entry program adds an
# item and ends in order; keepsake-stats and keepsake-find, run after it,
# read the item. Then it adds one more and its run ends there (the key
# script used up, no orderly close): the index files may miss that item, so
# both tools refuse the catalogue until the recovery program has run, and
# write nothing.
new_case second_program
seed <<'CSV'
COIN,Florin,ROYAL MINT,1849,,FINE,120,,40,
CSV
run "RAVASE<Enter>Blue and white<F10><Esc>$quit"
"$stats" "$data" --format csv >"$dir/stats.csv" 2>"$dir/stats.err" || fail "keepsake-stats: $(cat "$dir/stats.err")"
grep -q '^items,2' "$dir/stats.csv" || fail "items: $(cat "$dir/stats.csv")"
grep -q '^total value,120' "$dir/stats.csv" || fail "value: $(cat "$dir/stats.csv")"
"$find" "$data" BLUE >"$dir/found.csv" 2>"$dir/found.err" || fail "keepsake-find: $(cat "$dir/found.err")"
grep -q '^VASE,Blue and white,' "$dir/found.csv" || fail "found: $(cat "$dir/found.csv")"
grep -q '^items found: 1$' "$dir/found.err" || fail "count: $(cat "$dir/found.err")"
console "RAVASE<Enter>Green glaze<F10><Esc>" "$ks" "$data/"
refused="$data: The catalogue was not closed properly: run the recovery program first."
for run_tool in "stats --format csv" "find BLUE"; do
  read -r tool arg1 arg2 <<<"$run_tool"
  rc=0
  "${!tool}" "$data" $arg1 $arg2 >"$dir/$tool.out" 2>"$dir/$tool.err" || rc=$?
  expect_eq "$tool exit code" "$rc" 1
  grep -qxF "keepsake-$tool: $refused" "$dir/$tool.err" || fail "$tool: $(cat "$dir/$tool.err")"
  [[ ! -s $dir/$tool.out ]] || fail "$tool wrote: $(head -c 300 "$dir/$tool.out")"
done

# --- More matches than the list holds: counted all, the list says so.
new_case capped_list
awk 'BEGIN { for (i = 1; i <= 5003; i++) printf "COIN,Penny %d,ROYAL MINT,,,,1,,0,\n", i }' | seed
run "<Alt-W>penny<Enter><snapshot found><End><snapshot end><Esc>BS<Enter><snapshot group><Esc><Esc>$quit"
expect_snap found "5003 items, the first 5000 listed"
expect_snap group "5003 items, the first 5000 listed"
# The list holds the first 5000 found, in order of type and description.
expect_snap end "│Penny 999 "

# --- F1 in the statistics shows its help; F1 there opens the manual at the
# chapter on totals and word search. The menu item's help leads there too.
new_case help_and_manual
"$sample" "$data" >/dev/null 2>&1 || fail "keepsake-sample"
run "BS<F1><snapshot help><F1><snapshot manual><Esc><Esc><Esc>$quit"
expect_snap help "Collection Statistics"
expect_snap help "lists the items of a type or maker"
expect_snap manual "Totals and Statistics"
expect_snap manual "Most valuable"
# A fresh start: the manual would open at its first page, but the help of
# Search by Word (the item before the last, the photo view) opens it at the
# chapter.
run "B<Up><Up><F1><snapshot item help><F1><snapshot item manual><Esc><Esc><Esc>$quit"
expect_snap "item help" "Also Alt-W."
expect_snap "item manual" "Totals and Statistics"

e2e_finish "all collection cases passed"
