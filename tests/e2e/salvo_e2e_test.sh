#!/usr/bin/env bash
# Whole-program tests of the recovery program: the real salvo binary on the
# headless console, driven by key scripts, with a virtual clock. Each case
# works in a data directory of its own, seeded through keepsake-csv (and the
# data-entry program where it needs deleted records), and checks the files
# (zrdump --check, byte comparisons), the records read back (CSV export) and
# the screen (snapshots).
#
# usage: salvo_e2e_test.sh SALVO KEEPSAKE ZRDUMP KEEPSAKE_CSV
set -u
salvo=$1 ks=$2 zrdump=$3 csv=$4
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir salvo_e2e

# Deletes the first item in TYPE_OF_ITEM order through the data-entry program.
delete_first() {
  console "RDY<Esc>$quit" "$ks" "$dir/"
  expect_rc 0 "keepsake delete"
}
# Runs salvo in the case directory with the key script $1; rc holds its
# exit code.
run() { console "$1" "$salvo" "$dir/"; }
no_work_files() {
  local left
  left=$(cd "$dir" && ls -d SALVO.* 2>/dev/null)
  [[ -z $left ]] || fail "work files left: $left"
}
save() { for f in KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2; do cp "$dir/$f" "$dir/$f.before"; done; }
unchanged() {
  for f in "$@"; do cmp -s "$dir/$f" "$dir/$f.before" || fail "$f changed"; done
}

catalogue() {
  seed <<'CSV'
ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,chest memo
BOOK,Atlas,PRINTER,1900,,FAIR,10,,5,
CLOCK,Wall clock,SMITH,1850,,GOOD,300,,70,clock memo
DOLL,Rag doll,MAKER,1920,,POOR,5,,1,
CSV
}

# --- Rebuild only: one index file deleted, the other damaged; the data
# file stays byte for byte as it was.
new_case rebuild
catalogue
delete_first
items >"$dir/items.before"
rm "$dir/KEEPSK1.K1"
printf 'not an index' >"$dir/KEEPSK1.K2"
cp "$dir/KEEPSK1.DAT" "$dir/KEEPSK1.DAT.before"
run "<snapshot select>N<F10><wait 1s><snapshot end><Enter>"
expect_eq "exit code" "$rc" 0
expect_snap select "File Recovery"
expect_snap select "Purge Deleted Records (Y/N) Y"
expect_snap end "Data File    Processed        Status"
expect_snap end "Process Completed - Press Any Key to Continue"
unchanged KEEPSK1.DAT
check_clean
expect_eq "items" "$(items)" "$(cat "$dir/items.before")"
no_work_files

# --- Purge: the deleted item and its memo record are gone, the memo chains
# of the items kept come along.
new_case purge
catalogue
delete_first
items >"$dir/items.before"
expect_eq "deleted before" "$(records 'deleted')" 2
run "<F10><wait 1s><snapshot end><Enter>"
expect_eq "exit code" "$rc" 0
expect_snap end "Copied 3,      Purged 2,     Deleted 0 duplicates."
check_clean
expect_eq "items" "$(items)" "$(cat "$dir/items.before")"
expect_eq "records in use" "$(records 'in use')" 3
expect_eq "memo records" "$(records 'memo record')" 1
expect_eq "deleted after" "$(records 'deleted')" 0
"$zrdump" --data "$dir/KEEPSK1.DAT" | grep -qF "free-chain head -1, deleted count 0" ||
  fail "status record of the new data file"
no_work_files

# --- Abort: a key during the pass, the warning, Esc: every file as it was.
new_case abort
catalogue
delete_first
save
run "<F10>x<snapshot warning><Esc><wait 5s>"
expect_eq "exit code" "$rc" 0
expect_snap warning "Press F10 to Continue or ESC to Abort"
expect_snap warning "# WARNING #   Only COMPLETED files have been fixed !!!   # WARNING #"
unchanged KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2
no_work_files

# --- The same interruption answered with F10 goes on to the end.
new_case interrupt_continue
catalogue
delete_first
items >"$dir/items.before"
run "<F10>x<F10><wait 1s><Enter>"
expect_eq "exit code" "$rc" 0
check_clean
expect_eq "items" "$(items)" "$(cat "$dir/items.before")"
expect_eq "deleted after" "$(records 'deleted')" 0
no_work_files

# --- Esc at the selection: nothing done.
new_case leave
catalogue
save
run "<Esc>"
expect_eq "exit code" "$rc" 0
unchanged KEEPSK1.DAT KEEPSK1.K1 KEEPSK1.K2
no_work_files

# --- A failed replacement: index 2 cannot be replaced (a directory holds its
# name); no file is replaced, the complete work files stay, the program
# ends with exit code 1 and never says the process completed.
new_case failed_rename
catalogue
cp "$dir/KEEPSK1.K1" "$dir/KEEPSK1.K1.before"
rm "$dir/KEEPSK1.K2"
mkdir -p "$dir/KEEPSK1.K2/in-the-way"
run "N<F10><wait 1s><snapshot box><wait 5s>"
expect_eq "exit code" "$rc" 1
expect_snap box "Cannot Replace KEEPSK1.DAT - Work Files Kept In The Data Path"
grep -q "Process Completed" "$dir/snap" && fail "a failure said Process Completed"
unchanged KEEPSK1.K1
[[ -f $dir/SALVO.A-B ]] || fail "work file SALVO.A-B not kept"
check_clean "$dir" SALVO.A-A SALVO.A-B

# --- The work data file cannot be created: the box, the old files kept.
new_case no_work_file
catalogue
delete_first
save
mkdir "$dir/SALVO.A-_"
run "<F10><snapshot box><wait 5s><wait 1s><Enter>"
expect_eq "exit code" "$rc" 1
expect_snap box "Cannot Create Temporary File SALVO.A-_"
grep -q "Process Completed" "$dir/snap" && fail "a failure said Process Completed"
grep -qF "Cannot Create Temporary File SALVO.A-_" "$dir/err" || fail "failure not on stderr"
unchanged KEEPSK1.DAT
[[ ! -e $dir/SALVO.A-A && ! -e $dir/SALVO.A-B ]] || fail "empty work index files left"

# --- No data file: the two-line error box.
new_case no_data
run "<F10><snapshot box><wait 5s>"
expect_eq "exit code" "$rc" 1
expect_snap box "* Check if Any Files Are Missing and That The Disk Is not Full *"
[[ ! -e $dir/KEEPSK1.DAT ]] || fail "data file created"
no_work_files

# --- A data path that is no directory: the invalid-path box, nothing made.
new_case bad_path
console "<snapshot box><wait 5s>" "$salvo" "$dir/missing/"
expect_eq "exit code" "$rc" 1
expect_snap box "*** You have supplied an invalid path - Program Aborted ***"
[[ ! -e $dir/missing ]] || fail "data path created"
[[ -z $(ls "$dir" | grep -v -e '^keys$' -e '^snap$' -e '^out$' -e '^err$') ]] || fail "files made"

# --- --help prints the usage and touches nothing.
new_case help
(cd "$dir" && "$salvo" --help >"$dir/out" 2>&1) || fail "--help exit code"
grep -qF "usage: salvo" "$dir/out" || fail "--help usage"
[[ -z $(ls "$dir" | grep -v '^out$') ]] || fail "--help left files"

e2e_finish "all salvo cases passed"
