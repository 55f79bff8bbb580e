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
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir keepsake_e2e

# Runs keepsake in the case directory with the key script $1.
run() {
  console "$1" "$ks" "$dir/"
  expect_rc 0
}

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
expect_eq "bottom bar" "$(snap_row start 25 | columns_trimmed 1 7)" " Browse"
expect_eq "bar again" "$(snap_row again 25 | columns_trimmed 1 7)" " Browse"
[[ ! -e $dir/settings/KEEPSAKE.SET ]] || fail "settings written"
run "OM<Esc>$quit"
[[ -e $dir/settings/KEEPSAKE.SET ]] || fail "changed placement not saved"
run "<snapshot saved>$quit"
expect_eq "left column" "$(snap_row saved 25 | columns_trimmed 1 3)" "└──"

# --- Operator level 0 against items of level 1: Alt-X still leaves.
new_case protected
sed 's/^\(  item "[^"]*" [A-Z].*\)$/\1\n    level 1/' "$src/resources/CUSMENU.DMU.txt" >"$dir/menu.txt"
"$zrc" "$dir/menu.txt" -o "$dir/CUSMENU.DMU" >"$dir/zrc.out" 2>&1 || fail "zrc: $(cat "$dir/zrc.out")"
run "<Enter><snapshot refused><Enter><Alt-X>y<Enter>"
expect_snap refused "All Items Are Protected - You MUST Log On, (Alt-L), OR Quit, (Alt-X)"
check_clean

# --- The operator of level 0 can also leave with Esc.
run "<Esc><snapshot asked>y<Enter>"
expect_snap asked "Quit Database (Y/N)?"
reject_snap asked "All Items Are Protected"

# --- Esc in a submenu, Esc in the top menu and the quit question.
new_case menu_keys
run "R<snapshot open><Esc><snapshot closed><Esc><snapshot asked>n<Enter><snapshot stayed><Esc>x<Enter><snapshot refused><Esc><snapshot kept><Alt-X>Y<Enter>"
expect_snap open "Add Item"
reject_snap closed "Add Item"
# The bar's current item is still Records, highlighted; Browse is not.
expect_eq "Records highlighted" "$(snap_attr closed 25 10)" "$(snap_attr open 25 10)"
[[ "$(snap_attr closed 25 2)" != "$(snap_attr closed 25 10)" ]] || fail "Browse highlighted too"
expect_snap asked "Quit Database (Y/N)? : Y"
reject_snap stayed "Quit Database"
expect_snap stayed "Item Record"
# x is refused silently: the question stays with its field; Esc does not quit.
expect_snap refused "Quit Database (Y/N)?"
reject_snap kept "Quit Database"
expect_snap kept "Item Record"

# --- F1 on a menu item: its help over the form, F1 again: the manual, and
# back to the help when the manual is left.
new_case help_and_manual
help_line=$(awk '/item "&Browse"/ { on = 1 } on && /^ *\|/ { sub(/^ *\|/, ""); print; exit }' \
  "$src/resources/CUSMENU.DMU.txt")
run "<F1><snapshot help><F1><snapshot manual><Esc><snapshot again><Esc><snapshot menu>$quit"
expect_snap help "$help_line"
expect_snap help "F1-Online Manual"
expect_snap manual "PgUp, PgDn, Home, End"
reject_snap manual "$help_line"
expect_snap again "$help_line"
reject_snap menu "$help_line"
expect_snap menu "Item Record"

# --- Alt-V: the screen-save delay; the saver starts after it, a key ends
# it; the new delay is kept in the settings and asked with it next time.
new_case screen_saver
run "<Alt-V><snapshot asked>005<Enter><wait 4s><snapshot awake><wait 2s><snapshot saving>x<snapshot back>$quit"
expect_snap asked "Delay Before Screen Save, 5..600 secs. [0 == Disable Screen Save] : 150"
expect_snap awake "Item Record"
expect_snap saving "Screen Save Activated"
reject_snap saving "Item Record"
expect_snap back "Item Record"
[[ -e $dir/settings/KEEPSAKE.SET ]] || fail "changed delay not saved"
run "<Alt-V><snapshot kept><Esc>$quit"
expect_snap kept "Delay Before Screen Save, 5..600 secs. [0 == Disable Screen Save] :   5"
# The same delay again: nothing to write.
new_case screen_saver_unchanged
run "<Alt-V><Enter>$quit"
[[ ! -e $dir/settings/KEEPSAKE.SET ]] || fail "settings written with nothing changed"

# --- Find through SOURCE_MFR: the Choose box, the key box titled with the
# key name; Next goes on in TYPE_OF_ITEM order; the next find offers
# SOURCE_MFR first; Esc in the Choose box ends the find.
new_case find_by_maker
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
COIN,Sovereign,ROYAL MINT,,,,0,,0,
STAMP,Penny black,POST OFFICE,,,,0,,0,
CSV
run "Bi<snapshot choose><Down><Enter><snapshot key>ROY<Enter><snapshot found>N<snapshot next>i<snapshot again><Esc><snapshot aborted><Esc>$quit"
expect_snap choose "│TYPE_OF_ITEM│"
expect_eq "first choice" "$(snap choose | grep -o '│TYPE_OF_ITEM│\|│SOURCE_MFR  │' | head -1)" "│TYPE_OF_ITEM│"
expect_snap key "Enter Key : SOURCE_MFR "
expect_snap key "◄─┘ for All, or ESC-Abort >"
expect_eq "found" "$(form_type found)" "COIN"
expect_eq "next in type order" "$(form_type next)" "STAMP"
expect_eq "first choice now" "$(snap again | grep -o '│TYPE_OF_ITEM│\|│SOURCE_MFR  │' | head -1)" "│SOURCE_MFR  │"
reject_snap aborted "Enter Key"
expect_eq "kept after Esc" "$(form_type aborted)" "STAMP"

