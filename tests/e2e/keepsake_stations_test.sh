#!/usr/bin/env bash
# Several stations on one catalogue (-SHARED): whole-program tests on the
# headless console with key scripts and a virtual clock.
#
#   four stations   four data-entry programs add 100 items each at the same
#                   time, with memos (every tenth one longer than a memo
#                   record), while the record-sheet report prints the
#                   catalogue again and again until they are done: all 400
#                   items are there with their memos, zrdump --check is
#                   clean, every report ended cleanly.
#   same item       one station edits an item; a second one that tries to
#                   edit or delete it is told it is in use and changes
#                   nothing.
#   deleted item    a station shows an item that another deletes, then
#                   tries to edit it: it is told, and nothing is written.
#   changed item    a station shows an item that another changes, then edits
#                   it: it is told and edits the item as it is now.
#   refused         without the switch the data-entry program, the report,
#                   the export and the import are refused while a station
#                   works, and change nothing.
#   readers         two reports from one current directory at once, and an
#                   export beside them, all complete with the same items;
#                   keepsake, a station and an import are refused while a
#                   report reads, and a report while keepsake has the
#                   catalogue to itself.
#   made together   two stations started at the same moment in an empty
#                   directory: one makes the catalogue, the other waits for
#                   that and opens it; both items are stored.
#
# Stations are held at a point of their script by the key script's
# <sync PIPE> (a meeting through a named pipe), or at a kill point by a step
# log that is a named pipe (runtime/platform/kill_point.h), never by
# sleeping.
#
# usage: keepsake_stations_test.sh KEEPSAKE KSHEET ZRDUMP KEEPSAKE_CSV SHARE_DIR [DIR]
# (DIR: where the catalogues are made, e.g. a network mount; a fresh
# directory under TMPDIR when not given.)
set -u
export LC_ALL=C
ks=$(realpath "$1") ksheet=$(realpath "$2") zrdump=$(realpath "$3") csv=$(realpath "$4")
share=$5
base=${6:-${TMPDIR:-/tmp}}
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir "keepsake stations ü" "$base"
case_suffix=" – Sammlung"
# The private work directory of every program run here (the reports'
# temporary indexes).
espath="$work/work ü/"
mkdir -p "$espath"

# Starts program $3 (with the arguments after it) as station $1 in the
# background with the key script $2, its files named FILE.$1 (its
# snapshots in $dir/snap.$1); its pid goes to pids[$1].
declare -A pids
start() {
  local name=$1 keys=$2
  shift 2
  console -b -n "$name" "$keys" ZRPATH="$share" ESPATH="$espath" "$@"
  pids[$name]=$console_pid
}
# Waits for station $1; its exit code goes to rc.
finish() {
  wait "${pids[$1]}"
  rc=$?
}
no_report_file() { [[ ! -e $dir/ZRIOERR.OR ]] || fail "ZRIOERR.OR: $(cat "$dir/ZRIOERR.OR")"; }

# --- Four stations add 100 items each while a report prints.
new_case four_stations
seed <<'CSV'
COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,A gold coin
CSV
stations=4 per_station=100
# Item i of station s: TYPE S<s>-<iii> filled to 39 characters, a memo of
# words (longer than one memo record for every tenth item).
# (Both set a variable rather than print: no process per item.)
type_of() {
  printf -v type_text 'S%d-%03d-%s' "$1" "$2" "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"
  type_text=${type_text:0:39}
}
memo_of() {
  local s=$1 i=$2 n=4 w word
  ((i % 10 == 0)) && n=30
  memo_text=""
  for ((w = 1; w <= n; w++)); do
    printf -v word 's%di%03dw%02d' "$s" "$i" "$w"
    memo_text+="${memo_text:+ }$word"
  done
}
station_keys=()
for ((s = 1; s <= stations; s++)); do
  script=""
  for ((i = 1; i <= per_station; i++)); do
    type_of "$s" "$i"
    memo_of "$s" "$i"
    script+="RA$type_text<Enter>Item $i from station $s typed in full<Enter>STATION $s<Down*7>$memo_text<F10><Esc>"
  done
  station_keys[s]="$script<snapshot end>$quit"
