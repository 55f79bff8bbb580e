#!/usr/bin/env bash
# Whole-program tests of what a collector trusts the tools with: catalogues
# damaged the ways real ones are, mended by the recovery program with either
# answer; planted links under every work file's name; modes kept; a user who
# may only read the catalogue; outputs that are devices, pipes and
# /dev/stdout; the import's refusals, escaped header, look-alike characters
# and --strict; a store failure in a command-line tool. Everything runs the
# real binaries on the headless console in a directory whose path has
# spaces and UTF-8 in it, and reads back what was stored.
#
# usage: trust_e2e_test.sh SALVO KEEPSAKE ZRDUMP KEEPSAKE_CSV
set -u
salvo=$1 ks=$2 zrdump=$3 csv=$4
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir trust_e2e
top=$work
work="$top/Sammlung für Großvater/long path with spaces"
mkdir -p "$work"

# A memo of 1189 characters: five memo records.
long_memo=$(printf 'Provenance line %04d of the oak chest, bought at the estate sale. ' $(seq 1 18) | cut -c1-1189)
# Values that fill their fields: 40 characters of type, maker and notes.
catalogue() {
  seed <<CSV
ANTIQUE,Oak blanket chest with iron strapwork,JOINERS GUILD OF THE NORTHERN SHIRES XX,c. 1780,Bought at the estate sale in the spring,GOOD,1250,04/12/2019,900,"$long_memo"
BOOK,Atlas of the world,PRINTER,1900,,FAIR,10,,5,
CLOCK,Wall clock,SMITH,1850,,GOOD,300,,70,"clock memo line one
line two"
COIN,Silver crown,MINT,1887,,FINE,45,,12,coin memo
DOLL,Rag doll,MAKER,1920,,POOR,5,,1,
AAA,Deleted again to leave a free record,GONE,1999,,POOR,1,,1,gone memo
ZZLAST,The last item,LAST MAKER,2001,,GOOD,1,,1,
CSV
}
# The programs on the headless console keep their work files in $dir/work.
delete_item() {  # deletes the first item in TYPE_OF_ITEM order
  console "RDY<Esc>$quit" ESPATH="$dir/work" "$ks" "$dir/"
  expect_rc 0 "keepsake delete"
}
salvo_run() { console "$1" ESPATH="$dir/work" "$salvo" "$dir/"; }
patch() {  # FILE OFFSET BYTES (printf escapes)
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
record_of() {  # the record number of the first memo record, or of an item
  "$zrdump" --data "$dir/KEEPSK1.DAT" | awk -v want="$1" '
    /^record [0-9]+ at offset/ { n = $2; kind = $0 }
    want == "memo" && /memo record/ { print n; exit }'
}

# --- A table of damaged catalogues, each mended with either answer: after
# the run zrdump --check is clean, an add overwrites nothing, and every item
# that was intact is exported with its memo.
damage() {
  local what=$1 memo
  case $what in
    stale_head)  # the head names a live item, as an end without closing leaves it
      patch "$dir/KEEPSK1.DAT" 0 '\x02\x00\x00\x00' ;;
    truncated)   # the last record cut off in mid-record
      truncate -s -100 "$dir/KEEPSK1.DAT" ;;
    record_size)
      patch "$dir/KEEPSK1.DAT" 16 '\x5e\x00\x00\x00' ;;
    memo_status) # the middle record of the 1189-character memo (records 1 to 5)
      memo=$(record_of memo)
      [[ $memo == 1 ]] || fail "the long memo is not at record 1"
      patch "$dir/KEEPSK1.DAT" $(( (memo + 2) * 255 )) '\x05\x00\x00\x00' ;;
    garbage_chain)
      patch "$dir/KEEPSK1.DAT" 0 '\x77\x77\x77\x07\x09\x00\x00\x00' ;;
    flipped_page)
      patch "$dir/KEEPSK1.K1" $(( 1769 + 9 )) '\xff\xee\xdd\xcc\xbb\xaa\x99\x88' ;;
  esac
}
for what in stale_head truncated record_size memo_status garbage_chain flipped_page; do
  for answer in N Y; do
    new_case "damaged_${what}_$answer"
    catalogue
    delete_item  # AAA and its memo record: two deleted records on the free chain
    export_csv >"$dir/items.before"
    [[ $(wc -l <"$dir/items.before") -ge 5 ]] || fail "seeded items: $(cat "$dir/export.err")"
    damage "$what"
    if [[ $answer == N ]]; then keys="N<F10><wait 1s><snapshot end><Enter>"; else keys="<F10><wait 1s><snapshot end><Enter>"; fi
    salvo_run "$keys"
    [[ $rc -eq 0 ]] || fail "salvo $answer exit code $rc: $(cat "$dir/err")"
    grep -q "Process Completed" "$dir/snap" || fail "salvo $answer did not complete"
    check_clean
    # An add overwrites nothing.
    printf '%s\nZZZNEW,Added after the recovery,NEW MAKER,2024,,GOOD,1,,1,new memo\n' "$csv_header" \
      >"$dir/add.csv"
    "$csv" import "$dir" "$dir/add.csv" >"$dir/add.out" 2>&1 || fail "add: $(cat "$dir/add.out")"
    check_clean
    export_csv >"$dir/items.after"
    expected=$(cat "$dir/items.before")
    [[ $what == truncated ]] && expected=$(grep -v '^ZZLAST,' "$dir/items.before")
    expected=$(printf '%s\nZZZNEW,Added after the recovery,NEW MAKER,2024,,GOOD,1,,1,new memo' "$expected")
    [[ "$(cat "$dir/items.after")" == "$expected" ]] ||
      fail "items after: $(diff <(echo "$expected") "$dir/items.after" | head -8)"
  done
