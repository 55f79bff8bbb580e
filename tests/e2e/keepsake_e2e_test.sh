#!/usr/bin/env bash
# Whole-program tests of the data-entry program: the real keepsake binary on
# the headless console, driven by key scripts, with a virtual clock. Each
# case works in a data directory of its own, seeded through keepsake-csv
# where it needs items, and checks the screen (snapshots), the files
# (zrdump --check, byte comparisons) and the records read back (CSV export).
#
# usage: keepsake_e2e_test.sh KEEPSAKE ZRDUMP KEEPSAKE_CSV ZRC SOURCE_DIR
set -u
ks=$1 zrdump=$2 csv=$3 zrc=$4 src=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/keepsake_e2e.XXXXXX")
[[ -n ${KEEP_WORK:-} ]] || trap 'rm -rf "$work"' EXIT
failures=0
case_name=""
dir=""

fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}
new_case() {
  case_name=$1
  dir=$work/$1
  mkdir -p "$dir"
}
# Seeds the catalogue with CSV rows from standard input (header added).
seed() {
  {
    echo "TYPE_OF_ITEM,DESCRIPTION,SOURCE_MFR,YEAR_PERIOD,NOTES,CONDITION,CURRENT_VALUE,DATE_PURCHASED,ORIGINAL_COST,MEMO"
    cat
  } >"$dir/seed.csv"
  "$csv" import "$dir" "$dir/seed.csv" >"$dir/seed.out" 2>&1 || fail "seeding: $(cat "$dir/seed.out")"
}
# Runs keepsake in the case directory with the key script $1.
run() {
  printf '%s' "$1" >"$dir/keys"
  rm -f "$dir/snap"
  (cd "$dir" && ZR_CONSOLE=headless ZR_KEYS="$dir/keys" ZR_SNAPSHOT="$dir/snap" \
    ZR_CLOCK=virtual ZR_DATE=2024-05-01T09:00:00 ZRSETTINGS="$dir/settings" LC_ALL=C \
    "$ks" "$dir/" >"$dir/out" 2>"$dir/err")
  local rc=$?
  [[ $rc -eq 0 ]] || fail "exit code $rc: $(cat "$dir/err")"
}
# The text rows of the snapshot labelled $1.
snap() {
  awk -v l="--- snapshot $1 " 'index($0, l) == 1 { on = 1; next } /^--- / { on = 0 } on' \
    "$dir/snap" 2>/dev/null
}
# The text of row $2 of snapshot $1.
snap_row() { snap "$1" | sed -n "${2}p"; }
# Characters $1 to $1 + $2 - 1 of each line (characters, not bytes), without
# trailing blanks.
columns() { perl -CSD -ne 'chomp; my $t = substr($_, '"$1"' - 1, '"$2"') // ""; $t =~ s/ +$//; print "$t\n"'; }
expect_snap() { snap "$1" | grep -qF -- "$2" || fail "snapshot '$1' lacks '$2'"; }
reject_snap() { ! snap "$1" | grep -qF -- "$2" || fail "snapshot '$1' shows '$2'"; }
# The form's TYPE_OF_ITEM value in snapshot $1 (row 5 of the screen).
form_type() { snap_row "$1" 5 | columns 20 40; }
form_description() { snap_row "$1" 6 | columns 20 40; }
check_clean() {
  "$zrdump" --check "$dir/KEEPSK1.DAT" "$dir/KEEPSK1.K1" 173 "$dir/KEEPSK1.K2" 132 \
    >"$dir/check" 2>&1 || fail "zrdump --check: $(cat "$dir/check")"
}
# The items as CSV rows, in TYPE_OF_ITEM order (header dropped).
items() { "$csv" export "$dir" 2>/dev/null | tail -n +2 | tr -d '\r'; }
# Records of the data file of a kind: "in use" or "memo record".
records() { "$zrdump" --data "$dir/KEEPSK1.DAT" | grep -c "($1)"; }
expect_eq() { [[ "$2" == "$3" ]] || fail "$1: expected '$3', got '$2'"; }

quit='<Alt-X>y<Enter>'

# --- Start in an empty directory: three files, an empty form.
new_case empty_start
run "<snapshot start>$quit"
for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do [[ -f $dir/$f ]] || fail "$f not created"; done
check_clean
expect_snap start "Item Record"
expect_eq "type shown" "$(form_type start)" ""
expect_snap start "Current Value            0"
expect_eq "items" "$(items | wc -l)" 0