done
report_keys='<snapshot start><F5>PRN<F10><wait 1s><snapshot a><Enter><wait 1s><snapshot b><Enter><wait 1s><snapshot c><Enter>'
for ((s = 1; s <= stations; s++)); do start "$s" "${station_keys[s]}" "$ks" "$dir/" -SHARED; done
# The report runs again and again while any station is at work (ZRSHARED=1
# in its environment instead of the switch), up to eight times, each one
# reading the whole catalogue as it grows.
reports=0 report_failures=0
while :; do
  alive=0
  for ((s = 1; s <= stations; s++)); do kill -0 "${pids[$s]}" 2>/dev/null && alive=1; done
  ((alive)) || break
  rm -f "$dir/printer.report"
  console -n report "$report_keys" ZRSHARED=1 ZRPATH="$share" ESPATH="$espath" ZRPRN="$dir/printer.report" \
    ZRLPT1="$dir/printer.report" "$ksheet" "$dir/"
  report_rc=$rc
  reports=$((reports + 1))
  if [[ $report_rc -ne 0 ]] || ! grep -q "COIN" "$dir/printer.report" 2>/dev/null; then
    report_failures=$((report_failures + 1))
    cp "$dir/printer.report" "$dir/printer.failed.$reports" 2>/dev/null
    cp "$dir/snap.report" "$dir/snap.failed.$reports" 2>/dev/null
    fail "report $reports: exit $report_rc: $(tail -3 "$dir/err.report")"
  fi
  ((reports < 8)) || break
done
for ((s = 1; s <= stations; s++)); do
  finish "$s"
  expect_eq "station $s exit code" "$rc" 0
  snap_file=$dir/snap.$s expect_snap end "Item Record"
done
no_report_file
check_clean
[[ ! -s $dir/KEEPSK1.LCK ]] || fail "lock file with a text left after the stations ended: $(cat "$dir/KEEPSK1.LCK")"
items >"$dir/items.csv"
# One line an item: the memo's lines (inside quotes) joined with blanks.
awk '{ rec = rec == "" ? $0 : rec " " $0; n = gsub(/"/, "\"", rec); if (n % 2 == 0) { print rec; rec = "" } }' \
  "$dir/items.csv" | tr -d '"' | tr -s ' ' | sed 's/ $//; s/, /,/g' >"$dir/memos"
expected=$((stations * per_station))
added=$(grep -c '^S[0-9]-' "$dir/items.csv")
expect_eq "items added" "$added" "$expected"
# What should be there (TYPE,MEMO a line), against what is.
for ((s = 1; s <= stations; s++)); do
  for ((i = 1; i <= per_station; i++)); do
    type_of "$s" "$i"
    memo_of "$s" "$i"
    printf '%s,%s\n' "$type_text" "$memo_text"
  done
done | LC_ALL=C sort >"$dir/expected"
awk -F, '$1 ~ /^S[0-9]-/ { print $1 "," $NF }' "$dir/memos" | LC_ALL=C sort >"$dir/actual"
lost=$(cut -d, -f1 "$dir/expected" | LC_ALL=C comm -23 - <(cut -d, -f1 "$dir/actual") | wc -l)
bad_memo=$(LC_ALL=C comm -23 "$dir/expected" "$dir/actual" | wc -l)
bad_memo=$((bad_memo - lost))
LC_ALL=C comm -23 "$dir/expected" "$dir/actual" | head -5 | while read -r line; do
  fail "missing or damaged: $line"
done
expect_eq "items lost" "$lost" 0
expect_eq "memos damaged" "$bad_memo" 0
grep -q '^COIN,Sovereign' "$dir/items.csv" || fail "the seeded item is gone"
echo "four stations: $added items added, $lost lost, $bad_memo memos damaged, $reports reports printed meanwhile"

