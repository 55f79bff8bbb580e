#!/usr/bin/env bash
# The data-entry program in a real terminal (private tmux servers, 80 x 25),
# where events come from outside while it runs:
#   - the terminal window closed (tmux kill-session: SIGHUP, more than once)
#     right after an item was confirmed, 20 times: the item is there, the
#     files were closed (no lock file left, zrdump --check clean without any
#     rebuild), the item half typed is not;
#   - a second program on the same catalogue: a second keepsake shows who
#     holds it and changes nothing, import, recovery and export refuse with
#     exit code 1; the first program loses nothing;
#   - the disk running full (the file layer's disk-room seam, see
#     runtime/platform/file.h: no small file system is needed): adds until
#     the box says the disk is full, Cancel keeps the item on the form,
#     space freed, Retry saves it; nothing confirmed is lost and the files
#     are clean without recovery;
#   - the data file cut short under the running program: the fatal screen
#     with failure 100 and its report, never a signal.
# Waits are polls for what the screen shows, with a deadline.
#
# usage: keepsake_trust_terminal_test.sh KEEPSAKE ZRDUMP KEEPSAKE_CSV SALVO [CLOSES]
set -u
ks=$(realpath "$1") zrdump=$(realpath "$2") csv=$(realpath "$3") salvo=$(realpath "$4")
closes=${5:-20}
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir "keepsake trust tmux ü"
tmux_server trust
e2e_on_exit 'mountpoint -q "$work/small fs" && umount -l "$work/small fs"'
# Starts keepsake on the case's data directory in a new tmux server, with
# the VAR=VALUE words given in its environment; its pid goes to
# $data/pid, its exit status to $data/status.
start() {
  mkdir -p "$data/settings"
  tmux_program "$data" "$@" ZRSETTINGS="$data/settings" LC_ALL=C.UTF-8 "$ks" "$data/"
  wait_until "the form" pane_has "Item Record" && wait_until "the menu bar" pane_has "Records"
}
# Adds an item of type $1 (description $2) through the Records menu and
# waits until it is saved; false when something else came up.
add_item() {
  keys R
  wait_until "the Records menu" pane_has "Add Item" || return 1
  keys A
  wait_until "the edit line" pane_has "Esc - Abort, F10 - Accept" || return 1
  keys -l "$1"
  keys Enter
  keys -l "$2"
  keys F10
}
saved_or_full() { pane_lacks "Esc - Abort" || pane_has "The disk is full"; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# --- The terminal closed right after a confirmed add, 20 times.
closed_ok=0
for ((n = 1; n <= closes; n++)); do
  failures_before=$failures
  new_case closed_terminal "$work/closed $n"
  start || { fail "run $n: no form"; tm kill-server 2>/dev/null; continue; }
  add_item "CLOSED $n" "Kept through a closed window" &&
    wait_until "the saved item" pane_lacks "Esc - Abort" || fail "run $n: not saved"
  keys Escape
  wait_until "the bar again" pane_lacks "Add Item"
  # A second item typed but never confirmed.
  keys R
  wait_until "the Records menu" pane_has "Add Item"
  keys A
  wait_until "the edit line" pane_has "Esc - Abort, F10 - Accept"
  keys -l "HALF TYPED"
  wait_until "the half-typed item" pane_has "HALF TYPED"
  pid=$(cat "$data/pid")
  tm kill-server
  wait_until "keepsake to end" gone "$pid" || fail "run $n: still running"
  [[ ! -e $data/KEEPSK1.LCK ]] || fail "run $n: files not closed (lock file left: $(cat "$data/KEEPSK1.LCK"))"
  check_clean
  got=$(items)
  [[ $got == "CLOSED $n,Kept through a closed window,"* && $(wc -l <<<"$got") -eq 1 ]] ||
    fail "run $n: items [$got]"
  [[ -z $(find "$data" -name 'ZRIOERR.OR') ]] || fail "run $n: an error report"
  ((failures == failures_before)) && closed_ok=$((closed_ok + 1))
done
echo "closed terminal: $closed_ok of $closes runs closed the files"

# --- A second program on the same catalogue.
new_case second_program "$work/shared catalogue"
seed <<<"ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,chest memo"
start
first_pid=$(cat "$data/pid")
cp "$data/KEEPSK1.DAT" "$data/before.dat"
# The other programs on the headless console, with the first one's settings.
console -n second "<snapshot box>RAINTRUDER<F10><Esc>$quit" ZRSETTINGS="$data/settings" "$ks" "$data/"
grep -qF "in use by keepsake (pid $first_pid)" "$data/snap.second" "$data/out.second" "$data/err.second" \
  2>/dev/null || fail "the second keepsake does not say who holds the catalogue (exit $rc)"
console -n salvo "<snapshot box>" ZRSETTINGS="$data/settings" "$salvo" "$data/"
[[ $rc -eq 1 ]] || fail "salvo exit code $rc"
grep -qF "in use by keepsake (pid $first_pid)" "$data/snap.salvo" 2>/dev/null || fail "salvo does not say who holds it"
{ echo "$csv_header"; echo "COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,"; } >"$data/more.csv"
"$csv" import "$data" "$data/more.csv" >"$data/import.out" 2>&1
import_rc=$?
[[ $import_rc -eq 1 ]] || fail "import exit code $import_rc"
grep -qF "in use by keepsake (pid $first_pid)" "$data/import.out" || fail "import: $(cat "$data/import.out")"
"$csv" export "$data" >"$data/export.csv" 2>"$data/export.err"
export_rc=$?
[[ $export_rc -eq 1 ]] || fail "export exit code $export_rc"
grep -qF "in use" "$data/export.err" || fail "export: $(cat "$data/export.err")"
cmp -s "$data/KEEPSK1.DAT" "$data/before.dat" || fail "the data file changed under the first program"
add_item "FIRST PROGRAM" "Added while the others were refused" &&
  wait_until "the saved item" pane_lacks "Esc - Abort" || fail "not saved"
keys Escape
wait_until "the bar again" pane_lacks "Add Item"
tmux_quit "$data"
tm kill-server
check_clean
got=$(items | cut -d, -f1 | tr '\n' ' ')
[[ $got == "ANTIQUE FIRST PROGRAM " ]] || fail "items [$got]"

# --- The disk runs full: adds until the box says so, Cancel, space freed,
# Retry, on the case's seeded catalogue. $1 the command that frees space,
# the VAR=VALUE words after it extra environment for keepsake.
full_disk_case() {
  local free_space=$1
  shift
  start "$@"
  local confirmed=0 full=0 n
  for ((n = 1; n <= 80; n++)); do
    add_item "FULL $n" "Added until the disk was full" || { fail "add $n"; break; }
    wait_until "saved or full" saved_or_full || break
    if pane_has "The disk is full"; then
      full=$n
      break
    fi
    confirmed=$((confirmed + 1))
    keys Escape
    wait_until "the bar again" pane_lacks "Add Item"
  done
  ((full > 0)) || fail "the disk never ran full"
  # Cancel: the item stays on the form, unsaved.
  keys c
  wait_until "the box gone" pane_lacks "The disk is full"
  pane_has "FULL $full" || fail "the item left the form"
  pane_has "Esc - Abort, F10 - Accept" || fail "not editing any more"
  keys F10
  wait_until "the box again" pane_has "The disk is full"
  eval "$free_space"
  keys r
  wait_until "saved after Retry" pane_lacks "Esc - Abort" || fail "not saved after Retry"
  keys Escape
  wait_until "the bar again" pane_lacks "Add Item"
  tmux_quit "$data"
  tm kill-server
  [[ ! -e $data/KEEPSK1.LCK ]] || fail "lock file left"
  check_clean
  local got
  got=$(items | grep -c '^FULL ')
  [[ $got -eq $((confirmed + 1)) ]] || fail "$got items of $((confirmed + 1)) confirmed"
  items | grep -q "^FULL $full,Added until" || fail "the item saved after Retry is missing"
  echo "$case_name: $confirmed items confirmed before the disk was full, then Cancel, Retry: $got stored"
}
seed_one() { seed <<<"ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,chest memo"; }

# Through the file layer's disk-room seam (no root, no small file system):
# room for a few items. Each check before a change asks for room for a new
# page on each level of a deep tree in an index file (more than an item with
# a whole memo chain needs in the data file).
new_case full_disk "$work/full disk"
seed_one
echo $((5 * 1769 + 1300)) >"$data/room"
full_disk_case "echo 100000000 >'$data/room'" ZR_DISK_ROOM="$data/room"

# On a real small file system when the test may make one (root): a tmpfs
# of 1 MiB, filled up to a few pages beyond what the first checks take;
# the filler file removed is the space freed.
small_fs="$work/small fs"
mkdir -p "$small_fs"
if [[ $(id -u) -eq 0 ]] && mount -t tmpfs -o size=1m tmpfs "$small_fs" 2>/dev/null; then
  new_case full_tmpfs "$small_fs/data"
  seed_one
  free_bytes=$(($(stat -f -c '%a * %S' "$small_fs")))
  head -c $((free_bytes - 48 * 1024)) /dev/zero >"$small_fs/filler"
  full_disk_case "rm -f '$small_fs/filler'"
  umount "$small_fs" || umount -l "$small_fs"
else
  echo "full_tmpfs: skipped (no tmpfs can be made here)"
fi

# --- The data file cut short under the running program.
new_case shortened "$work/shortened"
for ((n = 1; n <= 300; n++)); do echo "ITEM $n,Item number $n,MAKER,1900,,GOOD,$n,,1,"; done | seed
start
truncate -s 255 "$data/KEEPSK1.DAT"
keys B
wait_until "the Browse menu" pane_has "Last Item"
keys L
wait_until "the fatal screen" pane_has "Database I/O Fatal Error" || fail "no fatal screen"
pane_has ": 100" || fail "not failure 100"
keys Enter
wait_until "the shell again" pane_has "SHELL-IS-BACK"
grep -q "status=0" "$data/status" || fail "exit status: $(cat "$data/status")"
grep -q "ERROR 100Disk read error" "$data/ZRIOERR.OR" 2>/dev/null || fail "no report of failure 100"
tm kill-server

e2e_finish "keepsake trust in a terminal: passed"