# --- A missing index file: the 5-second box, the data file untouched.
new_case missing_index
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,
CSV
rm "$dir/KEEPSK1.K2"
cp "$dir/KEEPSK1.DAT" "$dir/before.dat"
run "<snapshot box><wait 6s>"
# The title is cut to the 40 characters a window title holds.
expect_snap box "* ERROR - Cannot Open or Create All Fil"
expect_snap box "* Check if Any Files Are Missing and That The Disk Is not Full *"
cmp -s "$dir/KEEPSK1.DAT" "$dir/before.dat" || fail "data file changed"
[[ ! -e $dir/KEEPSK1.K2 ]] || fail "index file 2 created"

# --- F10 straight away: a blank record with two index entries.
new_case blank_add
run "RA<F10><Esc>$quit"
check_clean
expect_eq "records in use" "$(records 'in use')" 1
expect_eq "blank item" "$(items)" ",,,,,,0,,0,"

# --- An add with a memo, abandoned with Esc: nothing left behind.
new_case abandoned_add
run "RAVASE<Down*9>A memo that must go<Ctrl-PgDn><snapshot back><Esc><Esc><snapshot after>$quit"
expect_eq "field after the memo" "$(form_type back)" "VASE"
check_clean
expect_eq "records in use" "$(records 'in use')" 0
expect_eq "memo records" "$(records 'memo record')" 0
expect_eq "type shown" "$(form_type after)" ""

# --- Editing only NOTES leaves both index files as they were.
new_case edit_notes
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,old notes,GOOD,100,,50,
COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,
CSV
cp "$dir/KEEPSK1.K1" "$dir/k1.before"
cp "$dir/KEEPSK1.K2" "$dir/k2.before"
run "RE<Down*4><F5>new notes<F10><Esc>$quit"
cmp -s "$dir/KEEPSK1.K1" "$dir/k1.before" || fail "index 1 changed"
cmp -s "$dir/KEEPSK1.K2" "$dir/k2.before" || fail "index 2 changed"
items | grep -q '^ANTIQUE,Oak chest,JOINER,1780,new notes,' || fail "notes not stored: $(items)"
check_clean

# --- Changing TYPE_OF_ITEM moves the key-1 entry; key 2 is untouched.
new_case edit_type
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,
COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,
CSV
cp "$dir/KEEPSK1.K2" "$dir/k2.before"
cp "$dir/KEEPSK1.K1" "$dir/k1.before"
run "RE<F5>zebra<F10><Esc>B<snapshot first>F<Esc>$quit"
cmp -s "$dir/KEEPSK1.K2" "$dir/k2.before" || fail "index 2 changed"
! cmp -s "$dir/KEEPSK1.K1" "$dir/k1.before" || fail "index 1 unchanged"
check_clean
expect_eq "order" "$(items | cut -d, -f1 | tr '\n' ' ')" "COIN ZEBRA "

# --- A memo edited, then the record edit abandoned: the memo stays.
new_case memo_kept
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,old memo
CSV
run "RE<Down*9><F5>fresh memo<Ctrl-PgDn><F5>CHANGED<Esc><Esc><snapshot after>$quit"
check_clean
items | grep -q '^ANTIQUE,Oak chest,.*,fresh memo$' || fail "memo or fields wrong: $(items)"
expect_eq "type shown" "$(form_type after)" "ANTIQUE"
expect_snap after "fresh memo"
expect_eq "memo records" "$(records 'memo record')" 1

# --- A memo with text only on line 100: a chain of 13 records.
new_case memo_line_100
run "RALETTER<Down*9><Down*99>X<F10><Esc>$quit"
check_clean
expect_eq "memo records" "$(records 'memo record')" 13
expect_eq "records in use" "$(records 'in use')" 1

# --- Copying a record with a memo gives a copy without memo.
new_case copy
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,chest memo
CSV
run "RC<F10><Esc>$quit"
check_clean
expect_eq "items" "$(items | wc -l)" 2
expect_eq "memo records" "$(records 'memo record')" 1
expect_eq "memos" "$(items | grep -c ',chest memo$')" 1

# --- Deleting the only, a middle and the first record.
new_case delete_only
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,chest memo
CSV
run "RD<snapshot ask>Y<Esc><snapshot after>$quit"
expect_snap ask "Confirm Deletion of This Record [Y/Esc]"
expect_eq "type shown" "$(form_type after)" ""
expect_eq "records in use" "$(records 'in use')" 0
expect_eq "memo records" "$(records 'memo record')" 0
check_clean

