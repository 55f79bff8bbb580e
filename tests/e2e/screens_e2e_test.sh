#!/usr/bin/env bash
# What the data-entry program shows, on the headless console with a virtual
# clock: the cursor kept in the field and the memo box while the clock
# ticks, no pull-down frame left during an edit, pull-downs next to the bar
# in every placement, a long data path shortened on its row, the List of
# Records searched in lower case, and the small questions (screen-save
# delay out of range, N at the delete question).
#
# usage: screens_e2e_test.sh KEEPSAKE KEEPSAKE_CSV
set -u
ks=$1 csv=$2
source "$(dirname "${BASH_SOURCE[0]}")/helpers.sh"
e2e_workdir screens_e2e
run() {
  console "$1" "$ks" "$dir/"
  expect_rc 0
}
catalogue_rows='ANTIQUE,Oak chest,JOINER,1780,,GOOD,100,,50,
COIN,Sovereign,ROYAL MINT,1872,,FINE,480,,300,
STAMP,Penny Black,POST,1840,,,5,,1,
WATCH,Pocket watch,OMEGA,1920,,,5,,1,'

# --- The cursor stays in the field, and in the memo box, when the clock
# has ticked while the user paused (the clock is written before the next
# key is read).
new_case cursor
run "RA<snapshot start>Pocket<wait 2500ms>w<snapshot field><Enter*9>Gold<wait 2500ms>x<snapshot memo><Esc><Esc><Esc>$quit"
expect_eq "cursor at the start" "$(snap_cursor start)" "20,5 normal"
expect_eq "cursor in the field" "$(snap_cursor field)" "27,5 normal"
expect_snap field "9:00:02 am"
read -r at shape <<<"$(snap_cursor memo)"
[[ $shape != hidden ]] || fail "cursor hidden in the memo box"
[[ ${at#*,} -ge 15 && ${at#*,} -le 19 && ${at%,*} -ge 19 ]] || fail "cursor not in the memo box: $at"
expect_snap memo "9:00:05 am"

# --- No pull-down frame during an edit: Add, Copy and Edit chosen from the
# Records pull-down, in the default placement and with the bar on top.
new_case no_trace
seed <<<"$catalogue_rows"
run "RA<snapshot add><Esc>RC<snapshot copy><Esc>RE<snapshot edit><Esc><snapshot after>OM<Esc>OM<Esc>RA<snapshot top><Esc><Esc>$quit"
for shot in add copy edit top; do
  reject_snap "$shot" "Records ─"
  reject_snap "$shot" "Delete Item"
  expect_snap "$shot" "Esc - Abort, F10 - Accept"
done
expect_snap after "Delete Item"  # the pull-down comes back after the edit
expect_eq "date row during the edit on top" "$(snap_row top 2 | columns 1 30)" "  Wednesday, May  1, 2024.    "

# --- Pull-downs next to the bar in the default placement (the bar on the
# bottom row, arrows pointing up), and next to the menu in the others.
new_case placements
run "R<snapshot records><Esc>B<snapshot browse><Esc>OM<snapshot left><Esc>OM<snapshot top><Esc>OM<snapshot right><Esc>$quit"
expect_eq "the bar" "$(snap_trimmed records 25)" " Browse↑ Records↑ Options↑ Quit"
# Records: its frame from row 18 to row 23, the shadow on 24, under "Records".
expect_eq "Records frame top" "$(snap_row records 18 | columns 9 15)" "┌── Records ──┐"
expect_eq "Records frame bottom" "$(snap_row records 23 | columns 9 15)" "└─────────────┘"
expect_eq "Browse frame bottom" "$(snap_row browse 23 | columns 1 18)" "└────────────────┘"
expect_snap browse "│ Find Item      │"
# Moved to the left column: Options opens to its right.
expect_eq "Options right of the left column" "$(snap_row left 19 | columns 12 17)" "┌─── Options ───┐"
expect_eq "the left column" "$(snap_row left 23 | columns 1 11)" "│ Options►│"
# The bar on top: the pull-down under it, the arrows down.
expect_eq "top bar" "$(snap_trimmed top 1)" " Browse↓ Records↓ Options↓ Quit"
expect_eq "Options under the top bar" "$(snap_row top 2 | columns 18 17)" "┌─── Options ───┐"
# The column at the right: Options opens to its left, arrows pointing left.
expect_snap right "Options◄"
expect_snap right "│ Move Menu     │"

# --- A data path of 120 characters (spaces and UTF-8) is shortened in the
# middle on its row and nothing runs on into the next row.
long="$work/Catalogue de Zoë et Chloé/a rather long directory name with spaces/and yet another level of folders"
while [[ $(printf '%s\n' "$long/KEEPSAKE" | chars) -lt 120 ]]; do long="$long/x"; done
long="$long/the last"
new_case long_path "$long"
run "<snapshot path>$quit"
path_row=$(snap_trimmed path 22)
[[ $path_row == *"/the last/KEEPSAKE" ]] || fail "the path row does not end with the program's name: '$path_row'"
[[ $path_row == *"..."* ]] || fail "the path is not shortened: '$path_row'"
[[ $(printf '%s\n' "$path_row" | chars) -le 80 ]] || fail "the path row is longer than the screen"
expect_eq "row below the path" "$(snap_trimmed path 23)" ""

# --- The List of Records searches in lower case: "co" finds COIN.
new_case search_lower
seed <<<"$catalogue_rows"
run "BI<Enter><Enter><snapshot list>co<snapshot co>wat<snapshot cowat><Backspace*3><Backspace>s<snapshot s><Esc><Esc>$quit"
expect_eq "middle row at the start" "$(snap_row list 16 | columns 20 7)" "ANTIQUE"
expect_eq "middle row after co" "$(snap_row co 16 | columns 20 4)" "COIN"
expect_eq "middle row after s" "$(snap_row s 16 | columns 20 5)" "STAMP"
expect_snap co "└─co─"

# --- Alt-V with an answer out of range says why; N at the delete question
# keeps the record.
new_case small_questions
seed <<<"$catalogue_rows"
run "<Alt-V>700<Enter><snapshot refused><Enter><Esc>RD<snapshot ask>n<snapshot kept><Esc>$quit"
expect_snap refused "Please enter 0 (no screen save) or a delay of 5 to 600 seconds."
expect_snap ask "Confirm Deletion of This Record"
reject_snap kept "Confirm Deletion of This Record"
[[ $(items | wc -l) -eq 4 ]] || fail "a record was deleted"

e2e_finish "all screen cases passed"