done

# --- A replacement that a killed import had decided: the data-entry
# program finishes it before it opens the files, and says so.
new_case finish_replacement
catalogue
mkdir "$dir/new"
cp "$dir/seed.csv" "$dir/new.csv"
printf 'NEWEST,Put in place by the next program,MAKER,2024,,GOOD,1,,1,\n' >>"$dir/new.csv"
"$csv" import "$dir/new" "$dir/new.csv" >/dev/null 2>&1 || fail "the new catalogue"
for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do cp "$dir/new/$f" "$dir/.$f.import"; done
mv "$dir/.KEEPSK1.DAT.import" "$dir/KEEPSK1.DAT"  # killed after the first rename
printf 'ZRREPL 1\n.KEEPSK1.DAT.import\tKEEPSK1.DAT\n.KEEPSK1.K1.import\tKEEPSK1.K1\n.KEEPSK1.K2.import\tKEEPSK1.K2\nend 3\n' \
  >"$dir/ZRREPL.JNL"
"$zrdump" --check "$dir/KEEPSK1.DAT" >"$dir/check" 2>&1 && fail "zrdump: a pending replacement is no fault"
grep -qF "ZRREPL.JNL: an interrupted replacement of the files is pending" "$dir/check" ||
  fail "zrdump: $(cat "$dir/check")"
console "<snapshot box><Enter><Esc>$quit" ESPATH="$dir/work" "$ks" "$dir/"
grep -qF "An Interrupted Replacement Of The Files Was Finished" "$dir/snap" ||
  fail "the data-entry program did not say so"
[[ ! -e $dir/ZRREPL.JNL && ! -e $dir/.KEEPSK1.K1.import ]] || fail "the replacement was not finished"
for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do
  cmp -s "$dir/$f" "$dir/new/$f" || fail "$f is not the new one"
done
check_clean

# --- A catalogue kept at 0600 stays 0600 after import and recovery (and
# owned by its owner when root runs them).
new_case mode
catalogue
chmod 0600 "$dir"/KEEPSK1.*
owner=$(stat -c %u:%g "$dir/KEEPSK1.DAT")
printf '%s\nEXTRA,One more,MAKER,1999,,GOOD,1,,1,\n' "$csv_header" >"$dir/more.csv"
"$csv" import "$dir" "$dir/more.csv" >"$dir/more.out" 2>&1 || fail "import: $(cat "$dir/more.out")"
salvo_run "<F10><wait 1s><Enter>"
for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do
  [[ $(stat -c %a "$dir/$f") == 600 ]] || fail "$f mode $(stat -c %a "$dir/$f")"
  [[ $(stat -c %u:%g "$dir/$f") == "$owner" ]] || fail "$f owner changed"
done