new_case delete_middle
seed <<'CSV'
AAA,first,M1,,,,0,,0,
BBB,second,M2,,,,0,,0,
CCC,third,M3,,,,0,,0,
CSV
run "BN<Esc>RDY<Esc><snapshot after>BN<Esc><snapshot next>$quit"
expect_eq "shown after delete" "$(form_type after)" "AAA"
expect_eq "next after delete" "$(form_type next)" "CCC"
expect_eq "items" "$(items | cut -d, -f1 | tr '\n' ' ')" "AAA CCC "
check_clean

new_case delete_first
seed <<'CSV'
AAA,first,M1,,,,0,,0,
BBB,second,M2,,,,0,,0,
CCC,third,M3,,,,0,,0,
CSV
run "RDY<Esc><snapshot after>$quit"
expect_eq "shown after delete" "$(form_type after)" "BBB"
check_clean

# --- Find: one match, two matches, no match.
new_case find_one
seed <<'CSV'
COIN,Sovereign,ROYAL MINT,,,,0,,0,
ANTIQUE,Oak chest,JOINER,,,,0,,0,
STAMP,Penny black,POST,,,,0,,0,
CSV
run "BN<snapshot before>i<Enter>ANT<Enter><snapshot found><Esc>$quit"
expect_eq "before" "$(form_type before)" "COIN"
expect_eq "found" "$(form_type found)" "ANTIQUE"
reject_snap found "List of Records"

new_case find_two
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
ANTIQUE,Tea caddy,CABINET,,,,0,,0,
COIN,Sovereign,ROYAL MINT,,,,0,,0,
CSV
run "BL<snapshot last>i<Enter>ANT<Enter><snapshot list><Enter><snapshot chosen><Esc>$quit"
expect_eq "last" "$(form_type last)" "COIN"
expect_snap list "List of Records"
expect_snap list "Listed in \"Type of Item\" sequence"
expect_snap list "ANTIQUE"
expect_eq "chosen" "$(form_description chosen)" "Oak chest"

new_case find_none
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
COIN,Sovereign,ROYAL MINT,,,,0,,0,
CSV
run "Bi<Enter>ZZZ<Enter><snapshot box><wait 5s><snapshot list><Esc><snapshot back><Esc>$quit"
expect_snap box " Exact Match Not Found, Press any Key...ZZZ"
expect_snap list "List of Records"
expect_eq "back" "$(form_type back)" "ANTIQUE"

# --- Next on the last record; then Previous.
new_case next_at_end
seed <<'CSV'
AAA,first,M1,,,,0,,0,
BBB,second,M2,,,,0,,0,
CCC,third,M3,,,,0,,0,
CSV
run "BL<snapshot last>N<snapshot next>P<snapshot previous><Esc>$quit"
expect_eq "last" "$(form_type last)" "CCC"
expect_eq "next at the end" "$(form_type next)" "CCC"
expect_eq "previous" "$(form_type previous)" "BBB"

# --- Two records with the same TYPE_OF_ITEM: Next after going to the second.
new_case equal_keys
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
ANTIQUE,Tea caddy,CABINET,,,,0,,0,
COIN,Sovereign,ROYAL MINT,,,,0,,0,
CSV
run "Bi<Enter>ANT<Enter><Down><Enter><snapshot second>N<snapshot next><Esc>$quit"
expect_eq "second" "$(form_description second)" "Tea caddy"
expect_eq "next" "$(form_type next)" "COIN"

# --- Procedure 13 four times: the same placement, no settings written.
new_case placement
run "<snapshot start>OMMMM<Esc><snapshot again>$quit"
expect_eq "bottom bar" "$(snap_row start 25 | columns 1 7)" " Browse"
expect_eq "bar again" "$(snap_row again 25 | columns 1 7)" " Browse"
[[ ! -e $dir/settings/KEEPSAKE.SET ]] || fail "settings written"
run "OM<Esc>$quit"
[[ -e $dir/settings/KEEPSAKE.SET ]] || fail "changed placement not saved"
run "<snapshot saved>$quit"
expect_eq "left column" "$(snap_row saved 25 | columns 1 3)" "└──"

# --- Operator level 0 against items of level 1: Alt-X still leaves.
new_case protected
sed 's/^\(  item "[^"]*" [A-Z].*\)$/\1\n    level 1/' "$src/resources/CUSMENU.DMU.txt" >"$dir/menu.txt"
"$zrc" "$dir/menu.txt" -o "$dir/CUSMENU.DMU" >"$dir/zrc.out" 2>&1 || fail "zrc: $(cat "$dir/zrc.out")"
run "<Enter><snapshot refused><Enter><Alt-X>y<Enter>"
expect_snap refused "All Items Are Protected - You MUST Log On, (Alt-L), OR Quit, (Alt-X)"
check_clean

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all keepsake cases passed"