# --- Find with an empty key lists every record from the first.
new_case find_all
seed <<'CSV'
COIN,Sovereign,ROYAL MINT,,,,0,,0,
ANTIQUE,Oak chest,JOINER,,,,0,,0,
CSV
run "BLi<Enter><Enter><snapshot list><Enter><snapshot chosen><Esc>$quit"
expect_snap list "List of Records"
expect_eq "chosen" "$(form_type chosen)" "ANTIQUE"

# --- Up on TYPE_OF_ITEM stays there, Down on ORIGINAL_COST enters the
# memo, Ctrl-PgDn in the memo goes round to TYPE_OF_ITEM.
new_case field_moves
run "RA<snapshot type><Up><snapshot up><Down*8><snapshot cost><Down><snapshot memo><Ctrl-PgDn><snapshot round><Esc><Esc>$quit"
expect_eq "Up on the first field" "$(snap_cursor up)" "$(snap_cursor type)"
expect_eq "memo row" "$(snap_cursor memo | cut -d' ' -f1 | cut -d, -f2)" \
  $(( $(snap_cursor cost | cut -d' ' -f1 | cut -d, -f2) + 2 ))
expect_eq "round to the first field" "$(snap_cursor round)" "$(snap_cursor type)"
expect_eq "records in use" "$(records 'in use')" 0

# --- Procedures 10, 11 and 12 on a catalogue of one file: nothing changes.
new_case linked_files
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
CSV
cp "$dir/KEEPSK1.DAT" "$dir/before.dat"
run "OX<Esc><snapshot next>OV<Esc><snapshot previous>OT<Esc><snapshot same>$quit"
for s in next previous same; do expect_eq "$s file" "$(form_type $s)" "ANTIQUE"; done
cmp -s "$dir/KEEPSK1.DAT" "$dir/before.dat" || fail "data file changed"

# --- A key that cannot be added (an index entry left over for a deleted
# record whose number the add reuses): the error, the re-edit from
# TYPE_OF_ITEM; corrected, the record is stored; abandoned, it is deleted.
stale_index() {
  seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
CSV
  cp "$dir/KEEPSK1.K1" "$dir/k1.stale"
  run "RDY<Esc>$quit"
  cp "$dir/k1.stale" "$dir/KEEPSK1.K1"
}
new_case key_error_fixed
stale_index
run "RAantique<Enter>Tea caddy<Enter>CABINET<F10><snapshot error><wait 5s><F5>bronze<F10><Esc><snapshot saved>$quit"
expect_snap error "Key Already Exists. Please Re-Edit(TYPE_OF_ITEM)"
expect_eq "saved" "$(form_type saved)" "BRONZE"
expect_eq "stored" "$(items "$dir" --by maker)" \
  "BRONZE,Tea caddy,CABINET,,,,0,,0,"
"$zrdump" --index "$dir/KEEPSK1.K1" | grep -q "BRONZE" || fail "BRONZE not in index 1"
zrdump_check "$dir/KEEPSK1.DAT" "$dir/KEEPSK1.K2" 132
new_case key_error_abandoned
stale_index
run "RAantique<Enter>Tea caddy<F10><wait 5s><snapshot reedit><Esc><Esc><snapshot after>$quit"
expect_eq "records in use" "$(records 'in use')" 0
expect_eq "type shown" "$(form_type after)" ""
zrdump_check "$dir/KEEPSK1.DAT" "$dir/KEEPSK1.K2" 132

# --- A record whose key is missing from index 1, reached through
# SOURCE_MFR: the mismatch box and the first record.
new_case index_mismatch
seed <<'CSV'
ANTIQUE,Oak chest,JOINER,,,,0,,0,
CSV
cp "$dir/KEEPSK1.K1" "$dir/k1.before"
run "RAcoin<Enter>Sovereign<Enter>ROYAL MINT<F10><Esc>$quit"
cp "$dir/k1.before" "$dir/KEEPSK1.K1"
run "Bi<Down><Enter>ROY<Enter><snapshot mismatch><wait 5s><snapshot first><Esc>$quit"
expect_snap mismatch "Index File mismatch, Press any Key"
expect_eq "first record" "$(form_type first)" "ANTIQUE"

# --- --help: the usage, and nothing made in the current directory.
new_case help_option
(cd "$dir" && "$ks" --help >"$dir/out" 2>"$dir/err") || fail "--help exit code $?"
grep -q '^usage: keepsake \[DATADIR\]' "$dir/out" || fail "--help: $(cat "$dir/out" "$dir/err")"
[[ ! -e $dir/KEEPSK1.DAT ]] || fail "--help made a catalogue"

e2e_finish "all keepsake cases passed"