# --- A link planted under every work file's name: its target is never
# written, and the file the program makes is never a link.
new_case links
catalogue
echo "precious" >"$top/victim"
for name in .KEEPSK1.DAT.import .KEEPSK1.K1.import .KEEPSK1.K2.import \
  .KEEPSK1.K1.import.sort .KEEPSK1.K2.import.sort ZRREPL.JN_ SALVO.A-_ SALVO.A-A SALVO.A-B \
  .out.csv.partial; do
  ln -sf "$top/victim" "$dir/$name"
  case $name in
    SALVO.*) salvo_run "<Enter><F10><wait 1s><Enter>" ;;
    .out.csv.partial) "$csv" export "$dir" "$dir/out.csv" >/dev/null 2>&1 ;;
    *) printf '%s\nLINKED,Through a link?,MAKER,1999,,GOOD,1,,1,\n' "$csv_header" >"$dir/l.csv"
       "$csv" import "$dir" "$dir/l.csv" >"$dir/l.out" 2>&1 ;;
  esac
  [[ $(cat "$top/victim") == precious ]] || fail "$name: the link's target was written"
  for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do
    [[ -L $dir/$f ]] && fail "$name: $f became a link"
  done
  rm -f "$dir/$name"
done
check_clean

# --- Work files left by a killed import or recovery are removed and
# reported by the next run.
new_case leftovers
catalogue
head -c 100000 /dev/zero >"$dir/.KEEPSK1.DAT.import"
head -c 100000 /dev/zero >"$dir/.KEEPSK1.K1.import.sort"
printf '%s\nMORE,One more,MAKER,1999,,GOOD,1,,1,\n' "$csv_header" >"$dir/more.csv"
"$csv" import "$dir" "$dir/more.csv" >"$dir/more.out" 2>&1 || fail "import: $(cat "$dir/more.out")"
grep -q "KEEPSK1.DAT.import: removed, left by an import that was stopped" "$dir/more.out" ||
  fail "import did not report its leftover: $(cat "$dir/more.out")"
[[ -z $(cd "$dir" && ls -A | grep -e '\.import') ]] || fail "import work files left"
echo left >"$dir/SALVO.A-A"
salvo_run "<snapshot left><Enter>N<F10><wait 1s><Enter>"
grep -qF "Removed 1 Work File(s) Left By An Earlier Run" "$dir/snap" || fail "salvo did not report"
[[ ! -e $dir/SALVO.A-A ]] || fail "salvo left SALVO.A-A"
check_clean

# --- Export and zrdump by a user who may only read the catalogue (files
# 0444 in a directory 0555), as someone other than root.
new_case read_only
catalogue
export_csv >"$dir/items.before"
chmod 0444 "$dir"/KEEPSK1.*
chmod 0555 "$dir"
as_reader=()
if [[ $(id -u) -eq 0 ]]; then
  chmod 0755 "$top" "$top/Sammlung für Großvater" "$work"
  as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  "${as_reader[@]}" true 2>/dev/null || as_reader=(skip)
fi
if [[ ${as_reader[0]:-} != skip ]]; then
  "${as_reader[@]}" "$csv" export "$dir" 2>"$top/ro.err" | tr -d '\r' >"$top/ro.csv"
  [[ ${PIPESTATUS[0]} -eq 0 ]] || fail "read-only export: $(cat "$top/ro.err")"
  cmp -s "$top/ro.csv" "$dir/items.before" || fail "read-only export differs"
  "${as_reader[@]}" "$zrdump" --check "$dir/KEEPSK1.DAT" "$dir/KEEPSK1.K1" 173 \
    "$dir/KEEPSK1.K2" 132 >"$top/ro.check" 2>&1 || fail "read-only zrdump: $(cat "$top/ro.check")"
  # A file that cannot be read is named with the reason; a directory in
  # the data file's place is no "not found".
  chmod 0755 "$dir"
  chmod 0000 "$dir/KEEPSK1.K2"
  mkdir -m 0777 "$top/out"
  "${as_reader[@]}" "$csv" export "$dir" "$top/out/denied.csv" >/dev/null 2>"$top/denied.err"
  [[ $? -eq 1 ]] || fail "unreadable index: exit code"
  grep -qF "KEEPSK1.K2: cannot open: Permission denied" "$top/denied.err" ||
    fail "unreadable index: $(cat "$top/denied.err")"
  [[ -z $(ls -A "$top/out") ]] || fail "partial output left"
else
  echo "note: read-only cases skipped (cannot run as another user)"
fi
chmod -R u+rwX "$dir"
new_case data_is_dir
mkdir "$dir/KEEPSK1.DAT"
touch "$dir/KEEPSK1.K1" "$dir/KEEPSK1.K2"
"$csv" export "$dir" "$dir/x.csv" >/dev/null 2>"$dir/err"
[[ $? -eq 1 ]] || fail "exit code"
grep -qF "KEEPSK1.DAT: cannot open: Is a directory" "$dir/err" || fail "$(cat "$dir/err")"
[[ ! -e $dir/x.csv && ! -e $dir/.x.csv.partial ]] || fail "output left"
"$zrdump" --check "$dir/KEEPSK1.DAT" >"$dir/check" 2>&1
grep -qF "KEEPSK1.DAT: cannot be read (Is a directory)" "$dir/check" || fail "zrdump: $(cat "$dir/check")"