# --- Two stations, one item. Station 1 is held inside its edit of COIN
# (it holds the item); station 2 tries to edit it, then to delete it.
pair_seed() {
  seed <<'CSV'
COIN,Sovereign,ROYAL MINT,1872,Kept in the case,FINE,480,,300,A gold coin
STAMP,Penny black,,1840,,Used,0,01/02/2003,0,
CSV
}
new_case same_item
pair_seed
mkfifo "$dir/p1"
start 1 "RE<sync p1><Down*4><F5>edited at station 1<F10><Esc>$quit" "$ks" "$dir/" -SHARED
read -r _ <"$dir/p1"
start 2 "RE<snapshot edit><wait 5s>RD<snapshot delete><wait 5s><snapshot after><Esc>Bi<Enter>ZZZ<Enter><wait 5s><snapshot list><Esc>$quit" \
  "$ks" "$dir/" -SHARED
finish 2
expect_eq "station 2 exit code" "$rc" 0
snap_file=$dir/snap.2 expect_snap edit "This item is in use at another station"
snap_file=$dir/snap.2 expect_snap delete "This item is in use at another station"
snap_file=$dir/snap.2 reject_snap delete "Confirm Deletion"
# In the List of Records (its rows are the last that name an item) the item
# station 1 holds blinks (attribute bit 80h on its row), the other does not.
blinks() {
  awk -v word="$1" '
    index($0, "--- snapshot list ") == 1 { on = 1; next }
    on && /^--- attributes/ { attrs = 1; next }
    on && /^--- / { exit }
    on && !attrs { ++text_row; if (index($0, word) > 0) found = text_row; next }
    on && attrs { if (++row == found) { print (match($0, /^(..)*[89A-F]./) ? "yes" : "no"); exit } }
  ' "$dir/snap.2"
}
snap_file=$dir/snap.2 expect_snap list "List of Records"
expect_eq "COIN blinks in the list" "$(blinks COIN)" "yes"
expect_eq "STAMP blinks in the list" "$(blinks STAMP)" "no"
echo go >"$dir/p1"
finish 1
expect_eq "station 1 exit code" "$rc" 0
check_clean
expect_eq "items" "$(items)" 'COIN,Sovereign,ROYAL MINT,1872,edited at station 1,FINE,480,,300,A gold coin
STAMP,Penny black,,1840,,Used,0,01/02/2003,0,'

# --- Station 1 shows COIN; station 2 deletes it; station 1 then tries to
# edit it and is told.
new_case deleted_item
pair_seed
mkfifo "$dir/p1"
start 1 "<sync p1>RE<snapshot gone><wait 5s><snapshot after>$quit" "$ks" "$dir/" -SHARED
read -r _ <"$dir/p1"
start 2 "RDY<Esc>$quit" "$ks" "$dir/" -SHARED
finish 2
expect_eq "station 2 exit code" "$rc" 0
echo go >"$dir/p1"
finish 1
expect_eq "station 1 exit code" "$rc" 0
snap_file=$dir/snap.1 expect_snap gone "This item was deleted at another station"
snap_file=$dir/snap.1 expect_snap after "01/02/2003"
check_clean
expect_eq "items" "$(items)" 'STAMP,Penny black,,1840,,Used,0,01/02/2003,0,'

# --- Station 1 shows COIN; station 2 changes its description; station 1
# then edits its notes: it is told, and both changes are kept.
new_case changed_item
pair_seed
mkfifo "$dir/p1"
start 1 "<sync p1>RE<snapshot changed><wait 5s><snapshot now><Down*4><F5>edited at station 1<F10><Esc>$quit" \
  "$ks" "$dir/" -SHARED
read -r _ <"$dir/p1"
start 2 "RE<Down><F5>Changed at station 2<F10><Esc>$quit" "$ks" "$dir/" -SHARED
finish 2
expect_eq "station 2 exit code" "$rc" 0
echo go >"$dir/p1"
finish 1
expect_eq "station 1 exit code" "$rc" 0
snap_file=$dir/snap.1 expect_snap changed "This item was changed at another station"
snap_file=$dir/snap.1 expect_snap now "Changed at station 2"
check_clean
expect_eq "items" "$(items)" 'COIN,Changed at station 2,ROYAL MINT,1872,edited at station 1,FINE,480,,300,A gold coin
STAMP,Penny black,,1840,,Used,0,01/02/2003,0,'