# --- Export to a device, a named pipe and /dev/stdout: each is written
# into and stays what it was, and every item arrives.
new_case outputs
catalogue
"$csv" export "$dir" "$dir/plain.csv" 2>/dev/null || fail "plain export"
before=$(stat -c '%F %t:%T %a' /dev/null)
"$csv" export "$dir" /dev/null 2>"$dir/err" || fail "export to /dev/null: $(cat "$dir/err")"
[[ $(stat -c '%F %t:%T %a' /dev/null) == "$before" ]] || fail "/dev/null changed"
mkfifo "$dir/pipe"
cat "$dir/pipe" >"$dir/from_pipe.csv" &
reader=$!
"$csv" export "$dir" "$dir/pipe" 2>"$dir/err" || fail "export to a pipe: $(cat "$dir/err")"
wait $reader
[[ -p $dir/pipe ]] || fail "the pipe was replaced"
cmp -s "$dir/from_pipe.csv" "$dir/plain.csv" || fail "the pipe's reader got other bytes"
"$csv" export "$dir" /dev/stdout >"$dir/stdout.csv" 2>"$dir/err" || fail "/dev/stdout: $(cat "$dir/err")"
cmp -s "$dir/stdout.csv" "$dir/plain.csv" || fail "/dev/stdout got other bytes"
"$csv" export "$dir" >(gzip >"$dir/x.csv.gz") 2>"$dir/err" || fail "process substitution: $(cat "$dir/err")"
for _ in 1 2 3 4 5 6 7 8 9 10; do [[ -s $dir/x.csv.gz ]] && gzip -t "$dir/x.csv.gz" 2>/dev/null && break; wait; done
cmp -s <(gzip -dc "$dir/x.csv.gz") "$dir/plain.csv" || fail "process substitution got other bytes"
# A link the user names is followed to its target, and stays a link.
echo old >"$dir/target.csv"
ln -s "$dir/target.csv" "$dir/named-link.csv"
"$csv" export "$dir" "$dir/named-link.csv" 2>/dev/null || fail "export through a named link"
[[ -L $dir/named-link.csv ]] || fail "the named link was replaced"
cmp -s "$dir/target.csv" "$dir/plain.csv" || fail "the link's target was not written"

# --- Import refusals: FILE:LINE: reason, nothing written.
new_case refusals
catalogue
cp -p "$dir/KEEPSK1.DAT" "$dir/data.before"
printf 'Name,Price,Year\nLamp,10,1990\n' >"$dir/unknown.csv"
printf '\xff\xfeT\x00Y\x00P\x00E\x00\n\x00' >"$dir/utf16.csv"
printf '\xef\xbb\xbf\xef\xbb\xbfTYPE_OF_ITEM,DESCRIPTION\nLAMP,Brass\n' >"$dir/twoboms.csv"
printf 'TYPE_OF\x00_ITEM,DESCRIPTION\nLAMP,Brass\n' >"$dir/nul.csv"
for f in unknown:"no known column" utf16:"UTF-16" twoboms:"byte-order mark" nul:"NUL byte"; do
  name=${f%%:*} want=${f#*:}
  "$csv" import "$dir" "$dir/$name.csv" >"$dir/$name.out" 2>&1
  [[ $? -eq 1 ]] || fail "$name: exit code"
  grep -qF "$dir/$name.csv:1: " "$dir/$name.out" || fail "$name: no FILE:LINE: $(cat "$dir/$name.out")"
  grep -qF "$want" "$dir/$name.out" || fail "$name: reason: $(cat "$dir/$name.out")"
  cmp -s "$dir/KEEPSK1.DAT" "$dir/data.before" || fail "$name: the catalogue changed"
done
# The header's control characters are never sent to the terminal.
printf 'TYPE_OF_ITEM,\x1b]0;owned\x07\x1b[2J\nLAMP,x\n' >"$dir/escape.csv"
"$csv" import "$dir" "$dir/escape.csv" >"$dir/escape.out" 2>&1
grep -q $'\x1b' "$dir/escape.out" && fail "an escape character reached the terminal"
grep -qF '\x1B]0;owned\x07\x1B[2J: unknown column, ignored' "$dir/escape.out" ||
  fail "escaped header: $(cat -v "$dir/escape.out")"

# --- Typographic characters: made plain and counted, or refused by --strict.
new_case lookalikes
printf '%s\n' "$csv_header" >"$dir/typo.csv"
printf 'BOOK,Grandfather’s “best” atlas – 2nd ed…,PRINTER,1900,,FAIR,10,,5,It’s fine\n' >>"$dir/typo.csv"
"$csv" import --strict "$dir" "$dir/typo.csv" >"$dir/strict.out" 2>&1
[[ $? -eq 1 ]] || fail "--strict: exit code"
grep -qF "typo.csv:2: DESCRIPTION: character U+2019 has no code page 437 form" "$dir/strict.out" ||
  fail "--strict: $(cat "$dir/strict.out")"
[[ ! -e $dir/KEEPSK1.DAT ]] || fail "--strict wrote a catalogue"
"$csv" import "$dir" "$dir/typo.csv" >"$dir/plain.out" 2>&1 || fail "import: $(cat "$dir/plain.out")"
grep -qF "typographic characters stored as plain look-alikes: 6" "$dir/plain.out" ||
  fail "count: $(cat "$dir/plain.out")"
[[ "$(export_csv)" == *"BOOK,\"Grandfather's \"\"best\"\" atlas - 2nd ed...\",PRINTER,1900,,FAIR,10,,5,It's fine"* ]] ||
  fail "stored: $(export_csv)"

# --- A store failure in keepsake-csv import: one line on stderr, exit 1, no
# key prompt, the report in the data directory (never the current one),
# a link planted under its name replaced, never written through.
new_case store_failure
catalogue
patch "$dir/KEEPSK1.K1" 16 '\x10\x00\x00\x00'   # an index of another page size
ln -s "$top/victim" "$dir/ZRIOERR.OR"
mkdir "$dir/elsewhere"
printf '%s\nMORE,x,MAKER,1999,,GOOD,1,,1,\n' "$csv_header" >"$dir/more.csv"
(cd "$dir/elsewhere" && "$csv" import "$dir" "$dir/more.csv" </dev/null >"$dir/fail.out" 2>&1)
[[ $? -eq 1 ]] || fail "exit code"
grep -q "Press Any Key" "$dir/fail.out" && fail "a key prompt: $(cat "$dir/fail.out")"
grep -qF "the record store failed: ERROR 1004 Index File created with different key or page size (report in $dir/ZRIOERR.OR)" \
  "$dir/fail.out" || fail "the line: $(cat "$dir/fail.out")"
[[ -f $dir/ZRIOERR.OR && ! -L $dir/ZRIOERR.OR ]] || fail "no report in the data directory"
[[ $(cat "$top/victim") == precious ]] || fail "the report went through the link"
[[ -z $(ls -A "$dir/elsewhere") ]] || fail "files in the current directory"
[[ -z $(cd "$dir" && ls -A | grep -e '\.import') ]] || fail "import work files left"

# --- The disk runs full during an import (the ZR_DISK_ROOM test seam): a
# report that cannot be written whole is not written, the earlier one stays
# as it was, never an empty file; nothing is left of the import.
new_case full_disk
catalogue
cp -p "$dir"/KEEPSK1.* "$top/" 2>/dev/null
echo "an earlier report" >"$dir/ZRIOERR.OR"
{ echo "$csv_header"; for i in $(seq 1 300); do echo "T$i,desc $i,M,1999,,GOOD,1,,1,memo $i"; done; } >"$dir/big.csv"
echo $(( $(cat "$dir"/KEEPSK1.* | wc -c) + 100 )) >"$dir/room"
(cd "$dir" && ZR_DISK_ROOM="$dir/room" "$csv" import "$dir" "$dir/big.csv" >"$dir/full.out" 2>&1)
[[ $? -eq 1 ]] || fail "exit code"
grep -qF "the record store failed: ERROR 101 Disk write error" "$dir/full.out" || fail "$(cat "$dir/full.out")"
[[ $(cat "$dir/ZRIOERR.OR") == "an earlier report" ]] || fail "the earlier report changed"
[[ -z $(cd "$dir" && ls -A | grep -e '\.import' -e 'ZRIOERR.O_') ]] || fail "work files left"
for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do cmp -s "$dir/$f" "$top/$f" || fail "$f changed"; done

e2e_finish "all trust cases passed"