# --- Without the switch nothing runs beside a station, and nothing changes.
new_case refused
pair_seed
mkfifo "$dir/p1"
start 1 "<sync p1>$quit" "$ks" "$dir/" -SHARED
read -r _ <"$dir/p1"
cat "$dir"/KEEPSK1.DAT "$dir"/KEEPSK1.K1 "$dir"/KEEPSK1.K2 >"$dir/before"
start 2 "<snapshot refused><wait 6s>" "$ks" "$dir/"
finish 2
expect_eq "plain keepsake exit code" "$rc" 1
grep -qx "keepsake: the catalogue in $dir/ is in use by another program" "$dir/err.2" ||
  fail "plain keepsake: $(cat "$dir/err.2")"
snap_file=$dir/snap.2 expect_snap refused "The catalogue is in use"
snap_file=$dir/snap.2 expect_snap refused "Nothing is changed."
start 3 "<snapshot refused><wait 6s>" ZRLPT1="$dir/printer" ZRPRN="$dir/printer" "$ksheet" "$dir/"
finish 3
expect_eq "plain report exit code" "$rc" 1
grep -q "^ksheet: the catalogue in $dir/ is in use" "$dir/err.3" || fail "plain report: $(cat "$dir/err.3")"
snap_file=$dir/snap.3 expect_snap refused "The catalogue is in use"
[[ ! -s $dir/printer ]] || fail "the plain report printed beside a station"
"$csv" export "$dir" >"$dir/export.out" 2>"$dir/export.err" && fail "the plain export ran beside a station"
grep -q "in use" "$dir/export.err" || fail "export: $(cat "$dir/export.err")"
{ echo "$csv_header"; echo "CLOCK,Bracket clock,TOMPION,1700,,Fine,12000,,8000,"; } >"$dir/more.csv"
"$csv" import "$dir" "$dir/more.csv" >"$dir/import.out" 2>&1 && fail "import ran beside a station"
grep -q "in use" "$dir/import.out" || fail "import: $(cat "$dir/import.out")"
"$csv" import "$dir" "$dir/more.csv" -SHARED >"$dir/import2.out" 2>&1 && fail "import -SHARED ran beside a station"
# A report and an export with the switch read beside it.
"$csv" export "$dir" -SHARED >"$dir/export2.out" 2>"$dir/export2.err" ||
  fail "export -SHARED: $(cat "$dir/export2.err")"
grep -q '^STAMP,' "$dir/export2.out" || fail "export -SHARED lacks STAMP"
cat "$dir"/KEEPSK1.DAT "$dir"/KEEPSK1.K1 "$dir"/KEEPSK1.K2 | cmp -s - "$dir/before" ||
  fail "the catalogue changed while the refused programs ran"
echo go >"$dir/p1"
finish 1
expect_eq "station 1 exit code" "$rc" 0
check_clean

# --- Readers side by side. Report 1 is held inside its index build (its
# temporary index made); report 2, started from the same current
# directory, prints the whole catalogue meanwhile, and so does an export.
# Nothing that changes the catalogue is let in beside them.
new_case readers
seed <<'CSV'
COIN,Sovereign,ROYAL MINT,1872,Kept in the case,FINE,480,,300,A gold coin
STAMP,Penny black,,1840,,Used,0,01/02/2003,0,
CLOCK,"Mantel clock in marble, with strike gong",ANSONIA,1890,,GOOD,250,,120,Eight day movement
CSV
mkfifo "$dir/p1"
print_keys='<F5>PRN<F10><wait 1s><Enter><wait 1s><Enter><wait 1s><Enter>'
start r1 "<F5>PRN<F10><sync p1><wait 1s><Enter><wait 1s><Enter><wait 1s><Enter>" \
  ZRPRN="$dir/printer.r1" "$ksheet" "$dir/"
read -r _ <"$dir/p1"
held_index=$(ls "$espath")
start r2 "$print_keys" ZRPRN="$dir/printer.r2" "$ksheet" "$dir/"
finish r2
expect_eq "second report exit code" "$rc" 0
grep -q "CLOCK" "$dir/printer.r2" 2>/dev/null || fail "the second report printed nothing: $(cat "$dir/err.r2")"
expect_eq "the first report's temporary index, while it reads" "$(ls "$espath")" "$held_index"
[[ -n $held_index ]] || fail "the held report has no temporary index in the work directory"
expect_eq "items exported beside a report" "$(items | cut -d, -f1 | sort | tr '\n' ' ')" "CLOCK COIN STAMP "
cat "$dir"/KEEPSK1.DAT "$dir"/KEEPSK1.K1 "$dir"/KEEPSK1.K2 >"$dir/before"
start k "<snapshot refused><wait 6s>" "$ks" "$dir/"
finish k
expect_eq "keepsake beside a report: exit code" "$rc" 1
snap_file=$dir/snap.k expect_snap refused "The catalogue is in use by another program."
start s "<snapshot refused><wait 6s>" "$ks" "$dir/" -SHARED
finish s
expect_eq "station beside a report: exit code" "$rc" 1
snap_file=$dir/snap.s expect_snap refused "The catalogue is in use by another program."
{ echo "$csv_header"; echo "BOOK,Atlas,,1900,,Fine,10,,5,"; } >"$dir/more.csv"
"$csv" import "$dir" "$dir/more.csv" >"$dir/import.out" 2>&1 && fail "import ran beside a report"
grep -q "in use" "$dir/import.out" || fail "import: $(cat "$dir/import.out")"
cat "$dir"/KEEPSK1.DAT "$dir"/KEEPSK1.K1 "$dir"/KEEPSK1.K2 | cmp -s - "$dir/before" ||
  fail "the catalogue changed beside a report"
echo go >"$dir/p1"
finish r1
expect_eq "first report exit code" "$rc" 0
cmp -s "$dir/printer.r1" "$dir/printer.r2" || fail "the two reports printed differently"
[[ ! -e $dir/TEMP1.IDX ]] || fail "TEMP1.IDX in the current directory"
expect_eq "temporary indexes left" "$(ls "$espath")" ""
# And the reverse: keepsake has the catalogue to itself; a report and an
# export are told who has it.
start k "<sync p1>$quit" "$ks" "$dir/"
read -r _ <"$dir/p1"
start r3 "<snapshot refused><wait 6s>" ZRPRN="$dir/printer.r3" "$ksheet" "$dir/"
finish r3
expect_eq "report beside keepsake: exit code" "$rc" 1
snap_file=$dir/snap.r3 expect_snap refused "The catalogue is in use by keepsake (pid ${pids[k]})."
[[ ! -s $dir/printer.r3 ]] || fail "a report printed beside keepsake"
"$csv" export "$dir" >/dev/null 2>"$dir/export.err" && fail "export ran beside keepsake"
grep -q "in use by keepsake (pid ${pids[k]})" "$dir/export.err" || fail "export: $(cat "$dir/export.err")"
echo go >"$dir/p1"
finish k
expect_eq "keepsake exit code" "$rc" 0
[[ ! -e $dir/KEEPSK1.LCK ]] || fail "keepsake's clean end left its lock file"

# --- Two stations started together in an empty directory. Station 1 is
# held at the moment it makes the catalogue (its step log is a named pipe);
# station 2 comes then, finds it setting up and waits; station 1 goes on.
new_case made_together
mkfifo "$dir/steps.1" "$dir/steps.2"
start 1 "RAFIRST STATION ITEM<Enter>made by station 1<F10><Esc>$quit" \
  ZR_STEP_LOG="$dir/steps.1" "$ks" "$dir/" -SHARED
read -r step1 <"$dir/steps.1"
expect_eq "station 1 held at" "$step1" "1 catalogue: making a new one"
start 2 "RASECOND STATION ITEM<Enter>made by station 2<F10><Esc>$quit" \
  ZR_STEP_LOG="$dir/steps.2" "$ks" "$dir/" -SHARED
read -r step2 <"$dir/steps.2"
expect_eq "station 2 held at" "$step2" "1 catalogue: waits for another station's set-up"
echo go >"$dir/steps.1"
echo go >"$dir/steps.2"
finish 1
expect_eq "station 1 exit code" "$rc" 0
finish 2
expect_eq "station 2 exit code" "$rc" 0
check_clean
expect_eq "items of the stations made together" "$(items | cut -d, -f1,2 | sort)" 'FIRST STATION ITEM,made by station 1
SECOND STATION ITEM,made by station 2'

e2e_finish "all stations cases passed"
